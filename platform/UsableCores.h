// How many processors the program's threads can run on at once. Work is handed to a second
// thread only where that thread gets a core of its own: on one core the two threads would take
// turns, and handing the work over costs more than it saves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The processors a cgroup v2 "cpu.max" text allows ("quota period", or "max period" for no
// limit), rounded up and at least 1; nothing when there is no limit or the text is not one.
std::optional<unsigned> cgroupCpuMax(std::string_view cpuMax);

// The same for the cgroup v1 texts "cpu.cfs_quota_us" (-1 for no limit) and "cpu.cfs_period_us".
std::optional<unsigned> cgroupCfsQuota(std::string_view quota, std::string_view period);

// Where the groups are read from; tests point these at files of their own.
struct CoreFiles
{
    std::string selfCgroup = "/proc/self/cgroup";
    std::string cgroupRoot = "/sys/fs/cgroup";
};

// The processors the process may be scheduled on (scheduledOn), capped by the processor quota of
// its control group and of every group above it (cgroup v2, or the v1 cpu controller). At least 1.
unsigned usableCoresFrom(unsigned scheduledOn, const CoreFiles& files);

// The same for this process: the processors of its affinity mask, capped by its groups' quotas.
// Worked out at the first call, and kept.
unsigned usableCores();
