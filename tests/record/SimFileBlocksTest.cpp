// Writing and reading .sim files block by block: the same bytes and records as the whole-history
// writer and reader, the same refusals, and nothing left behind by an unfinished write.
#include "record/SimFile.h"
#include "tests/common/ScratchFolder.h"
#include "tests/record/SampleRecords.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Kind = SimFileError::Kind;

// Records 0 to count - 1 of sampleRecord, in order. A count of 0 gives an empty vector.
std::vector<PlayRecord> sampleRecords(std::int32_t count)
{
    std::vector<PlayRecord> records;
    for (std::int32_t i = 0; i < count; ++i)
        records.push_back(sampleRecord(i));
    return records;
}

// Appends the records one by one into a PlayHistory for the whole-history writeSimFile.
PlayHistory historyOf(const std::vector<PlayRecord>& records)
{
    PlayHistory history;
    for (const PlayRecord& record : records)
        history.append(record);
    return history;
}

// Each test gets its own ScratchFolder named "sim-blocks". names() lets a test prove that no stray
// or temporary file remains there.
class SimFileBlocksTest : public ::testing::Test
{
protected:
    std::string pathOf(const std::string& name) const { return scratch.pathOf(name); }

    // Sorted, so tests can compare against a fixed list whatever order the directory lists its
    // entries in.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(scratch.path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    ScratchFolder scratch{"sim-blocks"};
};

// With 1000 records, blocks of 7 give 142 full blocks and a last one of 6 (7 * 142 = 994). Size 1
// gives a block for every record, and size 1000 gives a single block.
TEST_F(SimFileBlocksTest, BlocksWriteTheSameBytesAsTheWholeHistory)
{
    const std::vector<PlayRecord> records = sampleRecords(1000);
    writeSimFile(pathOf("whole.sim"), 4, 777, historyOf(records));
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        {
            // The writer lives in its own scope, so it is destroyed after finish() and before
            // bytesOf reads the file. Each block size also replaces the previous blocks.sim.
            SimFileWriter writer(pathOf("blocks.sim"), 4, 777);
            writer.write({}); // an empty block changes nothing
            for (std::size_t first = 0; first < records.size(); first += blockSize)
                writer.write(std::span(records).subspan(first, std::min(blockSize, records.size() - first)));
            writer.finish();
        }
        EXPECT_EQ(bytesOf(pathOf("blocks.sim")), bytesOf(pathOf("whole.sim"))) << "blocks of " << blockSize;
    }
    // Only the two targets remain, so no writer left a temporary file after finish().
    EXPECT_EQ(names(), (std::vector<std::string>{"blocks.sim", "whole.sim"}));
}

TEST_F(SimFileBlocksTest, UnfinishedWriterLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    writeSimFile(pathOf("run.sim"), 1, 1, historyOf(sampleRecords(3)));
    const std::string before = bytesOf(pathOf("run.sim"));
    {
        // A different setting, play count and record count from the file already there, so any
        // partial replacement would change its bytes.
        SimFileWriter writer(pathOf("run.sim"), 2, 50);
        writer.write(sampleRecords(50));
        // destroyed without finish(), as when a block throws
    }
    EXPECT_EQ(bytesOf(pathOf("run.sim")), before);
    EXPECT_EQ(names(), std::vector<std::string>{"run.sim"});
}

// The constructor must throw for the missing folder before write() is ever called; reaching FAIL
// means it did not.
TEST_F(SimFileBlocksTest, WriterRefusesAMissingFolderBeforeAnyRecord)
{
    try {
        SimFileWriter writer(pathOf("missing/run.sim"), 1, 1);
        FAIL() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.kind(), FileWriteError::Kind::CannotCreate);
        EXPECT_EQ(error.systemError(), ENOENT);
    }
}

// The file holds 20 * 8192 records. The reader is destroyed after 0, 1 and 2 blocks with most of
// the file unread, and the test passes if nothing throws or fails on the way.
TEST_F(SimFileBlocksTest, ReaderStoppedEarlyEndsCleanly)
{
    writeSimFile(pathOf("run.sim"), 1, 1, historyOf(sampleRecords(20 * 8192)));
    for (int blocks = 0; blocks < 3; ++blocks) {
        SimFileReader reader(pathOf("run.sim"));
        for (int i = 0; i < blocks; ++i)
            EXPECT_FALSE(reader.next().empty());
    } // closed with blocks left unread
}

