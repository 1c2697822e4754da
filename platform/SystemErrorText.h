// The one-line reason a file operation failed, for messages: the system's text, except where it
// would mislead ("Is a directory" for a name the user meant as a file).
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

inline std::string systemErrorText(int error)
{
    if (error == EISDIR)
        return "it is a folder, not a file";
    return std::strerror(error);
}
