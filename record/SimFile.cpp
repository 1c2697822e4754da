#include "record/SimFile.h"
#include "platform/SystemErrorText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "only little- and big-endian hosts are handled");
static_assert(std::is_trivially_copyable_v<PlayRecord> && sizeof(PlayRecord) == kSimRecordBytes);
static_assert(offsetof(PlayRecord, gapHistory) == 0 && offsetof(PlayRecord, medalHistory) == 4
                  && offsetof(PlayRecord, gameHistory) == 8 && offsetof(PlayRecord, bonusResultHistory) == 12
                  && offsetof(PlayRecord, normalResultHistory) == 16 && offsetof(PlayRecord, bonusGameHistory) == 20
                  && offsetof(PlayRecord, jacGameHistory) == 24,
              "the record's memory layout is the file's record layout");

constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;
constexpr std::size_t kFieldsPerRecord = kSimRecordBytes / sizeof(std::int32_t);
// Records read per block from a file whose size is not known in advance (a pipe, a device).
constexpr std::size_t kGrowthRecords = std::size_t{1} << 16;
// Records converted per write on a big-endian host.
constexpr std::size_t kSwapChunkRecords = std::size_t{1} << 14;

using Kind = SimFileError::Kind;

[[noreturn]] void fail(Kind kind, const std::string& path, const std::string& message, int systemError = 0)
{
    throw SimFileError(kind, path, message, systemError);
}

[[noreturn]] void failSystem(Kind kind, const std::string& path, const std::string& what, int systemError)
{
    fail(kind, path, what + " '" + path + "': " + systemErrorText(systemError), systemError);
}

void storeLittleEndian(unsigned char* out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    out[0] = static_cast<unsigned char>(bits);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits >> 16);
    out[3] = static_cast<unsigned char>(bits >> 24);
}

std::int32_t loadLittleEndian(const unsigned char* in)
{
    return static_cast<std::int32_t>(std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16
                                     | std::uint32_t{in[3]} << 24);
}

[[maybe_unused]] void swapFieldBytes(PlayRecord& record)
{
    auto* fields = reinterpret_cast<std::int32_t*>(&record);
    for (std::size_t i = 0; i < kFieldsPerRecord; ++i)
        fields[i] = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(fields[i])));
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Hands the descriptor over to the caller.
    void release() { fd_ = -1; }

private:
    int fd_;
};

// ---- writing ----

// Sinks are an AtomicFileWriter or a ByteStream: anything with write(const void*, size).
struct ByteStream
{
    std::ostream& out;
    void write(const void* data, std::size_t size)
    {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
};

template <typename Sink>
void writeHeader(Sink& file, int setting, int playCount)
{
    unsigned char header[kSimHeaderBytes];
    storeLittleEndian(header, kSimFileFormat);
    storeLittleEndian(header + 4, setting);
    storeLittleEndian(header + 8, playCount);
    file.write(header, sizeof header);
}

template <typename Sink>
void writeRecords(Sink& file, std::span<const PlayRecord> records)
{
    if constexpr (kLittleEndianHost) {
        // The records in memory are the file's bytes already: hand them over in one piece.
        file.write(records.data(), records.size_bytes());
    } else {
        std::vector<PlayRecord> chunk;
        chunk.reserve(std::min(records.size(), kSwapChunkRecords));
        while (!records.empty()) {
            const std::size_t count = std::min(records.size(), kSwapChunkRecords);
            chunk.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(count));
            for (PlayRecord& record : chunk)
                swapFieldBytes(record);
            file.write(chunk.data(), count * sizeof(PlayRecord));
            records = records.subspan(count);
        }
    }
}

// ---- reading ----

// One read() call, retried on interruption; 0 at the end of the file.
std::size_t readSome(int fd, unsigned char* buffer, std::size_t size, const std::string& path)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            failSystem(Kind::ReadFailed, path, "Cannot read", errno);
    }
}

// One pread() call at offset, retried on interruption; 0 at the end of the file.
std::size_t readSomeAt(int fd, unsigned char* buffer, std::size_t size, off_t offset, const std::string& path)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, offset);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            failSystem(Kind::ReadFailed, path, "Cannot read", errno);
    }
}

