#include "AvailableMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <string>

namespace {

std::optional<std::uint64_t> parseNumber(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The whole of an open file, read from its start. A read that leaves room in the buffer has
// reached the end: so it goes for regular files and for the kernel's generated ones.
std::optional<std::string> readFromStart(int fd)
{
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
        if (static_cast<std::size_t>(got) < sizeof buffer)
            return text;
    }
}

// The files are small and read before every run that needs fresh memory: plain reads, no streams.
std::optional<std::string> readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> text = readFromStart(fd);
    ::close(fd);
    return text;
}

// The process's group path ("" for the root) from a /proc/self/cgroup text: the "0::/path" line
// of cgroup v2, or the v1 line whose controller list names `controller`.
std::optional<std::string> groupPath(std::string_view selfCgroup, std::string_view controller)
{
    while (!selfCgroup.empty()) {
        const std::size_t end = std::min(selfCgroup.find('\n'), selfCgroup.size());
        const std::string_view line = selfCgroup.substr(0, end);
        selfCgroup.remove_prefix(std::min(end + 1, selfCgroup.size()));
        const std::size_t firstColon = line.find(':');
        const std::size_t secondColon = line.find(':', firstColon + 1);
        if (firstColon == std::string_view::npos || secondColon == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(firstColon + 1, secondColon - firstColon - 1);
        bool named = controllers == controller;
        for (std::size_t at = 0; !named && at < controllers.size();) {
            const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
            named = controllers.substr(at, comma - at) == controller;
            at = comma + 1;
        }
        if (!named)
            continue;
        std::string path(line.substr(secondColon + 1));
        return path == "/" ? std::string() : path;
    }
    return std::nullopt;
}

// The least memory left under the limits of the group at folder + path and of every group
// above it up to folder itself; a limit anywhere on the way caps the process.
template <class Read>
std::optional<std::uint64_t> leastLeftOnTheWayUp(Read& read, const std::string& folder, std::string path,
                                                 const char* limitFile, const char* usageFile)
{
    std::optional<std::uint64_t> least;
    for (;;) {
        const std::string group = folder + path;
        const auto max = read(group + "/" + limitFile);
        const auto current = read(group + "/" + usageFile);
        if (max && current)
            if (const auto left = cgroupMemoryLeft(*max, *current))
                least = least ? std::min(*least, *left) : *left;
        if (path.empty())
            return least;
        path.resize(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    }
}

template <class Read>
std::optional<std::uint64_t> availableMemoryBytesWith(const MemoryFiles& files, Read& read)
{
    std::optional<std::uint64_t> available;
    auto cap = [&available](std::optional<std::uint64_t> left) {
        if (left)
            available = available ? std::min(*available, *left) : *left;
    };
    if (const auto meminfo = read(files.meminfo))
        cap(parseMemAvailable(*meminfo));
    const std::string selfCgroup = read(files.selfCgroup).value_or("");
    // A path that the process's own view of the hierarchy lacks (a container) still leaves the
    // groups above it, down to the root of the mount, which is the container's own group.
    if (const auto v2 = groupPath(selfCgroup, ""))
        cap(leastLeftOnTheWayUp(read, files.cgroupRoot, *v2, "memory.max", "memory.current"));
    const auto v1 = groupPath(selfCgroup, "memory");
    cap(leastLeftOnTheWayUp(read, files.cgroupRoot + "/memory", v1.value_or(""), "memory.limit_in_bytes",
                            "memory.usage_in_bytes"));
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
            const auto kib = parseNumber(line.substr(key.size()));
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
    const auto limit = parseNumber(max);
    const auto used = parseNumber(current);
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
