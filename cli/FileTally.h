// The counts of a .sim file's records, read block by block.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "analysis/SettingEstimate.h"
#include "record/SimFile.h"
#include "report/RunTally.h"

// How messages name standard input, read for a file named "-" as cat and jq read it.
inline constexpr const char* kStandardInputName = "standard input";

// The .sim file at path, or standard input for "-". Throws SimFileError.
std::unique_ptr<SimFileReader> openSimFile(const std::string& path);

// A regular file of at least this many records is read and counted in two halves, each on a
// thread of its own, where the machine has two processors or more.
constexpr std::size_t kSplitTallyRecords = std::size_t{1} << 18;

// Reads every record of reader (not read from yet) and counts them; a file that is not regular
// is read on the calling thread. Throws what reading throws, after the second thread, if any,
// has ended. The caller checks reader.checkShowable() after.
RunTally tallySimFile(SimFileReader& reader, std::size_t splitRecords = kSplitTallyRecords);

// G, B and R of a .sim file (or of standard input for "-") as show counts them, for the setting
// posterior: the file is counted block by block without keeping its records. Throws what reading
// and checking the file throw.
BonusCounts simFileCounts(const std::string& path);
