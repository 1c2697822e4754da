// The one way every save writes a file: readers, an interrupting signal and a power cut see the
// old file or the whole new one, never a part.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/TemporaryFile.h"

// Why a file could not be written: the step that failed, and the system's errno behind it, which
// tells the usual causes apart (ENOENT a missing folder, ENOSPC a full disk, EFBIG a file size
// limit, EISDIR a folder in the way, ELOOP a loop of symbolic links).
class FileWriteError : public std::runtime_error
{
public:
    enum class Kind {
        CannotCreate,  // the file could not be made or opened: the folder, the name, a loop of links
        WriteFailed,   // a write, the flush to disk or the close failed: disk full, size limit, I/O
        CannotReplace, // the finished file could not take the target's place: a folder in the way
    };

    // The message is "<what failed> '<path>': <the system's text>", one line.
    FileWriteError(Kind kind, const std::string& path, int systemError);

    Kind kind() const { return kind_; }
    // The path the caller asked for, before any symbolic link was followed.
    const std::string& path() const { return path_; }
    int systemError() const { return systemError_; }

private:
    Kind kind_;
    std::string path_;
    int systemError_;
};

// Writes a file in pieces of any size. The bytes go to a temporary file beside the target, created
// private (mode 0600) and listed for removal by removeTemporaryFilesOnInterrupt() before it
// exists; commit() flushes it to disk, gives it the mode (and owner, where permitted) of the file
// it replaces or of any new file, renames it over the target and flushes the folder. Until then
// the target is untouched; a writer destroyed uncommitted, or one that failed, removes its
// temporary file. A symbolic link is written through: the file it names is replaced, or created
// when missing, and the link stays. An existing target that is neither a regular file nor a folder
// (a device, a pipe, /dev/stdout) is written in place, as nothing can be renamed over it.
// Every operation throws FileWriteError on failure, after which the writer is spent.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends bytes after those written before. Small pieces are gathered; a large one goes to the
    // file directly.
    void write(const void* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }

    // A stream onto write(), for text built with <<; a failed write throws FileWriteError out of
    // the stream operation.
    std::ostream& stream();

    // Puts the file in place, as described above.
    void commit();

    const std::string& path() const { return path_; }

private:
    class StreamBuffer;

    void flushBuffer();
    void writeOut(const char* data, std::size_t size);
    [[noreturn]] void fail(FileWriteError::Kind kind, int error);
    void abandon();

    std::string path_;                       // as the caller named it, for messages
    std::string target_;                     // the file replaced or created, links followed
    std::optional<TemporaryFile> temporary_; // empty when writing in place
    bool replacing_ = false;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffered_ = 0;
    std::unique_ptr<StreamBuffer> streamBuffer_;
    std::unique_ptr<std::ostream> stream_;
};
