#include "RunMemory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "GameRows.h"
#include "PlayRecord.h"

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

std::optional<std::string> readWholeFile(const char* path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process's cgroup v2 folder, "" for the root, from a /proc/self/cgroup text ("0::/path").
std::string cgroupPath(std::string_view selfCgroup)
{
    constexpr std::string_view key = "0::";
    const std::size_t at = selfCgroup.find(key);
    if (at == std::string_view::npos || (at != 0 && selfCgroup[at - 1] != '\n'))
        return {};
    std::string_view path = selfCgroup.substr(at + key.size());
    path = path.substr(0, path.find('\n'));
    return path == "/" ? std::string() : std::string(path);
}

} // namespace

std::uint64_t bytesNeededForRun(std::size_t records, std::size_t historyCapacity, std::size_t displayedRows,
                                bool displayed)
{
    std::uint64_t bytes = 0;
    if (records > historyCapacity)
        bytes += std::uint64_t{records - historyCapacity} * sizeof(PlayRecord);
    if (displayed && records > displayedRows)
        bytes += std::uint64_t{records - displayedRows} * sizeof(GameRow);
    return bytes;
}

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

std::optional<std::uint64_t> availableMemoryBytes()
{
    std::optional<std::uint64_t> available;
    if (const auto meminfo = readWholeFile("/proc/meminfo"))
        available = parseMemAvailable(*meminfo);
    const std::string group = "/sys/fs/cgroup" + cgroupPath(readWholeFile("/proc/self/cgroup").value_or(""));
    auto max = readWholeFile((group + "/memory.max").c_str());
    auto current = readWholeFile((group + "/memory.current").c_str());
    if (!max || !current) {
        // The older cgroup v1 layout, as a container sees it.
        max = readWholeFile("/sys/fs/cgroup/memory/memory.limit_in_bytes");
        current = readWholeFile("/sys/fs/cgroup/memory/memory.usage_in_bytes");
    }
    if (max && current) {
        if (const auto left = cgroupMemoryLeft(*max, *current))
            available = available ? std::min(*available, *left) : *left;
    }
    return available;
}
