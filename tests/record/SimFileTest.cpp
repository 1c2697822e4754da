/*
 * Exercises readSimFile and writeSimFile end to end, on disk and through pipes. Small helpers
 * build files byte by byte (littleEndian, operator+, put) in a fresh mkdtemp folder for each test.
 * The tests then check four things: the exact byte layout, round trips, which malformed inputs are
 * refused with which Kind, and whether a failed write leaves the target and the folder as they
 * were. kindOfReading and kindOfWriting also require every error to carry the path, and write
 * errors the system error text, in what(). PipeWriter feeds a forked child's output through a
 * /proc descriptor path, so reads of unknown length can be tested against the ReadMemoryCheck
 * limit.
 */
#include "record/SimFile.h"
#include "platform/SystemErrorText.h"
#include "tests/record/SampleRecords.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Kind = SimFileError::Kind;
using WriteKind = FileWriteError::Kind;

// Each value becomes four bytes, lowest first. The cast to uint32_t makes the right shift of a
// negative value well defined: -3 gives FD FF FF FF and 258 gives 02 01 00 00.
Bytes littleEndian(std::initializer_list<std::int32_t> values)
{
    Bytes bytes;
    for (const std::int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> shift));
    return bytes;
}

// The left operand is taken by value and extended, so operands chain without touching the
// originals: header + record + record.
Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

PlayHistory historyOf(std::initializer_list<PlayRecord> records)
{
    PlayHistory history;
    for (const PlayRecord& record : records)
        history.append(record);
    return history;
}

PlayHistory sampleHistory(std::int32_t records)
{
    PlayHistory history;
    for (std::int32_t i = 0; i < records; ++i)
        history.append(sampleRecord(i));
    return history;
}

// Sizes are asserted first, so std::equal never walks past the end of expected's records.
void expectSameRecords(const PlayHistory& actual, const PlayHistory& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(std::equal(actual.records().begin(), actual.records().end(), expected.records().begin()));
}

class SimFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "simfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string pathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::string put(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = pathOf(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static Bytes contentsOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> namesInFolder() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// A test fails if readSimFile returns normally, or if the error lacks the path in path() or in
// what(). In that case a value-initialised Kind is returned, which the caller's comparison will
// then also report.
Kind kindOfReading(const std::string& path)
{
    try {
        readSimFile(path);
    } catch (const SimFileError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        return error.kind();
    }
    ADD_FAILURE() << path << " was read without complaint";
    return {};
}

// Writes with setting 1 and play count 1, and also demands that what() contains the text for
// systemError(), so every write failure names its OS cause.
WriteKind kindOfWriting(const std::string& path, const PlayHistory& history)
{
    try {
        writeSimFile(path, 1, 1, history);
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(systemErrorText(error.systemError())), std::string::npos)
            << error.what();
        return error.kind();
    }
    ADD_FAILURE() << path << " was written without complaint";
    return {};
}

// The first field 0x0D0C0B0A has four distinct bytes, so the expected 0A 0B 0C 0D proves the order
// within one int32. The play count 258 shows the carry into the second byte.
TEST_F(SimFileTest, WritesHeaderThenRecordsAsLittleEndianInt32s)
{
    const PlayHistory history = historyOf({
        {0x0D0C0B0A, -3, 1, 2, 3, 4, 5},
        {6, 7, 258, 8, 9, 10, 11},
    });
    const std::string path = pathOf("two.sim");
    writeSimFile(path, 4, 258, history);

    const Bytes expected = {
        0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, // format, setting, play count
        0x0A, 0x0B, 0x0C, 0x0D, 0xFD, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, // first record
        0x06, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x08, 0x00,
        0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, // second record
    };
    EXPECT_EQ(contentsOf(path), expected);
}

TEST_F(SimFileTest, ReadingBackGivesTheWrittenHeaderAndRecords)
{
    const PlayHistory history = sampleHistory(5000);
    const std::string path = pathOf("run.sim");
    writeSimFile(path, 9, -17, history); // values out of the usual ranges load as they are

    const SimFileContents contents = readSimFile(path);
    EXPECT_EQ(contents.setting, 9);
    EXPECT_EQ(contents.playCount, -17);
    expectSameRecords(contents.history, history);
}