// Reads until size bytes or the end of the file; returns the bytes read.
std::size_t readUpTo(int fd, unsigned char* buffer, std::size_t size, const std::string& path)
{
    std::size_t total = 0;
    while (total < size) {
        const std::size_t got = readSome(fd, buffer + total, size - total, path);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// The memory that records read into a history with room for capacity records take, with the
// caller's share of each; saturating instead of wrapping.
std::uint64_t bytesNeeded(std::uint64_t records, std::size_t capacity, std::uint64_t extra)
{
    const std::uint64_t newRecords = records > capacity ? records - capacity : 0;
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t extraBytes = extra != 0 && records > kMost / extra ? kMost : records * extra;
    const std::uint64_t recordBytes = newRecords > kMost / kSimRecordBytes ? kMost : newRecords * kSimRecordBytes;
    return extraBytes > kMost - recordBytes ? kMost : recordBytes + extraBytes;
}

// The most records that fit in available bytes, counted as bytesNeeded() counts them.
std::uint64_t recordsFitting(std::uint64_t available, std::size_t capacity, std::uint64_t extra)
{
    // Those within the capacity take the caller's share only.
    if (extra != 0 && available / extra < capacity)
        return available / extra;
    return capacity + (available - capacity * extra) / (kSimRecordBytes + extra);
}

// How many records a file of unknown size (a pipe, a device) may bring before it is refused:
// those the memory left holds, looked up once before reading. Nothing when there is no bound.
struct StreamBound
{
    std::uint64_t records = 0;
    std::uint64_t available = 0;
};

std::optional<StreamBound> streamBound(std::size_t capacity, const ReadMemoryCheck& memory)
{
    if (!memory.availableBytes)
        return std::nullopt;
    const std::optional<std::uint64_t> available = memory.availableBytes();
    if (!available)
        return std::nullopt;
    return StreamBound{recordsFitting(*available, capacity, memory.extraBytesPerRecord), *available};
}

// Reads every record after the header straight into history's storage and keeps the whole ones.
// A file of unknown size is refused as soon as it brings more records than bound allows, instead
// of filling memory until the system ends the program.
void readRecords(int fd, const std::string& path, const struct stat& info, PlayHistory& history,
                 const std::optional<StreamBound>& bound)
{
    // A regular file's size tells the record count: one block with room for one record more
    // takes a trailing partial record and the read that meets the end of the file.
    std::size_t block = kGrowthRecords;
    if (S_ISREG(info.st_mode) && info.st_size >= static_cast<off_t>(kSimHeaderBytes))
        block = (static_cast<std::size_t>(info.st_size) - kSimHeaderBytes) / kSimRecordBytes + 1;

    PlayRecord* first = nullptr;
    unsigned char* cursor = nullptr;
    std::size_t room = 0;
    std::size_t filled = 0;
    for (;;) {
        if (room == 0) {
            // Reached only when every appended record is filled, so the new block continues them.
            if (bound) {
                // One record over the bound shows that the file holds more than the memory does.
                if (history.size() > bound->records) {
                    history.clear();
                    fail(Kind::NotEnoughMemory, path,
                         "'" + path + "' holds more than " + std::to_string(bound->records)
                             + " play records, which need more memory than the "
                             + std::to_string(bound->available >> 20) + " MB that are available");
                }
                block = static_cast<std::size_t>(std::min<std::uint64_t>(block, bound->records + 1 - history.size()));
            }
            const std::span<PlayRecord> more = history.appendUninitialized(block);
            first = more.data() - (history.size() - more.size());
            cursor = reinterpret_cast<unsigned char*>(more.data());
            room = more.size_bytes();
            block = std::max(kGrowthRecords, history.size());
        }
        const std::size_t got = readSome(fd, cursor, room, path);
        if (got == 0)
            break;
        cursor += got;
        room -= got;
        filled += got;
    }

    const std::size_t complete = filled / kSimRecordBytes;
    history.truncate(complete);
    if constexpr (!kLittleEndianHost) {
        for (std::size_t i = 0; i < complete; ++i)
            swapFieldBytes(first[i]);
    }
}

// A file's size tells its record count before anything is read: a sparse or hand-made file that
// claims gigabytes is refused at once instead of filling memory until the system ends the program.
void refuseBeyondMemory(const std::string& path, std::uint64_t fileBytes, std::size_t capacity,
                        const ReadMemoryCheck& memory)
{
    if (!memory.availableBytes || fileBytes <= kSimHeaderBytes)
        return;
    const std::uint64_t records = (fileBytes - kSimHeaderBytes) / kSimRecordBytes;
    const std::uint64_t needed = bytesNeeded(records, capacity, memory.extraBytesPerRecord);
    if (needed == 0)
        return;
    const std::optional<std::uint64_t> available = memory.availableBytes();
    if (!available || needed <= *available)
        return;
    fail(Kind::NotEnoughMemory, path,
         "'" + path + "' holds " + std::to_string(records) + " play records, which need "
             + std::to_string(mebibytesRoundedUp(needed)) + " MB of memory; " + std::to_string(*available >> 20)
             + " MB are available");
}

} // namespace

SimFileError::SimFileError(Kind kind, const std::string& path, const std::string& message, int systemError)
    : std::runtime_error(message)
    , kind_(kind)
    , path_(path)
    , systemError_(systemError)
{
}

void writeSimFile(const std::string& path, int setting, int playCount, const PlayHistory& history)
{
    SimFileWriter writer(path, setting, playCount);
    writer.write(history.records());
    writer.finish();
}

SimFileContents readSimFile(const std::string& path, const ReadMemoryCheck& memory)
{
    SimFileContents contents;
    readSimFile(path, contents, memory);
    return contents;
}

namespace {

// Takes a descriptor just opened or duplicated (-1, with errno, when that failed), named path in
// messages, and checks the file's header; returns the file. Throws SimFileError, closing it.
int readHeader(int opened, const std::string& path, struct stat& info, int& setting, int& playCount)
{
    if (opened < 0)
        failSystem(Kind::CannotOpen, path, "Cannot open", errno);
    FileDescriptor file(opened);
    if (::fstat(file.get(), &info) != 0)
        failSystem(Kind::CannotOpen, path, "Cannot open", errno);
    if (S_ISDIR(info.st_mode))
        failSystem(Kind::CannotOpen, path, "Cannot open", EISDIR);

    unsigned char header[kSimHeaderBytes];
    const std::size_t headerBytes = readUpTo(file.get(), header, sizeof header, path);
    if (headerBytes < 4)
        fail(Kind::NotDizaruvadFile, path, "'" + path + "' is not a Dizaruvad file: it is shorter than 4 bytes");
    if (const std::int32_t format = loadLittleEndian(header); format != kSimFileFormat)
        fail(Kind::NotDizaruvadFile, path,
             "'" + path + "' is not a Dizaruvad file: its format number is " + std::to_string(format) + ", not 3");
    if (headerBytes < kSimHeaderBytes)
        fail(Kind::HeaderCutShort, path,
             "'" + path + "' ends inside its 12-byte header, after " + std::to_string(headerBytes) + " bytes");
    setting = loadLittleEndian(header + 4);
    playCount = loadLittleEndian(header + 8);
    const int fd = file.get();
    file.release();
    return fd;
}

// Opens path for reading and checks its header; returns the open file. Throws SimFileError.
int openAndReadHeader(const std::string& path, struct stat& info, int& setting, int& playCount)
{
    return readHeader(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path, info, setting, playCount);
}

// A run to show needs a record, and its last record must count a normal game.
void checkShowable(const std::string& path, std::size_t records, std::int32_t lastGames)
{
    if (records == 0)
        fail(Kind::NoCompleteRecord, path, "'" + path + "' holds no complete play record");
    if (lastGames < 1)
        fail(Kind::LastGameBelowOne, path,
             "The last play record of '" + path + "' counts " + std::to_string(lastGames)
                 + " normal games; a run to show needs at least 1");
}

} // namespace

void readSimFile(const std::string& path, SimFileContents& spare, const ReadMemoryCheck& memory)
{
    spare.history.clear();

    struct stat info;
    FileDescriptor file(openAndReadHeader(path, info, spare.setting, spare.playCount));
    std::optional<StreamBound> bound;
    if (S_ISREG(info.st_mode))
        refuseBeyondMemory(path, static_cast<std::uint64_t>(info.st_size), spare.history.capacity(), memory);
    else
        bound = streamBound(spare.history.capacity(), memory);

    readRecords(file.get(), path, info, spare.history, bound);

    checkShowable(path, spare.history.size(), spare.history.empty() ? 0 : spare.history.back().gameHistory);
}

// The reader's buffer and the bytes of a record cut by the last read.
struct SimFileReader::Buffer
{
    // 112 KiB: the block stays in the cache while the caller works on it.
    static constexpr std::size_t kBlockRecords = std::size_t{1} << 12;

    // Fills records with the next whole records; 0 at the end of the file (or of its part).
    // bytesLeft: the bytes the reader may still read, all for a whole file and up to the
    // middle for the first half of a split one; offset: where the later half of a split file
    // reads next with pread(), or -1 to read at the file's offset.
    std::size_t fill(int fd, const std::string& path, std::uint64_t& bytesLeft, std::int64_t& offset)
    {
        auto* bytes = reinterpret_cast<unsigned char*>(records.data());
        const std::size_t size = records.size() * sizeof(PlayRecord);
        std::memcpy(bytes, pending, pendingBytes);
        std::size_t filled = pendingBytes;
        while (!atEnd && filled < size) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - filled, bytesLeft));
            const std::size_t got = wanted == 0 ? 0
                                    : offset < 0
                                        ? readSome(fd, bytes + filled, wanted, path)
                                        : readSomeAt(fd, bytes + filled, wanted, static_cast<off_t>(offset), path);
            if (got == 0)
                atEnd = true;
            filled += got;
            bytesLeft -= got;
            if (offset >= 0)
                offset += static_cast<std::int64_t>(got);
        }
        const std::size_t complete = filled / kSimRecordBytes;
        pendingBytes = filled - complete * kSimRecordBytes; // dropped at the end of the file
        std::memcpy(pending, bytes + complete * kSimRecordBytes, pendingBytes);
        if constexpr (!kLittleEndianHost) {
            for (std::size_t i = 0; i < complete; ++i)
                swapFieldBytes(records[i]);
        }
        return complete;
    }

    std::vector<PlayRecord> records = std::vector<PlayRecord>(kBlockRecords);
    unsigned char pending[kSimRecordBytes];
    std::size_t pendingBytes = 0;
    bool atEnd = false;
};

