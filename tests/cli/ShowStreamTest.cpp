// `run` writes and `show` reads block by block (twice with --games): the memory of a run stays
// the same at any size, and the text of show is what the report of the whole history gives, from
// a regular file and from a pipe alike.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "cli/CliCommands.h"
#include "cli/FileTally.h"
#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimFile.h"
#include "record/SimulationRun.h"
#include "report/GameRows.h"
#include "report/NumberText.h"
#include "report/RunReport.h"

namespace fs = std::filesystem;

namespace {

// The text of show, made from the full report of the whole history.
std::string expectedShow(const PlayHistory& history, bool games)
{
    // The report lives only here: it may read the caller's history without owning it.
    const RunReport report(std::shared_ptr<const PlayHistory>(std::shared_ptr<const PlayHistory>(), &history));
    std::string text = report.summaryText() + "\n\n";
    for (const auto& row : report.smallWinRows())
        text += row.caption + '\t' + row.count + '\t' + row.rate + '\t' + row.inverseRate + '\n';
    text += '\n';
    for (const auto& row : report.bonusRows()) {
        const auto columns = bonusRowTexts(row);
        text += columns[0] + '\t' + columns[1] + '\t' + columns[2] + '\t' + columns[3] + '\n';
    }
    if (games) {
        text += '\n';
        for (const auto& row : report.gameRows()) {
            const auto columns = gameRowTexts(row);
            text += columns[0] + '\t' + columns[1] + '\t' + columns[2] + '\t' + columns[3] + '\n';
        }
    }
    return text;
}

class ShowStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("dizaruvad-show-test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        Slot slot;
        SeedRandom(31);
        runSimulation(slot, history, 997, SettingChoice::chosen(6));   // the run below may start in a bonus
        runSimulation(slot, history, 60000, SettingChoice::chosen(6)); // several read-ahead blocks
        writeSimFile(simPath(), slot.GetSetting(), slot.totalGames, history);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string simPath() const { return (folder / "run.sim").string(); }

    fs::path folder;
    PlayHistory history;
};

TEST_F(ShowStreamTest, RegularFileShowsTheWholeReport)
{
    for (const bool games : {false, true}) {
        std::ostringstream out, err;
        std::vector<std::string> arguments = {"show", simPath()};
        if (games)
            arguments.push_back("--games");
        ASSERT_EQ(runCli(arguments, out, err), kCliOk) << err.str();
        EXPECT_EQ(out.str(), expectedShow(history, games)) << "games " << games;
    }
}

TEST_F(ShowStreamTest, PipeShowsTheWholeReportWithGamesToo)
{
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ifstream file(simPath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    for (const bool games : {false, true}) {
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
        std::ostringstream out, err;
        std::vector<std::string> arguments = {"show", fifo};
        if (games)
            arguments.push_back("--games");
        const int result = runCli(arguments, out, err);
        writer.join();
        ASSERT_EQ(result, kCliOk) << err.str();
        EXPECT_EQ(out.str(), expectedShow(history, games)) << "games " << games;
    }
}

TEST_F(ShowStreamTest, RewindReadsTheSameFileAfterItsNameIsTaken)
{
    SimFileReader reader(simPath());
    ASSERT_TRUE(reader.rewindable());
    std::size_t first = 0;
    for (std::span<const PlayRecord> block; !(block = reader.next()).empty();)
        first += block.size();
    // A new run saved under the same name replaces the file by a rename; the reader keeps its own.
    writeSimFile(simPath(), 1, 1, PlayHistory());
    reader.rewind();
    std::size_t second = 0;
    for (std::span<const PlayRecord> block; !(block = reader.next()).empty();)
        second += block.size();
    EXPECT_EQ(first, history.size());
    EXPECT_EQ(second, history.size());
    EXPECT_NO_THROW(reader.checkShowable());
}

TEST_F(ShowStreamTest, RunKeepsItsMemoryWhateverItsSize)
{
    // In a child, so that its peak memory is the run's alone. A whole history of these
    // 3 x 10^6 games would take 100 MB.
    const std::string path = (folder / "big.sim").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ostringstream out, err;
        ::_exit(runCli({"run", "--games", "3000000", "--setting", "6", "--seed", "2", "--out", path}, out, err));
    }
    int status = 0;
    struct rusage usage
    {
    };
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kCliOk);
    EXPECT_LT(usage.ru_maxrss, 40 * 1024) << "peak kB";
    EXPECT_GT(fs::file_size(path), std::uintmax_t{3000000} * kSimRecordBytes);
}

} // namespace

