/*
 * Reads the kernel's small text files with plain open and read calls. It also picks the process's
 * group path out of a /proc/self/cgroup text, whose lines have the form id:controllers:path.
 */
#include "platform/SystemFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

std::optional<std::string> readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            // The descriptor is closed either way: a read of 0 marks the end and yields the text,
            // and an error yields nothing.
            return got == 0 ? std::optional(std::move(text)) : std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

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
        // The whole-list comparison matches the v2 line "0::/path", whose list is empty, against
        // an empty controller. The comma split matches a v1 list such as "cpu,cpuacct" against
        // "cpu".
        bool named = controllers == controller;
        for (std::size_t at = 0; !named && at < controllers.size();) {
            const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
            named = controllers.substr(at, comma - at) == controller;
            at = comma + 1;
        }
        if (!named)
            continue;
        std::string path(line.substr(secondColon + 1));
        // The root "/" becomes "" so that folder + path ends without a slash and visitGroupsUp
        // stops at the root. For example, "0::/user.slice/app" yields "/user.slice/app".
        return path == "/" ? std::string() : path;
    }
    return std::nullopt;
}
