/*
 * Writes a text file so that a failed write never leaves a half-written target. The target is
 * found first: a symbolic link is followed to what it names. A pipe or device is written in place;
 * any other target gets a new temporary file created beside it with O_EXCL. The caller's bytes go
 * through DescriptorBuffer, and writeAndClose turns any write or close failure into one errno.
 * Only after that does rename put the temporary file in place, and the guard is released only
 * then. Every failure becomes an AnalysisFileError built by fail.
 */
#include "analysis/AtomicTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "platform/TemporaryFile.h"

namespace {

// A stream buffer onto a file descriptor that keeps the errno of its first failed write.
class DescriptorBuffer : public std::streambuf
{
public:
    // The whole 64 KiB vector is the put area, so the stream fills it and calls overflow only when
    // it is full.
    explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(1 << 16)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    int error() const { return error_; }
    // Writes out what is buffered; false (error() set) on failure.
    bool flushAll() { return sync() == 0; }

protected:
    // Called when the put area is full: sync empties and resets it, then ch goes into the fresh
    // buffer. An eof argument only flushes.
    int_type overflow(int_type ch) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    // A block at least as large as the buffer bypasses it: what is buffered is written first to
    // keep the bytes in order, then the block directly. Returning 0 makes the stream mark itself
    // bad.
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        if (size >= static_cast<std::streamsize>(buffer_.size())) {
            if (sync() != 0 || !writeAll(data, static_cast<std::size_t>(size)))
                return 0;
            return size;
        }
        return std::streambuf::xsputn(data, size);
    }

    // The put area is reset before writing, so bytes whose write fails are dropped rather than
    // retried on the next sync.
    int sync() override
    {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return writeAll(buffer_.data(), size) ? 0 : -1;
    }

private:
    // Once error_ is set every later call refuses, so error() keeps the first errno. EINTR is
    // retried, and a short write continues from where it stopped. A write of 0 bytes is taken as
    // ENOSPC so the loop cannot spin.
    bool writeAll(const char* data, std::size_t size)
    {
        if (error_ != 0)
            return false;
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return false;
            }
            if (written == 0) {
                error_ = ENOSPC;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

[[noreturn]] void fail(const std::string& path, const std::string& what, int error)
{
    throw AnalysisFileError(path, what + " '" + path + "': " + std::strerror(error), error);
}

// The name is built in the target's folder so that rename stays within one filesystem. "out/a.csv"
// gives folder "out/"; "a.csv" gives "", the current directory. The process id, a counter shared
// by all threads and the clock mixed with the attempt number give each retry a different name.
std::string temporaryName(const std::string& target, int attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return folder + ".dizaruvad-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-"
           + std::to_string((ticks ^ static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15ull) % 1000000007ull)
           + ".tmp";
}

// Writes through fd, closes it, and returns 0 or the first errno.
int writeAndClose(int fd, const std::function<void(std::ostream&)>& write)
{
    // DescriptorBuffer never closes fd; this function closes it on every path, including when
    // write throws.
    DescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    try {
        write(out);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // The flush comes first, then the stream state. A stream that failed without a recorded errno
    // reports EIO. A close error counts only if nothing failed before it.
    int error = buffer.flushAll() ? 0 : buffer.error();
    if (error == 0 && !out)
        error = buffer.error() != 0 ? buffer.error() : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    std::string target = path;
    struct stat info;
    // If realpath fails, target stays the link's own path.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    // An existing target that is neither a regular file nor a directory is opened without O_CREAT
    // and truncated in place. No temporary file is used.
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            fail(path, "Cannot open for writing", errno);
        if (const int error = writeAndClose(fd, write))
            fail(path, "Cannot write", error);
        return;
    }

    std::string temporary;
    int fd = -1;
    // Up to 100 names are tried. Only EEXIST leads to another attempt; any other error stops the
    // loop, and fail reports it.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(target, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail(path, "Cannot create", errno);
    // Removed on any failure, an exception from write, or an interrupt that ends the program.
    TemporaryFile guard(temporary);
    if (const int error = writeAndClose(fd, write))
        fail(path, "Cannot write", error);
    // The file is renamed only once it is fully written and closed, so readers see the old file or
    // the whole new one.
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        fail(path, "Cannot replace", errno);
    // Released only after a successful rename, because the temporary name is now the target.
    guard.release();
}
