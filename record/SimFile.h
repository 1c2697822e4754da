// Reading and writing simulation files (.sim): a 12-byte header (format number 3, setting,
// play count) and one 28-byte play record per game, every field a little-endian int32.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/AtomicFileWriter.h"
#include "platform/AvailableMemory.h"
#include "record/PlayHistory.h"

// Why a simulation file could not be read (a write throws FileWriteError, as every save does).
// The message names the file and, where the system gave one, its reason; the caller picks what
// to show.
class SimFileError : public std::runtime_error
{
public:
    enum class Kind {
        CannotOpen,       // missing, unreadable or a folder
        ReadFailed,       // the system reported an error while reading
        NotDizaruvadFile, // shorter than 4 bytes, or the format number is not 3
        HeaderCutShort,   // 4 to 11 bytes: the format number is right but the header ends early
        NoCompleteRecord, // a whole header but not one whole record after it
        LastGameBelowOne, // the last record counts no normal game, so there is nothing to show
        NotEnoughMemory,  // its size tells more records than the memory left can hold
    };

    SimFileError(Kind kind, const std::string& path, const std::string& message, int systemError = 0);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    // The errno behind the failure, 0 when the file itself was at fault.
    int systemError() const { return systemError_; }

private:
    Kind kind_;
    std::string path_;
    int systemError_;
};

constexpr int kSimFileFormat = 3;
constexpr std::size_t kSimHeaderBytes = 12;
constexpr std::size_t kSimRecordBytes = 28;

struct SimFileContents
{
    int setting = 0;
    int playCount = 0;
    PlayHistory history;
};

// Writes the header and every record of history to path through an AtomicFileWriter: a failed
// or interrupted write leaves an existing file as it was and no temporary file behind; a
// replaced file keeps its mode and owner, a symbolic link is written through, a device or a pipe
// is written in place. Throws FileWriteError.
void writeSimFile(const std::string& path, int setting, int playCount, const PlayHistory& history);

// Writes a file block by block, for a run too large to keep: the same file as writeSimFile of
// all the blocks' records, through the same AtomicFileWriter. Until finish() the target is
// untouched; an unfinished writer removes its temporary file, as an interrupting signal does.
// Each operation throws FileWriteError on failure, after which the writer is spent.
class SimFileWriter
{
public:
    // Starts the file (AtomicFileWriter) and writes the header.
    SimFileWriter(const std::string& path, int setting, int playCount);
    // Writes the same bytes to a stream (standard output) as they come; the stream's own state
    // tells whether they were written, and finish() flushes it.
    SimFileWriter(std::ostream& out, int setting, int playCount);

    // Appends records after those written before.
    void write(std::span<const PlayRecord> records);
    // Puts the file in place.
    void finish();

private:
    std::optional<AtomicFileWriter> file_;
    std::ostream* stream_ = nullptr;
};

// The memory check a read makes before it takes any memory, from the size of a regular file.
struct ReadMemoryCheck
{
    // Bytes the caller will take per record beside the record itself (a display's rows).
    std::uint64_t extraBytesPerRecord = 0;
    // The memory left; an empty function, or nothing returned, skips the check.
    std::function<std::optional<std::uint64_t>()> availableBytes = &availableMemoryBytes;
};

// Reads a whole file into a fresh history. A trailing partial record is dropped. Throws
// SimFileError for a file that cannot be shown or whose size tells more records than the memory
// left can hold (checked before reading); a file of unknown size (a pipe, a FIFO, a device) is
// held to the memory left when reading starts and refused as soon as it brings more records.
// Nothing of the caller's changes then.
SimFileContents readSimFile(const std::string& path, const ReadMemoryCheck& memory = {});

// The same into a spare the caller keeps, so a second read reuses its memory. The spare's old
// contents are lost either way; the caller swaps it in for its current history only on success.
void readSimFile(const std::string& path, SimFileContents& spare, const ReadMemoryCheck& memory = {});

// Reads a file's records block by block, for a caller that needs no whole history: the header is
// checked as readSimFile checks it, and a trailing partial record is dropped. A file is refused
// by the memory check as readSimFile refuses it, although the blocks take a few hundred KB
// whatever the file's size: a file too large to show whole is refused alike by every command.
// Throws SimFileError.
class SimFileReader
{
public:
    explicit SimFileReader(const std::string& path, const ReadMemoryCheck& memory = {});
    // Reads an open file (standard input) from where it stands, through a descriptor of its own;
    // name stands for it in messages.
    SimFileReader(int fd, const std::string& name, const ReadMemoryCheck& memory = {});
    ~SimFileReader();
    SimFileReader(const SimFileReader&) = delete;
    SimFileReader& operator=(const SimFileReader&) = delete;

    int setting() const { return setting_; }
    int playCount() const { return playCount_; }

    // The next records of the file, valid until the next call; empty at the end of the file.
    std::span<const PlayRecord> next();
    // After the last block: throws the error readSimFile gives for a file without a complete
    // record or whose last record counts no normal game.
    void checkShowable() const;

    // Reads every record into history, before the first next(), for a caller that needs them all
    // and cannot read the file twice: a file of unknown size (a pipe) is held to the memory left
    // as readSimFile holds it, refused with SimFileError as soon as it brings more records.
    void readAll(PlayHistory& history);

    // Whether the records can be read again: a regular file, not a pipe or a device.
    bool rewindable() const { return rewindable_; }
    // Starts again at the first record, in the same file even if its name now names another.
    // A reader split in two reads the whole file again.
    void rewind();

    // Splits the reading of a regular file of at least minimumRecords records, before the
    // first next(), so that two threads may each read and count half: this reader then ends at
    // the middle record, and the reader returned (null for a smaller file, a pipe or a device)
    // reads the same file from there to its end, on its own.
    std::unique_ptr<SimFileReader> splitLaterHalf(std::size_t minimumRecords);
    // After the last block of both halves: adds the later half's records to this reader's, for
    // checkShowable(), and returns true; or returns false when the file ended before the middle
    // (it shrank while read): no record follows this half's then, and the later half's are not
    // the file's.
    bool joinLaterHalf(const SimFileReader& later);

private:
    struct Buffer;
    SimFileReader(const SimFileReader& earlier, int fd, std::uint64_t firstRecord);
    // Takes the open file fd, checked up to its header: a regular file of size bytes, or not.
    void start(int fd, bool regular, std::uint64_t size);

    std::string path_;
    ReadMemoryCheck memory_;
    int fd_ = -1;
    int setting_ = 0;
    int playCount_ = 0;
    std::unique_ptr<Buffer> buffer_;
    bool rewindable_ = false;
    std::size_t records_ = 0;
    std::int32_t lastGames_ = 0;
    // The bytes left to read: all for a whole file, up to the middle for a split file's first half.
    std::uint64_t bytesLeft_ = UINT64_MAX;
    // Where a split file's later half reads next with pread(); -1 reads at the file's offset.
    std::int64_t readOffset_ = -1;
};
