// Whether a run fits in memory: what it will take, what the system has left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Bytes one run still needs beyond the memory the window already holds: the play history grows
// from its present capacity to `records` records of 28 bytes, and a displayed run adds one
// 16-byte row per record, reusing the rows of the run displayed before.
std::uint64_t bytesNeededForRun(std::size_t records, std::size_t historyCapacity, std::size_t displayedRows,
                                bool displayed);

// The "MemAvailable" figure of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo);

// A control group's memory limit text less its usage text, in bytes ("memory.max" and
// "memory.current" of cgroup v2, or their v1 counterparts); nothing when there is no limit
// ("max") or the texts cannot be read.
std::optional<std::uint64_t> cgroupMemoryLeft(std::string_view max, std::string_view current);

// Memory the program can still take: the system's available memory, capped by the limit of the
// process's control group when it has one. Nothing when neither can be read.
std::optional<std::uint64_t> availableMemoryBytes();
