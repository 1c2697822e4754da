/*
 * Counts the processors the process can really use. It starts from its affinity mask, or
 * hardware_concurrency when the mask cannot be had, and caps that by the CPU quota of its control
 * group and every group above it, read from cgroup v2 cpu.max or the v1 cfs quota and period
 * files. usableCores works this out once and keeps it.
 */
#include "platform/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/SystemFiles.h"

namespace {

std::optional<unsigned> processorsOfQuota(std::int64_t quota, std::int64_t period)
{
    // A quota of zero or below, such as v1's -1, means no limit.
    if (quota <= 0 || period <= 0)
        return std::nullopt;
    // A quota that is not a whole number of periods rounds up: 150000 over 100000 gives 2, and
    // 50000 over 100000 gives 1.
    const std::int64_t processors = quota / period + (quota % period != 0 ? 1 : 0);
    // Clamped to between 1 and 2^20, so the cast to unsigned cannot overflow.
    return static_cast<unsigned>(std::clamp<std::int64_t>(processors, 1, 1 << 20));
}

unsigned scheduledProcessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        if (const int count = CPU_COUNT(&set); count > 0)
            return static_cast<unsigned>(count);
    // More processors than the set holds, or no affinity to be had: all of them.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

std::optional<unsigned> cgroupCpuMax(std::string_view cpuMax)
{
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    // In "max 100000" the quota is not a number, so there is no limit, while "200000 100000" gives
    // 2.
    const auto quota = leadingNumber<std::int64_t>(cpuMax.substr(0, space));
    const auto period = leadingNumber<std::int64_t>(cpuMax.substr(space + 1));
    if (!quota || !period)
        return std::nullopt; // "max": no limit
    return processorsOfQuota(*quota, *period);
}

std::optional<unsigned> cgroupCfsQuota(std::string_view quota, std::string_view period)
{
    const auto microseconds = leadingNumber<std::int64_t>(quota);
    const auto of = leadingNumber<std::int64_t>(period);
    if (!microseconds || !of)
        return std::nullopt;
    return processorsOfQuota(*microseconds, *of);
}

unsigned usableCoresFrom(unsigned scheduledOn, const CoreFiles& files)
{
    // A scheduledOn of 0 counts as 1, so the result is at least 1.
    unsigned cores = std::max(1u, scheduledOn);
    const auto cap = [&cores](std::optional<unsigned> limit) {
        if (limit)
            cores = std::min(cores, *limit);
    };
    const std::string selfCgroup = readWholeFile(files.selfCgroup).value_or("");
    // The quota of the process's group and of every group above it.
    if (const auto v2 = groupPath(selfCgroup, ""))
        visitGroupsUp(files.cgroupRoot, *v2, [&cap](const std::string& group) {
            if (const auto text = readWholeFile(group + "/cpu.max"))
                cap(cgroupCpuMax(*text));
        });
    // Unlike the memory figure, v1 groups are read only when a line names the cpu controller.
    if (const auto v1 = groupPath(selfCgroup, "cpu"))
        visitGroupsUp(files.cgroupRoot + "/cpu", *v1, [&cap](const std::string& group) {
            const auto quota = readWholeFile(group + "/cpu.cfs_quota_us");
            const auto period = readWholeFile(group + "/cpu.cfs_period_us");
            if (quota && period)
                cap(cgroupCfsQuota(*quota, *period));
        });
    return cores;
}

unsigned usableCores()
{
    // A static local is set up once, even when threads race on the first call. Later changes to
    // affinity or quotas are not seen.
    static const unsigned cores = usableCoresFrom(scheduledProcessors(), CoreFiles{});
    return cores;
}
