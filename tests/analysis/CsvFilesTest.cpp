/*
 * Tests the stats CSV and history CSV files: the exact bytes written, the round trip back to rows,
 * the line forms accepted on reading, the rows and lines refused with their file and line, and
 * what a failed write leaves behind. A fixture gives each test a fresh temporary folder and
 * removes it afterwards. Its helpers read and write raw bytes and count the folder's entries, so a
 * test can see files that a writer should not have left.
 */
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

// The folder is named by process id. Other processes running these tests at once each get their
// own folder.
class CsvFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("dizaruvad-csv-test-" + std::to_string(::getpid()));
        // Removing first empties a folder that an earlier process with the same id left behind, so
        // entries() counts only this test's files.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    static std::string bytesOf(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // A default-constructed istreambuf_iterator is the end. A file that cannot be opened reads
        // as an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const std::string& file, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the next read.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::size_t entries() const
    {
        // Counts only the top level of the folder, not the contents of subfolders.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

std::vector<RunRow> sampleRows()
{
    // The values sit at the edges of their columns: a seed of 2^32−1 and a game count of
    // INT32_MAX. Balance, lowest and bet go past 32 bits, so the round trip covers 64-bit fields.
    RunRow a{0,           4294967295u, 6,      2147483647, 9000000,         4500000,
             -2147483647, -5000000000, 123456, 9000000000, kJobSettingDrawn};
    RunRow b{7, 4294967295u, 1, 2147483647, 0, 1, 1500000000000, -3, 3, 12, kJobSettingDrawn};
    return {a, b};
}

TEST_F(CsvFilesTest, StatsCsvBytesAndRoundTrip)
{
    std::ostringstream out;
    writeStatsCsv(out, sampleRows());
    // A drawn job setting is written as "?". Every line, the header included, ends in LF alone.
    EXPECT_EQ(out.str(), "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet,job_setting\n"
                         "0,4294967295,6,2147483647,9000000,4500000,-2147483647,-5000000000,123456,9000000000,?\n"
                         "7,4294967295,1,2147483647,0,1,1500000000000,-3,3,12,?\n");

    // The file writer must give the same bytes as the stream writer.
    writeStatsCsvFile(path("runs.csv"), sampleRows());
    EXPECT_EQ(bytesOf(path("runs.csv")), out.str());
    EXPECT_EQ(readStatsCsvFile(path("runs.csv")), sampleRows());
    // Line ends a spreadsheet puts back are read as well.
    put(path("crlf.csv"), std::string(kStatsCsvHeader) + "\r\n0,1,2,3,0,0,-9,-9,3,9,2\r\n");
    ASSERT_EQ(readStatsCsvFile(path("crlf.csv")).size(), 1u);
    // So is a byte order mark, and a file written before job_setting, whose job setting is unknown.
    put(path("bom.csv"), "\xEF\xBB\xBF" + std::string(kStatsCsvHeader) + "\n0,1,2,3,0,0,-9,-9,3,9,2\n");
    ASSERT_EQ(readStatsCsvFile(path("bom.csv")).size(), 1u);
    // The last field, 2, is read as the job setting.
    EXPECT_EQ(readStatsCsvFile(path("bom.csv"))[0].jobSetting, 2);
    put(path("old.csv"), "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet\n0,1,2,3,0,0,-9,-9,3,9\n");
    ASSERT_EQ(readStatsCsvFile(path("old.csv")).size(), 1u);
    EXPECT_EQ(readStatsCsvFile(path("old.csv"))[0].jobSetting, kJobSettingUnknown);
}

// Rows no run of their game count can give: each refused with its file and line, whatever the
// number's size, and the limits themselves taken.
TEST_F(CsvFilesTest, RowsOutOfReachOfTheirGamesAreRefused)
{
    const std::string header = std::string(kStatsCsvHeader) + "\n";
    const std::string first = "0,1,6,100,1,1,50,-30,60,300,6\n";
    const struct
    {
        const char* row;
        const char* why; // empty: accepted
    } cases[] = {
        {"9000000000000000000,1,6,100,1,1,50,-30,60,300,6", "past the last"},
        {"16777216,1,6,100,1,1,50,-30,60,300,6", "past the last"},
        {"16777215,1,6,100,1,1,50,-30,60,300,6", ""},
        {"1,1,0,100,1,1,50,-30,60,300,6", "setting must be 1 to 6"},
        {"1,1,7,100,1,1,50,-30,60,300,6", "setting must be 1 to 6"},
        {"1,1,5,100,1,1,50,-30,60,300,6", "in a job of setting 6"},
        {"1,1,6,100,60,41,50,-30,60,300,6", "big and reg"},
        {"1,1,6,100,-1,1,50,-30,60,300,6", "big and reg"},
        {"1,1,6,100,60,40,50,-30,60,300,6", ""},
        {"1,1,6,100,1,1,50,-30,0,300,6", "longest_gap"},
        {"1,1,6,100,1,1,50,-30,101,300,6", "longest_gap"},
        {"1,1,6,100,1,1,50,-30,60,9223372036854775807,6", "bet 9223372036854775807 is out of reach"},
        {"1,1,6,100,1,1,50,-30,60,9301,6", "bet 9301"},
        {"1,1,6,100,1,1,50,-30,60,9300,6", ""},
        {"1,1,6,100,1,1,50,-30,60,2,6", "bet 2"},
        {"1,1,6,100,1,1,50,-2,60,300,6", "lowest -2"},
        {"1,1,6,100,1,1,50,-9301,60,300,6", "lowest -9301"},
        {"1,1,6,100,1,1,50,-9300,60,300,6", ""},
        {"1,1,6,100,1,1,70801,-30,60,300,6", "balance 70801"},
        {"1,1,6,100,1,1,70800,-30,60,300,6", ""},
        {"1,1,6,100,1,1,-301,-30,60,300,6", "balance -301"},
        {"1,1,6,100,1,1,-300,-300,60,300,6", ""},
        {"1,1,6,100,1,1,9223372036854775807,-30,60,300,6", "balance 9223372036854775807"},
        {"1,1,6,100,1,1,50,-30,60,300,7", "job_setting must be 1 to 6 or ?"},
        {"1,1,6,100,1,1,50,-30,60,300,x", "job_setting must be 1 to 6 or ?"},
        {"1,1,6,100,1,1,50,-30,60,300,?", "another job"},
        {"1,2,6,100,1,1,50,-30,60,300,6", "another job"},
        {"1,1,6,99,1,1,50,-30,60,297,6", "another job"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh file holding the header, the first row and the case row.
        put(path("rows.csv"), header + first + c.row + "\n");
        const std::string why = c.why;
        try {
            const std::vector<RunRow> rows = readStatsCsvFile(path("rows.csv"));
            EXPECT_TRUE(why.empty()) << c.row << " was accepted";
        } catch (const AnalysisInputError& error) {
            const std::string message = error.what();
            EXPECT_FALSE(why.empty()) << c.row << ": " << message;
            EXPECT_NE(message.find("rows.csv' line 3: "), std::string::npos) << message;
            EXPECT_NE(message.find(why), std::string::npos) << c.row << ": " << message;
        }
    }
    // The first row is checked as well; a game count of 0 has no runs at all.
    put(path("rows.csv"), header + "0,1,6,0,0,0,0,-3,1,3,6\n");
    // With no row before it, the job is fixed by this row itself, yet 0 games is still refused.
    EXPECT_THROW(readStatsCsvFile(path("rows.csv")), AnalysisInputError);
}

// A file that is no stats CSV is refused at its first over-long line, without reading it whole.
TEST_F(CsvFilesTest, OverlongLinesAreRefusedWithTheirLine)
{
    const std::string header = std::string(kStatsCsvHeader) + "\n";
    const struct
    {
        std::string bytes;
        const char* where;
    } cases[] = {
        {std::string(10 << 20, 'x'), "line 1: longer than 4096 bytes"},
        {header + std::string(4096, '1') + "\n", "line 2: longer than 4096 bytes"},
        {header + "0,1,2,3,0,0,-9,-9,3,9,2\n" + std::string(5000, ',') + "\n", "line 3: longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        put(path("long.csv"), c.bytes);
        try {
            readStatsCsvFile(path("long.csv"));
            ADD_FAILURE() << c.where;
        } catch (const AnalysisInputError& error) {
            EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
        }
    }
    // The longest line taken: 4095 bytes and its LF (a blank row of spaces is no row, so this one
    // is refused for its fields, not its length).
    put(path("long.csv"), header + std::string(4095, ' ') + "\n");
    try {
        readStatsCsvFile(path("long.csv"));
        ADD_FAILURE();
    } catch (const AnalysisInputError& error) {
        EXPECT_NE(std::string(error.what()).find("line 2: a row needs 11 fields"), std::string::npos) << error.what();
    }
}

TEST_F(CsvFilesTest, MalformedStatsCsvIsRefusedWithItsLine)
{
    // This is the older 10-field header. Here an 11-field row is refused, though under the current
    // header 11 fields are right.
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
        put(path("bad.csv"), header + "0,1,2,3,0,0,-9,-9,3,9\n0,1,2\n");
        readStatsCsvFile(path("bad.csv"));
        FAIL();
    } catch (const AnalysisInputError& error) {
        EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
    }
    // A file that cannot be opened is a file error, not an input error.
    EXPECT_THROW(readStatsCsvFile(path("missing.csv")), AnalysisFileError);
}

TEST_F(CsvFilesTest, HistoryCsvHasOneLinePerRecordInRecordOrder)
{
    PlayHistory history;
    // The first column of the output counts records from 1. The record's own seven fields follow
    // it, so the third record, whose first field is 2, is written as game 3.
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
    // This file must survive every failed write below unchanged.
    put(path("keep.csv"), "old");
    try {
        writeStatsCsvFile(path("no-such-folder/runs.csv"), sampleRows());
        FAIL();
    } catch (const FileWriteError& error) {
        // The error carries the system's errno and the path as it was requested.
        EXPECT_EQ(error.systemError(), ENOENT);
        EXPECT_EQ(error.path(), path("no-such-folder/runs.csv"));
    }

    // A folder in the way: nothing can be renamed over it.
    fs::create_directory(path("folder.csv"));
    EXPECT_THROW(writeStatsCsvFile(path("folder.csv"), sampleRows()), FileWriteError);
    EXPECT_THROW(writeHistoryCsvFile(path("folder.csv"), PlayHistory()), FileWriteError);
    EXPECT_EQ(bytesOf(path("keep.csv")), "old");
    // Only keep.csv and folder.csv remain, so no failed write left a temporary file.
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
