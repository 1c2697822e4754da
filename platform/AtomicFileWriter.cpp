#include "platform/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <streambuf>

#include "platform/SystemErrorText.h"
#include "platform/SystemFiles.h"

namespace {

using Kind = FileWriteError::Kind;

// Small pieces are gathered up to this size before they go to the file.
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

const char* whatFailed(Kind kind)
{
    switch (kind) {
    case Kind::CannotCreate:
        return "Cannot create";
    case Kind::WriteFailed:
        return "Cannot write";
    case Kind::CannotReplace:
        return "Cannot replace";
    }
    return "Cannot write";
}

std::uint64_t nextNameBits()
{
    // Unique enough between processes and calls; O_EXCL settles any clash.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                         ^ (static_cast<std::uint64_t>(::getpid()) << 40)
                         ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    // splitmix64 finaliser, so that neighbouring inputs give unrelated names
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
    return bits ^ (bits >> 31);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates an empty private file with a fresh name in the folder of target and lists it in
// temporary before the file exists, so that no moment passes where a signal would leave it
// behind. Returns the fd or -1 (errno set).
int createTemporaryBeside(const std::string& target, std::optional<TemporaryFile>& temporary)
{
    static constexpr char kNameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t bits = nextNameBits();
        std::string name = ".dizaruvad-";
        for (int i = 0; i < 10; ++i, bits /= 62)
            name += kNameChars[bits % 62];
        temporary.emplace(folder + name + ".tmp");
        const int fd = ::open(temporary->path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        // Not ours to remove: a file of that name was there already, or none was made.
        const int error = errno;
        temporary->release();
        temporary.reset();
        errno = error;
        if (error != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The file a path names once its symbolic links are followed, as open() would follow them: the
// link itself when it leads nowhere yet, so that writing creates the file it names. Links are
// followed one at a time (a link's relative target is read from the link's folder); a loop or
// an unreadable link stops the walk where it is, and the write then reports what fails there.
std::string followLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size())
            return path;
        link.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (link.front() == '/' || slash == std::string::npos)
            path = link;
        else
            path = path.substr(0, slash + 1) + link;
    }
    return path;
}

// Gives the replacement the owner and permissions of the file it replaces, as far as the system
// lets this user: the group where the user belongs to it, the owner only for a privileged user.
// Done before the contents go in, so the data is never readable more widely than before.
void takeOwnerAndMode(int fd, const struct stat& replaced)
{
    struct stat created;
    if (::fstat(fd, &created) == 0 && (created.st_uid != replaced.st_uid || created.st_gid != replaced.st_gid)
        && ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0
        && ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // Not permitted: the file stays this user's, as any file the user creates.
    }
    // After the owner, since a change of owner clears the set-user-ID and set-group-ID bits.
    if (::fchmod(fd, replaced.st_mode & 07777) != 0) {
        // A file system without permissions (FAT) keeps its own.
    }
}

// The process's umask. The kernel reports it in /proc/self/status; where it does not, it is read
// by setting it and putting it back at once.
mode_t currentUmask()
{
    if (const std::optional<std::string> status = readWholeFile("/proc/self/status")) {
        const std::size_t line = status->find("\nUmask:");
        if (line != std::string::npos) {
            const std::size_t digits = status->find_first_of("01234567", line + 7);
            unsigned value = 0;
            if (digits != std::string::npos
                && std::from_chars(status->data() + digits, status->data() + status->size(), value, 8).ec
                       == std::errc())
                return static_cast<mode_t>(value & 0777);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Makes a rename in folder last through a power cut. A file system that cannot flush a folder
// (EINVAL) leaves it to its own journal; a failure here is not reported, since the new file is in
// place already and the worst a power cut can then bring back is the whole old file.
void flushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileWriteError::FileWriteError(Kind kind, const std::string& path, int systemError)
    : std::runtime_error(std::string(whatFailed(kind)) + " '" + path + "': " + systemErrorText(systemError))
    , kind_(kind)
    , path_(path)
    , systemError_(systemError)
{
}

// Hands what a stream puts to the writer, which gathers it; the writer's exceptions pass through
// the stream, which is set to rethrow them.
class AtomicFileWriter::StreamBuffer : public std::streambuf
{
public:
    explicit StreamBuffer(AtomicFileWriter& writer) : writer_(writer) {}

protected:
    int_type overflow(int_type ch) override
    {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            const char c = traits_type::to_char_type(ch);
            writer_.write(&c, 1);
        }
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        writer_.write(data, static_cast<std::size_t>(size));
        return size;
    }

private:
    AtomicFileWriter& writer_;
};

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path), target_(followLinks(path))
{
    struct stat existing;
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    // A loop of links names no file: refused as open() refuses it, the links left as they are.
    if (!exists && errno == ELOOP)
        fail(Kind::CannotCreate, ELOOP);
    // Nothing can be renamed over a folder: said before anything is written.
    if (exists && S_ISDIR(existing.st_mode))
        fail(Kind::CannotReplace, EISDIR);
    replacing_ = exists && S_ISREG(existing.st_mode);
    if (exists && !replacing_) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            fail(Kind::CannotCreate, errno);
        return;
    }
    fd_ = createTemporaryBeside(target_, temporary_);
    if (fd_ < 0)
        fail(Kind::CannotCreate, errno);
    if (replacing_)
        takeOwnerAndMode(fd_, existing);
}

AtomicFileWriter::~AtomicFileWriter()
{
    abandon();
}

void AtomicFileWriter::abandon()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    temporary_.reset(); // removes the temporary file
}

void AtomicFileWriter::fail(Kind kind, int error)
{
    abandon();
    throw FileWriteError(kind, path_, error);
}

void AtomicFileWriter::write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        throw std::logic_error("AtomicFileWriter::write after commit or failure");
    if (size == 0)
        return; // an empty piece may come without memory behind it (an empty span's null data)
    const char* bytes = static_cast<const char*>(data);
    if (buffered_ + size > kBufferBytes) {
        flushBuffer();
        if (size >= kBufferBytes) {
            writeOut(bytes, size);
            return;
        }
    }
    if (!buffer_)
        buffer_ = std::make_unique<char[]>(kBufferBytes);
    std::memcpy(buffer_.get() + buffered_, bytes, size);
    buffered_ += size;
}