// A bonus list of more than twice the 64 KiB that show formats it in at a time.
TEST(ShowBonusListTest, ListLongerThanOneWriteIsWhole)
{
    const fs::path path = fs::temp_directory_path() / ("dizaruvad-show-list-" + std::to_string(::getpid()) + ".sim");
    Slot slot;
    SeedRandom(77);
    PlayHistory history;
    runSimulation(slot, history, 1'500'000, SettingChoice::chosen(6));
    writeSimFile(path.string(), slot.GetSetting(), slot.totalGames, history);
    std::ostringstream out, err;
    const int result = runCli({"show", path.string()}, out, err);
    fs::remove(path);
    ASSERT_EQ(result, kCliOk) << err.str();
    const std::string expected = expectedShow(history, false);
    ASSERT_GT(expected.size(), std::size_t{2} * (64 << 10));
    EXPECT_EQ(out.str(), expected);
}

// A file large enough to be read in two halves on two threads shows what a pipe of the same
// bytes, read on one thread, shows, and what the report of the whole history gives.
TEST(ShowLargeFileTest, LargeFileShowsWhatAPipeShows)
{
    const fs::path folder = fs::temp_directory_path() / ("dizaruvad-show-split-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "run.sim").string();
    Slot slot;
    SeedRandom(41);
    PlayHistory history;
    runSimulation(slot, history, 300'000, SettingChoice::chosen(5));
    writeSimFile(path, slot.GetSetting(), slot.totalGames, history);
    {
        SimFileReader reader(path);
        EXPECT_NE(reader.splitLaterHalf(kSplitTallyRecords), nullptr);
    }
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
    std::ostringstream fromPipe, fromFile, err;
    const int pipeResult = runCli({"show", fifo}, fromPipe, err);
    writer.join();
    const int fileResult = runCli({"show", path}, fromFile, err);
    fs::remove_all(folder);
    ASSERT_EQ(pipeResult, kCliOk) << err.str();
    ASSERT_EQ(fileResult, kCliOk) << err.str();
    EXPECT_EQ(fromFile.str(), fromPipe.str());
    EXPECT_EQ(fromFile.str(), expectedShow(history, false));
}

// A file cut short after it was opened, inside either half, on a partial record or before the
// first: counted in two halves it gives what one read of it gives, the records left or the error
// that none is.
TEST(ShowLargeFileTest, FileCutShortWhileReadCountsTheRecordsLeft)
{
    const std::string path =
        (fs::temp_directory_path() / ("dizaruvad-show-cut-" + std::to_string(::getpid()) + ".sim")).string();
    Slot slot;
    SeedRandom(43);
    PlayHistory history;
    runSimulation(slot, history, 20'000, SettingChoice::chosen(6));
    const std::size_t records = history.size();
    const std::size_t middle = records / 2;
    auto outcome = [&](std::uintmax_t cutAt, std::size_t splitRecords) {
        writeSimFile(path, slot.GetSetting(), slot.totalGames, history);
        SimFileReader reader(path);
        fs::resize_file(path, cutAt);
        try {
            const RunTally tally = tallySimFile(reader, splitRecords);
            reader.checkShowable();
            std::string text = std::to_string(tally.recordCount()) + ' ' + tally.summaryText();
            for (const BonusRow& row : tally.bonusRows())
                text += ' ' + std::to_string(row.game) + ':' + (row.gain ? std::to_string(*row.gain) : "-");
            return text;
        } catch (const SimFileError& error) {
            return std::string("error: ") + error.what();
        }
    };
    const std::size_t keptRecords[] = {0, 5, middle - 1, middle, middle + 1, records - 1, records};
    for (const std::size_t kept : keptRecords) {
        for (const std::uintmax_t partial : {0, 13}) {
            const std::uintmax_t cutAt = kSimHeaderBytes + kept * kSimRecordBytes + partial;
            const std::string shown = outcome(cutAt, 2);
            EXPECT_EQ(shown, outcome(cutAt, SIZE_MAX)) << kept << " records and " << partial << " bytes";
            if (kept == 0)
                EXPECT_NE(shown.find("holds no complete play record"), std::string::npos) << shown;
            else
                EXPECT_EQ(shown.substr(0, shown.find(' ')), std::to_string(kept)) << partial << " bytes";
        }
    }
    fs::remove(path);
}