// /dev/null is a character device. After finish() it must still be one, rather than a regular file
// put in its place.
TEST_F(SimFileBlocksTest, WriterWritesADeviceInPlace)
{
    SimFileWriter writer("/dev/null", 1, 1);
    writer.write(sampleRecords(10));
    writer.finish();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SimFileBlocksTest, ReaderGivesTheRecordsOfReadSimFile)
{
    // Sizes around the reader's blocks, and many blocks.
    for (const std::int32_t count : {1, 4095, 4096, 4097, 4 * 4096 + 5, 40 * 4096 + 3}) {
        const std::vector<PlayRecord> records = sampleRecords(count);
        writeSimFile(pathOf("run.sim"), 5, 321, historyOf(records));
        // A trailing partial record is dropped by both.
        {
            // The temporary ofstream appends the 7 bytes "partial", fewer than one record, and is
            // closed at the end of the statement before the reader opens the file.
            std::ofstream(pathOf("run.sim"), std::ios::binary | std::ios::app) << "partial";
        }
        SimFileReader reader(pathOf("run.sim"));
        EXPECT_EQ(reader.setting(), 5);
        EXPECT_EQ(reader.playCount(), 321);
        std::vector<PlayRecord> read;
        // An empty span marks the end, so the loop stops at the first empty block.
        for (std::span<const PlayRecord> block; !(block = reader.next()).empty();)
            read.insert(read.end(), block.begin(), block.end());
        EXPECT_TRUE(reader.next().empty()); // and stays at the end
        // Every sampleRecord has third field i / 2 + 1, which is at least 1, so the last-game
        // check passes.
        EXPECT_NO_THROW(reader.checkShowable());
        EXPECT_EQ(read, records) << "file of " << count << " records";
    }
}

TEST_F(SimFileBlocksTest, ReaderRewoundAnywhereStartsAgain)
{
    const std::vector<PlayRecord> records = sampleRecords(30 * 4096 + 11);
    writeSimFile(pathOf("run.sim"), 2, 9, historyOf(records));
    SimFileReader reader(pathOf("run.sim"));
    // 1000 blocks is more than the file holds, so the skipping loop stops early at the first empty
    // block and rewind then runs from the end.
    for (const int blocks : {0, 1, 3, 25, 1000}) {
        for (int i = 0; i < blocks && !reader.next().empty(); ++i) {}
        reader.rewind();
        std::vector<PlayRecord> read;
        for (std::span<const PlayRecord> block; !(block = reader.next()).empty();)
            read.insert(read.end(), block.begin(), block.end());
        EXPECT_EQ(read, records) << "rewound after " << blocks << " blocks";
        // Rewound again, so each round's skipping starts from the first block.
        reader.rewind();
    }
}

TEST_F(SimFileBlocksTest, ReaderRefusesWhatReadSimFileRefuses)
{
    // Returns both the Kind and the what() text, or nullopt if nothing was thrown. Equal optionals
    // therefore need both paths to fail with the same kind and the same message.
    const auto kindOf = [](auto&& action) {
        try {
            action();
        } catch (const SimFileError& error) {
            return std::optional(std::pair(error.kind(), std::string(error.what())));
        }
        return std::optional<std::pair<Kind, std::string>>();
    };
    // Does what readSimFile does, with the reader: read every block, then check the last record.
    const auto readAll = [](const std::string& path) {
        SimFileReader reader(path);
        while (!reader.next().empty()) {}
        reader.checkShowable();
    };
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.sim", ""},
        {"short.sim", std::string("\x03\x00", 2)},
        {"format.sim", std::string("\x04\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 12)},
        {"header.sim", std::string("\x03\x00\x00\x00\x01\x00", 6)},
        {"norecord.sim", std::string("\x03\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 12) + "cut"},
    };
    for (const auto& [name, bytes] : files)
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
    // Its only record has third field 0, so it is refused by the last-game check rather than by
    // the format checks.
    writeSimFile(pathOf("nogame.sim"), 1, 1, historyOf({PlayRecord{0, 0, 0, 0, 0, 1, 1}}));
    for (const std::string name :
         {"empty.sim", "short.sim", "format.sim", "header.sim", "norecord.sim", "nogame.sim", "missing.sim"}) {
        // missing.sim is never created. It, and each file above, must first be refused by
        // readSimFile to give the expected result.
        const auto expected = kindOf([&] { readSimFile(pathOf(name)); });
        ASSERT_TRUE(expected) << name;
        EXPECT_EQ(kindOf([&] { readAll(pathOf(name)); }), expected) << name;
    }
}

} // namespace
