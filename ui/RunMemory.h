// Whether a run fits in memory: what it will take, what the system has left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AvailableMemory.h"

// Bytes one run still needs beyond the memory the window already holds: the play history grows
// from its present capacity to `records` records of 28 bytes, and a displayed run adds one
// 16-byte row per record, reusing the rows of the run displayed before.
std::uint64_t bytesNeededForRun(std::size_t records, std::size_t historyCapacity, std::size_t displayedRows,
                                bool displayed);