// The 20000 bytes already there are longer than the 12 + 300 * 28 = 8412 bytes that replace them,
// so any leftover tail would change the size.
TEST_F(SimFileTest, WritingTwiceReplacesTheFileWithTheSameBytes)
{
    const PlayHistory history = sampleHistory(300);
    const std::string path = put("run.sim", Bytes(20000, 0x55)); // longer than what replaces it

    writeSimFile(path, 2, 150, history);
    const Bytes first = contentsOf(path);
    writeSimFile(path, 2, 150, history);

    EXPECT_EQ(first.size(), kSimHeaderBytes + 300 * kSimRecordBytes);
    EXPECT_EQ(contentsOf(path), first);
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"run.sim"});
}

// With umask 027, a file created with mode 0666 ends up 0640. The umask is put back before the
// assertions, so a failing stat cannot leave it changed for later tests.
TEST_F(SimFileTest, NewFileGetsThePermissionsTheUmaskAllows)
{
    const mode_t previous = ::umask(027);
    writeSimFile(pathOf("run.sim"), 1, 1, sampleHistory(1));
    ::umask(previous);

    struct stat info;
    ASSERT_EQ(::stat(pathOf("run.sim").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SimFileTest, WritesThroughASymbolicLink)
{
    const std::string real = put("real.sim", Bytes{1, 2, 3});
    fs::create_symlink(real, pathOf("link.sim"));

    writeSimFile(pathOf("link.sim"), 3, 1, sampleHistory(2));

    EXPECT_TRUE(fs::is_symlink(pathOf("link.sim")));
    EXPECT_EQ(contentsOf(real).size(), kSimHeaderBytes + 2 * kSimRecordBytes);
}

// Each case is written under its own name in the folder, and the kind expected for it comes from
// the first check that the bytes fail.
TEST_F(SimFileTest, RefusesFilesThatCannotBeShown)
{
    const Bytes header = littleEndian({3, 1, 100});
    const Bytes record = littleEndian({1, 2, 3, 4, 5, 6, 7});
    const struct Case
    {
        const char* name;
        Bytes bytes;
        Kind kind;
    } cases[] = {
        {"empty", {}, Kind::NotDizaruvadFile},
        {"three bytes", {3, 0, 0}, Kind::NotDizaruvadFile},
        {"format 4", littleEndian({4, 1, 100}) + record, Kind::NotDizaruvadFile},
        {"format 3 big-endian", Bytes{0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 100} + record, Kind::NotDizaruvadFile},
        {"text", Bytes{'3', '\n', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'} + record, Kind::NotDizaruvadFile},
        {"format only", littleEndian({3}), Kind::HeaderCutShort},
        {"header less one byte", Bytes(header.begin(), header.end() - 1), Kind::HeaderCutShort},
        {"header only", header, Kind::NoCompleteRecord},
        {"header and 27 bytes", header + Bytes(record.begin(), record.end() - 1), Kind::NoCompleteRecord},
        {"last game 0", header + record + littleEndian({0, 0, 0, 0, 0, 0, 0}), Kind::LastGameBelowOne},
        {"last game negative", header + littleEndian({1, 2, -1, 4, 5, 6, 7}), Kind::LastGameBelowOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kindOfReading(put(c.name, c.bytes)), c.kind);
    }
}

// Each count of extra bytes (1, 10, 27) is less than one 28-byte record, so the read must yield
// exactly the two complete records.
TEST_F(SimFileTest, DropsATrailingPartialRecord)
{
    const Bytes complete =
        littleEndian({3, 5, 2}) + littleEndian({1, 0, 1, 0, 0, 0, 0}) + littleEndian({2, -3, 2, 0, 1, 0, 0});
    for (const std::size_t extra : {1, 10, 27}) {
        SCOPED_TRACE(extra);
        const SimFileContents contents = readSimFile(put("partial.sim", complete + Bytes(extra, 0x7F)));
        expectSameRecords(contents.history, historyOf({{1, 0, 1, 0, 0, 0, 0}, {2, -3, 2, 0, 1, 0, 0}}));
    }
}

// Opening a FIFO blocks until the other end is opened too. The writer therefore runs on its own
// thread while readSimFile opens the read end on this one.
TEST_F(SimFileTest, ReadsAPipeOfUnknownLength)
{
    // More records than one read block holds, so the history has to grow while reading.
    const PlayHistory history = sampleHistory(150000);
    writeSimFile(pathOf("run.sim"), 6, 75000, history);
    const Bytes bytes = contentsOf(pathOf("run.sim")) + Bytes(5, 0);
    const std::string fifo = pathOf("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::thread writer([&] {
        std::ofstream(fifo, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
    SimFileContents contents;
    EXPECT_NO_THROW(contents = readSimFile(fifo));
    // Joined only after the read, since the writer's ofstream stays blocked until readSimFile has
    // opened the FIFO and drained it.
    writer.join();

    EXPECT_EQ(contents.setting, 6);
    EXPECT_EQ(contents.playCount, 75000);
    expectSameRecords(contents.history, history);
}

// Reads what a child process writes into a pipe: bytes, then, when endless, records without end.
// The child is ended once the reading is over.
class PipeWriter
{
public:
    // The child writes bytes, then, if endless, blocks of 4096 zero records (kSimRecordBytes << 12
    // bytes) until it fails or is killed. The parent keeps only the read end.
    PipeWriter(const Bytes& bytes, bool endless)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe");
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ends[0]);
            std::signal(SIGPIPE, SIG_DFL); // the reader closing the pipe ends the writer
            const auto writeAll = [&](const unsigned char* data, std::size_t size) {
                while (size > 0) {
                    const ssize_t written = ::write(ends[1], data, size);
                    // Any failed or empty write, such as the reader having gone, ends the child
                    // with status 1 and no cleanup.
                    if (written <= 0)
                        ::_exit(1);
                    data += written;
                    size -= static_cast<std::size_t>(written);
                }
            };
            writeAll(bytes.data(), bytes.size());
            const Bytes zeros(kSimRecordBytes << 12, 0);
            while (endless)
                writeAll(zeros.data(), zeros.size());
            ::_exit(0);
        }
        ::close(ends[1]);
        readEnd_ = ends[0];
    }
    // The read end is closed first so that a blocked child can no longer fill the pipe. SIGKILL
    // and waitpid then end and reap the child, whether endless or finished.
    ~PipeWriter()
    {
        ::close(readEnd_);
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

    // The read end is reached by name through /proc, so readers that open a path see this
    // process's pipe.
    std::string path() const { return "/proc/self/fd/" + std::to_string(readEnd_); }

private:
    pid_t child_ = -1;
    int readEnd_ = -1;
};

// availableBytes always reports room for exactly 150000 records. With 100 extra bytes per record
// that is 150000 * (28 + 100) = 19200000 bytes. One record more, or an endless stream, must be
// refused whichever of the three ways reads it.
TEST_F(SimFileTest, PipeIsHeldToTheMemoryLeft)
{
    // Room for exactly kRecords records, more than one read block holds.
    constexpr std::int32_t kRecords = 150000;
    struct Case
    {
        const char* name;
        std::int32_t records;
        std::uint64_t extraBytesPerRecord;
        bool endless;
        bool refused;
    };
    const Case cases[] = {
        {"as many records as fit", kRecords, 0, false, false},
        {"one record more", kRecords + 1, 0, false, true},
        {"as many with the caller's share", kRecords, 100, false, false},
        {"one more with the caller's share", kRecords + 1, 100, false, true},
        {"without end", kRecords, 0, true, true},
    };
    // Every way of reading a whole pipe: readSimFile, and a reader's readAll by name and from an
    // open descriptor (standard input).
    const std::function<PlayHistory(const std::string&, const ReadMemoryCheck&)> reads[] = {
        [](const std::string& path, const ReadMemoryCheck& memory) { return readSimFile(path, memory).history; },
        [](const std::string& path, const ReadMemoryCheck& memory) {
            SimFileReader reader(path, memory);
            PlayHistory history;
            reader.readAll(history);
            reader.checkShowable();
            return history;
        },
        [](const std::string& path, const ReadMemoryCheck& memory) {
            // The descriptor is closed right after the reader is built, so this way passes only if
            // reading no longer needs fd.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            SimFileReader reader(fd, "standard input", memory);
            ::close(fd);
            PlayHistory history;
            reader.readAll(history);
            reader.checkShowable();
            return history;
        },
    };
    for (const Case& c : cases)
        for (std::size_t way = 0; way < std::size(reads); ++way) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(way));
            const PlayHistory history = sampleHistory(c.records);
            writeSimFile(pathOf("run.sim"), 3, 1000, history);
            // The five zero bytes form a trailing partial record, which the reader must drop
            // rather than count against the memory limit.
            PipeWriter writer(contentsOf(pathOf("run.sim")) + Bytes(5, 0), c.endless);
            ReadMemoryCheck memory;
            memory.extraBytesPerRecord = c.extraBytesPerRecord;
            memory.availableBytes = [&c] {
                return std::uint64_t{kRecords} * (kSimRecordBytes + c.extraBytesPerRecord);
            };
            try {
                const PlayHistory read = reads[way](writer.path(), memory);
                EXPECT_FALSE(c.refused);
                expectSameRecords(read, history);
            } catch (const SimFileError& error) {
                EXPECT_TRUE(c.refused) << error.what();
                EXPECT_EQ(error.kind(), Kind::NotEnoughMemory);
                const std::string message = error.what();
                // The refusal must be a single line and name the record limit it was held to.
                EXPECT_EQ(message.find('\n'), std::string::npos) << message;
                EXPECT_NE(message.find("holds more than 150000 play records"), std::string::npos) << message;
            }
        }
}

// The long read leaves 2000 records in the spare. The short read must replace the header values
// and shrink the history to exactly two records.
TEST_F(SimFileTest, ReadingIntoASpareLeavesNothingOfItsFormerContents)
{
    writeSimFile(pathOf("long.sim"), 1, 1, sampleHistory(2000));
    const PlayHistory shortHistory = historyOf({{4, 5, 6, 7, 0, 0, 0}, {1, 1, 7, 1, 1, 1, 1}});
    writeSimFile(pathOf("short.sim"), 2, 7, shortHistory);

    SimFileContents spare;
    readSimFile(pathOf("long.sim"), spare);
    readSimFile(pathOf("short.sim"), spare);

    EXPECT_EQ(spare.setting, 2);
    EXPECT_EQ(spare.playCount, 7);
    expectSameRecords(spare.history, shortHistory);
}

// A missing file and a folder are both refused at opening, before any header is read.
TEST_F(SimFileTest, ReportsFilesThatCannotBeOpened)
{
    EXPECT_EQ(kindOfReading(pathOf("missing.sim")), Kind::CannotOpen);
    EXPECT_EQ(kindOfReading(folder_.string()), Kind::CannotOpen);
}

// A read error after a successful open must be reported as ReadFailed, apart from CannotOpen.
TEST_F(SimFileTest, ReportsReadErrors)
{
    // Reading a process's own memory at address 0 fails with EIO.
    EXPECT_EQ(kindOfReading("/proc/self/mem"), Kind::ReadFailed);
}

// Neither the missing folder nor the plain file as parent may gain anything: the folder must hold
// only plain afterwards.
TEST_F(SimFileTest, CannotCreateInAMissingFolderOrUnderAFile)
{
    put("plain", Bytes{1});
    for (const char* name : {"missing/run.sim", "plain/run.sim"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kindOfWriting(pathOf(name), sampleHistory(3)), WriteKind::CannotCreate);
    }
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"plain"});
}