SimFileReader::SimFileReader(const std::string& path, const ReadMemoryCheck& memory) : path_(path), memory_(memory)
{
    struct stat info;
    FileDescriptor file(openAndReadHeader(path, info, setting_, playCount_));
    start(file.get(), S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size));
    file.release();
}

SimFileReader::SimFileReader(int fd, const std::string& name, const ReadMemoryCheck& memory)
    : path_(name)
    , memory_(memory)
{
    struct stat info;
    FileDescriptor file(readHeader(::fcntl(fd, F_DUPFD_CLOEXEC, 0), name, info, setting_, playCount_));
    // A regular file is read again and split from its start: one that stood elsewhere than at
    // its start is read on as a stream is.
    const bool fromStart = ::lseek(file.get(), 0, SEEK_CUR) == static_cast<off_t>(kSimHeaderBytes);
    start(file.get(), S_ISREG(info.st_mode) && fromStart, static_cast<std::uint64_t>(info.st_size));
    file.release();
}

void SimFileReader::start(int fd, bool regular, std::uint64_t size)
{
    rewindable_ = regular;
    if (rewindable_)
        refuseBeyondMemory(path_, size, 0, memory_);
    buffer_ = std::make_unique<Buffer>();
    fd_ = fd;
}

void SimFileReader::readAll(PlayHistory& history)
{
    if (records_ != 0 || buffer_->pendingBytes != 0 || readOffset_ >= 0
        || bytesLeft_ != std::numeric_limits<std::uint64_t>::max())
        throw std::logic_error("SimFileReader::readAll after the reading started");
    history.clear();
    struct stat info;
    if (::fstat(fd_, &info) != 0)
        failSystem(Kind::ReadFailed, path_, "Cannot read", errno);
    // A regular file was held to the memory by its size when it was opened; a pipe is held as
    // readSimFile holds it, refused as soon as it brings more than the memory left.
    std::optional<StreamBound> bound;
    if (!rewindable_)
        bound = streamBound(history.capacity(), memory_);
    readRecords(fd_, path_, info, history, bound);
    buffer_->atEnd = true;
    records_ = history.size();
    lastGames_ = history.empty() ? 0 : history.back().gameHistory;
}

