// How much memory the program can still take, so that a large run or file is refused up front
// with a clear message instead of being ended by the system's out-of-memory killer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The "MemAvailable" figure of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo);

// A control group's memory limit text less its usage text, in bytes ("memory.max" and
// "memory.current" of cgroup v2, or their v1 counterparts); nothing when there is no limit
// ("max") or the texts cannot be read.
std::optional<std::uint64_t> cgroupMemoryLeft(std::string_view max, std::string_view current);

// Where the figures are read from; tests point these at files of their own.
struct MemoryFiles
{
    std::string meminfo = "/proc/meminfo";
    std::string selfCgroup = "/proc/self/cgroup";
    std::string cgroupRoot = "/sys/fs/cgroup";
};

// Memory the program can still take: the system's available memory, capped by the limit of the
// process's control group and of every group above it (cgroup v2, or the v1 memory controller).
// Nothing when none of them can be read. Each look reads the files afresh.
std::optional<std::uint64_t> availableMemoryBytes();
std::optional<std::uint64_t> availableMemoryBytesFrom(const MemoryFiles& files);

// Bytes as whole MiB, rounded up, for messages.
std::uint64_t mebibytesRoundedUp(std::uint64_t bytes);
