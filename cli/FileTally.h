// The tally of a .sim file's records, read block by block.
#pragma once

#include "record/SimFile.h"
#include "report/RunTally.h"

// Reads every record of reader (not read from yet) and counts them. Throws what reading throws.
// The caller checks reader.checkShowable() after.
RunTally tallySimFile(SimFileReader& reader);