SimFileReader::~SimFileReader()
{
    ::close(fd_);
}

void SimFileReader::rewind()
{
    if (!rewindable_)
        throw std::logic_error("SimFileReader::rewind on a file that cannot be read twice");
    if (::lseek(fd_, static_cast<off_t>(kSimHeaderBytes), SEEK_SET) < 0)
        failSystem(Kind::ReadFailed, path_, "Cannot read", errno);
    buffer_->pendingBytes = 0;
    buffer_->atEnd = false;
    bytesLeft_ = std::numeric_limits<std::uint64_t>::max();
    records_ = 0;
    lastGames_ = 0;
}

SimFileReader::SimFileReader(const SimFileReader& earlier, int fd, std::uint64_t firstRecord)
    : path_(earlier.path_)
    , memory_(earlier.memory_)
    , fd_(fd)
    , setting_(earlier.setting_)
    , playCount_(earlier.playCount_)
    , buffer_(std::make_unique<Buffer>())
{
    readOffset_ = static_cast<std::int64_t>(kSimHeaderBytes + firstRecord * kSimRecordBytes);
}

std::unique_ptr<SimFileReader> SimFileReader::splitLaterHalf(std::size_t minimumRecords)
{
    const bool split = readOffset_ >= 0 || bytesLeft_ != std::numeric_limits<std::uint64_t>::max();
    if (!rewindable_ || records_ != 0 || split)
        return nullptr;
    // Where the split cannot be made, the file is read whole by this reader, as without it.
    struct stat info;
    if (::fstat(fd_, &info) != 0 || info.st_size < static_cast<off_t>(kSimHeaderBytes))
        return nullptr;
    const std::uint64_t records = (static_cast<std::uint64_t>(info.st_size) - kSimHeaderBytes) / kSimRecordBytes;
    if (records < minimumRecords || records < 2)
        return nullptr;
    const std::uint64_t middle = records / 2;
    // A descriptor of its own, of the same open file: this reader's offset is not touched.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    FileDescriptor owned(fd);
    std::unique_ptr<SimFileReader> later(new SimFileReader(*this, fd, middle));
    owned.release();
    bytesLeft_ = middle * kSimRecordBytes - buffer_->pendingBytes;
    return later;
}

