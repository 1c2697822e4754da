/*
 * Works out how much memory the process may still take: the least of the system's MemAvailable
 * figure and the room left under each control group limit, from the process's own group up to the
 * mount's root, for both cgroup v2 and the v1 memory controller. A figure that cannot be read or
 * parsed caps nothing, so the result is empty only when no figure at all could be had. Every call
 * reads the files again.
 */
#include "platform/AvailableMemory.h"

#include "platform/SystemFiles.h"

#include <algorithm>
#include <string>

std::optional<std::uint64_t> availableMemoryBytesFrom(const MemoryFiles& files)
{
    std::optional<std::uint64_t> available;
    // Keeps the smaller of the running least and a new figure. An empty figure changes nothing,
    // and the first present one becomes the starting value.
    auto cap = [&available](std::optional<std::uint64_t> left) {
        if (left)
            available = available ? std::min(*available, *left) : *left;
    };
    // The memory left under the limit of the group at folder + path and of every group above it.
    const auto capByGroups = [&](const std::string& folder, const std::string& path, const char* limitFile,
                                 const char* usageFile) {
        visitGroupsUp(folder, path, [&](const std::string& group) {
            const auto max = readWholeFile(group + "/" + limitFile);
            const auto current = readWholeFile(group + "/" + usageFile);
            // Both files must read for a group to count, and a limit of "max" gives no figure, so
            // such a group adds no cap.
            if (max && current)
                cap(cgroupMemoryLeft(*max, *current));
        });
    };
    if (const auto meminfo = readWholeFile(files.meminfo))
        cap(parseMemAvailable(*meminfo));
    const std::string selfCgroup = readWholeFile(files.selfCgroup).value_or("");
    // A path that the process's own view of the hierarchy lacks (a container) still leaves the
    // groups above it, down to the root of the mount, which is the container's own group.
    if (const auto v2 = groupPath(selfCgroup, ""))
        capByGroups(files.cgroupRoot, *v2, "memory.max", "memory.current");
    // With no v1 line naming memory, the path falls back to "", so the memory mount's root files
    // are still tried; where they are absent, nothing is capped.
    const auto v1 = groupPath(selfCgroup, "memory");
    capByGroups(files.cgroupRoot + "/memory", v1.value_or(""), "memory.limit_in_bytes", "memory.usage_in_bytes");
    return available;
}

std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo)
{
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = 0;
    while (at < meminfo.size()) {
        // A last line without a newline ends at the text's end.
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        if (line.starts_with(key)) {
            const auto kib = leadingNumber<std::uint64_t>(line.substr(key.size()));
            if (!kib)
                return std::nullopt;
            // The figure is in KiB: "MemAvailable:   8000 kB" gives 8000 * 1024 = 8192000 bytes.
            return *kib * 1024;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> cgroupMemoryLeft(std::string_view max, std::string_view current)
{
    const auto limit = leadingNumber<std::uint64_t>(max);
    const auto used = leadingNumber<std::uint64_t>(current);
    if (!limit || !used)
        return std::nullopt;
    // Usage above the limit gives 0 rather than wrapping: a limit of 100 with 120 used leaves 0.
    return *limit > *used ? *limit - *used : 0;
}

std::optional<std::uint64_t> availableMemoryBytes()
{
    return availableMemoryBytesFrom(MemoryFiles{});
}

std::uint64_t mebibytesRoundedUp(std::uint64_t bytes)
{
    constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
    // For example, 1048577 bytes gives 1 + 1 = 2 MiB, and 0 bytes gives 0.
    return bytes / kMebibyte + (bytes % kMebibyte != 0 ? 1 : 0);
}
