// Reading the kernel's small text files: /proc and the control groups' files.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The whole of a file; nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);

// The process's group path ("" for the root) from a /proc/self/cgroup text: the "0::/path" line
// of cgroup v2 when controller is empty, or the v1 line whose controller list names controller.
std::optional<std::string> groupPath(std::string_view selfCgroup, std::string_view controller);

// Calls visit(folder + group) for the group at path and for every group above it, up to folder
// itself: a limit anywhere on the way caps the process.
template <class Visit>
void visitGroupsUp(const std::string& folder, std::string path, const Visit& visit)
{
    for (;;) {
        visit(folder + path);
        if (path.empty())
            return;
        const std::size_t slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : slash);
    }
}

// The whole number a text starts with, after any spaces or tabs; nothing when it starts with
// none, or with one that T cannot hold.
template <class T>
std::optional<T> leadingNumber(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}
