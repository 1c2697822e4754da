// The two ways an analysis refuses: input it cannot work with, and a stats CSV it cannot read.
// (A file that cannot be written throws platform/AtomicFileWriter's FileWriteError.)
#pragma once

#include <stdexcept>
#include <string>

// Counts, a prior, a many-run request or a stats CSV that make no sense. The message is one line
// that names what is wrong; the caller decides how to show it.
class AnalysisInputError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// A stats CSV could not be read: it is missing or unreadable. The message names the file and the
// system's reason; systemError() keeps the errno.
class AnalysisFileError : public std::runtime_error
{
public:
    AnalysisFileError(const std::string& path, const std::string& message, int systemError = 0)
        : std::runtime_error(message)
        , path_(path)
        , systemError_(systemError)
    {
    }
    const std::string& path() const { return path_; }
    int systemError() const { return systemError_; }

private:
    std::string path_;
    int systemError_;
};