void AtomicFileWriter::flushBuffer()
{
    const std::size_t size = buffered_;
    buffered_ = 0;
    writeOut(buffer_.get(), size);
}

void AtomicFileWriter::writeOut(const char* data, std::size_t size)
{
    while (size > 0) {
        // The kernel writes at most about 2 GiB per call and reports the rest as a short write.
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(Kind::WriteFailed, errno);
        }
        if (written == 0)
            fail(Kind::WriteFailed, ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::ostream& AtomicFileWriter::stream()
{
    if (!stream_) {
        streamBuffer_ = std::make_unique<StreamBuffer>(*this);
        stream_ = std::make_unique<std::ostream>(streamBuffer_.get());
        stream_->exceptions(std::ios::badbit);
    }
    return *stream_;
}

void AtomicFileWriter::commit()
{
    if (fd_ < 0)
        throw std::logic_error("AtomicFileWriter::commit after commit or failure");
    flushBuffer();
    if (temporary_) {
        // A new file gets the permissions of any new file (mode 0666 less the umask).
        if (!replacing_ && ::fchmod(fd_, 0666 & ~currentUmask()) != 0) {
            // A file system without permissions keeps its own.
        }
        // The data reaches the disk before the name does: a power cut after the rename finds
        // the whole new file, not an empty one.
        if (::fsync(fd_) != 0)
            fail(Kind::WriteFailed, errno);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        fail(Kind::WriteFailed, errno);
    if (!temporary_)
        return; // written in place
    if (::rename(temporary_->path().c_str(), target_.c_str()) != 0)
        fail(Kind::CannotReplace, errno);
    temporary_->release();
    temporary_.reset();
    flushFolder(folderOf(target_));
}
