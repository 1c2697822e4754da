// Whether a run fits in memory: what it will take, what the system has left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/AvailableMemory.h"

// Bytes one run still needs beyond the memory the window already holds: the play history it plays
// into grows from its present capacity to `records` records of 28 bytes. The display reads the
// records in place and needs none of its own.
std::uint64_t bytesNeededForRun(std::size_t records, std::size_t historyCapacity);
