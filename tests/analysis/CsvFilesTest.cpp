#include "analysis/CsvFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "analysis/AnalysisErrors.h"
#include "platform/AtomicFileWriter.h"
#include "record/PlayHistory.h"

namespace fs = std::filesystem;

namespace {

class CsvFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("dizaruvad-csv-test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    static std::string bytesOf(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const std::string& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

std::vector<RunRow> sampleRows()
{
    RunRow a{0, 4294967295u, 6, 2147483647, 9000000, 4500000, -2147483647, -2147483647, 123456, 9000000000};
    RunRow b{7, 4294967295u, 1, 2147483647, 0, 1, 42, 0, 3, 12};
    return {a, b};
}

TEST_F(CsvFilesTest, StatsCsvBytesAndRoundTrip)
{
    std::ostringstream out;
    writeStatsCsv(out, sampleRows());
    EXPECT_EQ(out.str(), "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet\n"
                         "0,4294967295,6,2147483647,9000000,4500000,-2147483647,-2147483647,123456,9000000000\n"
                         "7,4294967295,1,2147483647,0,1,42,0,3,12\n");

    writeStatsCsvFile(path("runs.csv"), sampleRows());
    EXPECT_EQ(bytesOf(path("runs.csv")), out.str());
    EXPECT_EQ(readStatsCsvFile(path("runs.csv")), sampleRows());
    // Line ends a spreadsheet puts back are read as well.
    put(path("crlf.csv"), "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet\r\n0,1,2,3,0,0,5,0,3,9\r\n");
    ASSERT_EQ(readStatsCsvFile(path("crlf.csv")).size(), 1u);
}

TEST_F(CsvFilesTest, MalformedStatsCsvIsRefusedWithItsLine)
{
    const std::string header = "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet\n";
    const std::string bad[] = {
        "",
        "game,games_since_bonus\n1,2\n",
        header + "0,1,2,3,0,0,5,0,3\n",            // 9 fields
        header + "0,1,2,3,0,0,5,0,3,9,1\n",        // 11 fields
        header + "0,1,2,3,0,0,x,0,3,9\n",          // not a number
        header + "0,1,2,3,0,0,5,0,3,\n",           // empty field
        header + "-1,1,2,3,0,0,5,0,3,9\n",         // negative run
        header + "0,4294967296,2,3,0,0,5,0,3,9\n", // seed out of range
        header + "0,1,2,2147483648,0,0,5,0,3,9\n", // games out of range
    };
    for (const std::string& bytes : bad) {
        put(path("bad.csv"), bytes);
        EXPECT_THROW(readStatsCsvFile(path("bad.csv")), AnalysisInputError) << bytes;
    }
    try {
        put(path("bad.csv"), header + "0,1,2,3,0,0,5,0,3,9\n0,1,2\n");
        readStatsCsvFile(path("bad.csv"));
        FAIL();
    } catch (const AnalysisInputError& error) {
        EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
    }
    EXPECT_THROW(readStatsCsvFile(path("missing.csv")), AnalysisFileError);
}

TEST_F(CsvFilesTest, HistoryCsvHasOneLinePerRecordInRecordOrder)
{
    PlayHistory history;
    history.append({1, -3, 1, 0, 7, 0, 0});
    history.append({2, 12, 2, 0, 5, 0, 0});
    history.append({2, 24, 2, 3, 5, 1, 0});
    std::ostringstream out;
    writeHistoryCsv(out, history);
    EXPECT_EQ(out.str(), "game,games_since_bonus,medals,total_games,bonus_result,normal_result,bonus_games,jac_games\n"
                         "1,1,-3,1,0,7,0,0\n"
                         "2,2,12,2,0,5,0,0\n"
                         "3,2,24,2,3,5,1,0\n");
    writeHistoryCsvFile(path("history.csv"), history);
    EXPECT_EQ(bytesOf(path("history.csv")), out.str());
}

TEST_F(CsvFilesTest, FailedWritesLeaveTheOldFileAndNoTemporary)
{
    put(path("keep.csv"), "old");
    try {
        writeStatsCsvFile(path("no-such-folder/runs.csv"), sampleRows());
        FAIL();
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.systemError(), ENOENT);
        EXPECT_EQ(error.path(), path("no-such-folder/runs.csv"));
    }

    // A folder in the way: nothing can be renamed over it.
    fs::create_directory(path("folder.csv"));
    EXPECT_THROW(writeStatsCsvFile(path("folder.csv"), sampleRows()), FileWriteError);
    EXPECT_THROW(writeHistoryCsvFile(path("folder.csv"), PlayHistory()), FileWriteError);
    EXPECT_EQ(bytesOf(path("keep.csv")), "old");
    EXPECT_EQ(entries(), 2u);

    // A full device is written in place, and its error reported.
    if (fs::exists("/dev/full")) {
        try {
            writeStatsCsvFile("/dev/full", sampleRows());
            FAIL();
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.systemError(), ENOSPC);
        }
    }
}

} // namespace