bool SimFileReader::joinLaterHalf(const SimFileReader& later)
{
    // Ended before the middle: at the end of the file, which shrank while read.
    if (bytesLeft_ != 0)
        return false;
    if (later.records_ != 0) {
        records_ += later.records_;
        lastGames_ = later.lastGames_;
    }
    return true;
}

std::span<const PlayRecord> SimFileReader::next()
{
    const std::size_t count = buffer_->fill(fd_, path_, bytesLeft_, readOffset_);
    if (count == 0)
        return {};
    const std::span<const PlayRecord> records(buffer_->records.data(), count);
    records_ += count;
    lastGames_ = records.back().gameHistory;
    return records;
}

void SimFileReader::checkShowable() const
{
    ::checkShowable(path_, records_, lastGames_);
}

SimFileWriter::SimFileWriter(const std::string& path, int setting, int playCount) : file_(std::in_place, path)
{
    writeHeader(*file_, setting, playCount);
}

SimFileWriter::SimFileWriter(std::ostream& out, int setting, int playCount) : stream_(&out)
{
    ByteStream sink{out};
    writeHeader(sink, setting, playCount);
}

void SimFileWriter::write(std::span<const PlayRecord> records)
{
    if (file_) {
        writeRecords(*file_, records);
    } else {
        ByteStream sink{*stream_};
        writeRecords(sink, records);
    }
}

void SimFileWriter::finish()
{
    if (file_)
        file_->commit();
    else
        stream_->flush();
}