// The old file is 40 bytes, under the 1000-byte limit used here. The new one needs 12 + 100 * 28 =
// 2812 bytes, so writing it goes past the limit. SIGXFSZ is ignored so that the write fails with
// an error rather than ending the test process.
TEST_F(SimFileTest, FailedWriteLeavesTheExistingFileAndNoTemporaryFile)
{
    const Bytes old = littleEndian({3, 1, 1, 1, 0, 1, 0, 0, 0, 0});
    const std::string path = put("run.sim", old);

    // A file size limit makes a write fail partway, as a full disk would.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const WriteKind kind = kindOfWriting(path, sampleHistory(100));
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(kind, WriteKind::WriteFailed);
    EXPECT_EQ(contentsOf(path), old);
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"run.sim"});
}

// A non-empty folder at the target cannot be replaced by a file. The error must be CannotReplace,
// the folder and its contents must survive, and the written temporary file must be gone.
TEST_F(SimFileTest, FailedReplaceLeavesTheTargetAndNoTemporaryFile)
{
    fs::create_directory(pathOf("taken.sim"));
    put("taken.sim/inside", Bytes{1});

    EXPECT_EQ(kindOfWriting(pathOf("taken.sim"), sampleHistory(3)), WriteKind::CannotReplace);
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"taken.sim"});
    EXPECT_TRUE(fs::exists(pathOf("taken.sim/inside")));
}

// Making a device node needs privilege, so the test is skipped without it. The node must still be
// a character device afterwards: a device is written in place and never replaced by a regular
// file.
TEST_F(SimFileTest, DeviceIsWrittenInPlaceAndAFullOneReported)
{
    // A node of its own for the "full" device (1, 7), so a fault here cannot replace the system's.
    const std::string full = pathOf("full");
    if (::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);

    EXPECT_EQ(kindOfWriting(full, sampleHistory(3)), WriteKind::WriteFailed);
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"full"});
}

} // namespace
