#include "platform/AvailableMemory.h"

#include "platform/SystemFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

template <class Read>
std::optional<std::uint64_t> availableMemoryBytesWith(const MemoryFiles& files, Read& read)
{
    std::optional<std::uint64_t> available;
    auto cap = [&available](std::optional<std::uint64_t> left) {
        if (left)
            available = available ? std::min(*available, *left) : *left;
    };
    // The memory left under the limit of the group at folder + path and of every group above it.
    const auto capByGroups = [&](const std::string& folder, const std::string& path, const char* limitFile,
                                 const char* usageFile) {
        visitGroupsUp(folder, path, [&](const std::string& group) {
            const auto max = read(group + "/" + limitFile);
            const auto current = read(group + "/" + usageFile);
            if (max && current)
                cap(cgroupMemoryLeft(*max, *current));
        });
    };
    if (const auto meminfo = read(files.meminfo))
        cap(parseMemAvailable(*meminfo));
    const std::string selfCgroup = read(files.selfCgroup).value_or("");
    // A path that the process's own view of the hierarchy lacks (a container) still leaves the
    // groups above it, down to the root of the mount, which is the container's own group.
    if (const auto v2 = groupPath(selfCgroup, ""))
        capByGroups(files.cgroupRoot, *v2, "memory.max", "memory.current");
    const auto v1 = groupPath(selfCgroup, "memory");
    capByGroups(files.cgroupRoot + "/memory", v1.value_or(""), "memory.limit_in_bytes", "memory.usage_in_bytes");
    return available;
}

} // namespace

std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo)
{
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = 0;
    while (at < meminfo.size()) {
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        if (line.starts_with(key)) {
            const auto kib = leadingNumber<std::uint64_t>(line.substr(key.size()));
            if (!kib)
                return std::nullopt;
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
    return *limit > *used ? *limit - *used : 0;
}

KeptOpenFiles::~KeptOpenFiles()
{
    for (const auto& [path, fd] : descriptors_)
        ::close(fd);
}

std::optional<std::string> KeptOpenFiles::read(const std::string& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto kept = descriptors_.find(path);
        if (kept == descriptors_.end()) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return std::nullopt;
            kept = descriptors_.emplace(path, fd).first;
        }
        if (auto text = readFromStart(kept->second))
            return text;
        ::close(kept->second);
        descriptors_.erase(kept);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> availableMemoryBytes()
{
    static std::mutex lock;
    static KeptOpenFiles kept;
    const std::lock_guard<std::mutex> hold(lock);
    return availableMemoryBytesFrom(MemoryFiles{}, kept);
}

std::optional<std::uint64_t> availableMemoryBytesFrom(const MemoryFiles& files)
{
    return availableMemoryBytesWith(files, readWholeFile);
}

std::optional<std::uint64_t> availableMemoryBytesFrom(const MemoryFiles& files, KeptOpenFiles& kept)
{
    const auto read = [&kept](const std::string& path) { return kept.read(path); };
    return availableMemoryBytesWith(files, read);
}

std::uint64_t mebibytesRoundedUp(std::uint64_t bytes)
{
    constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
    return bytes / kMebibyte + (bytes % kMebibyte != 0 ? 1 : 0);
}
