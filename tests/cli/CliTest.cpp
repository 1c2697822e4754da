/*
 * Drives the command-line tool through the cli helper and checks its exit code, what it prints to
 * standard output and error, and the files left in the test folder. A success returns 0, refused
 * input returns 2 and a file that cannot be written returns 1, and each failure leaves standard
 * output empty. Seeded runs are compared byte for byte with each other and with a batch rebuilt by
 * calling runSimulation and writeSimFile directly. The show command's text is checked whole
 * against a small known run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimFile.h"
#include "record/SimulationRun.h"
#include "tests/cli/CliFolderTest.h"

namespace fs = std::filesystem;

namespace {

class CliTest : public CliFolderTest
{
protected:
    CliTest() : CliFolderTest("cli") {}
};

TEST_F(CliTest, SeededRunIsReproducibleToTheByte)
{
    // 4294967295 is the largest 32-bit unsigned value, so the top of the seed range is accepted
    // here while 4294967296 is refused below; on success run prints only the output path and a
    // newline.
    ASSERT_EQ(cli({"run", "--games", "3000", "--setting", "?", "--seed", "4294967295", "--out", path("a.sim")}), 0)
        << err.str();
    EXPECT_EQ(out.str(), path("a.sim") + "\n");
    ASSERT_EQ(cli({"run", "--games", "3000", "--setting", "?", "--seed", "4294967295", "--out", path("b.sim")}), 0);
    EXPECT_EQ(bytesOf(path("a.sim")), bytesOf(path("b.sim")));
    // A lower bound on size: for 3000 games the file must hold at least 12 + 28 × 3000 = 84012
    // bytes, so a run that wrote fewer records fails.
    EXPECT_GE(bytesOf(path("a.sim")).size(), 12u + 28u * 3000u);
}

TEST_F(CliTest, RunWithoutASettingPlaysSettingOne)
{
    // Leaving out --setting must give the same bytes as --setting 1 with the same seed, and the
    // stored setting must read back as 1.
    ASSERT_EQ(cli({"run", "--games", "2000", "--seed", "12", "--out", path("default.sim")}), 0) << err.str();
    ASSERT_EQ(cli({"run", "--games", "2000", "--setting", "1", "--seed", "12", "--out", path("one.sim")}), 0);
    EXPECT_EQ(bytesOf(path("default.sim")), bytesOf(path("one.sim")));
    EXPECT_EQ(readSimFile(path("default.sim")).setting, 1);
}

TEST_F(CliTest, BatchWritesEachRunOfOneMachineUnderItsTaggedName)
{
    ASSERT_EQ(
        cli({"run", "--games", "500", "--setting", "4", "--runs", "3", "--seed", "9", "--out", path("run.x.sim")}), 0)
        << err.str();
    // With --runs 3 the stem of run.x.sim gains setting, games and run number while .x.sim is
    // kept, giving run4_500_1.x.sim and so on. This listing is checked before expected.sim is
    // written below, which would otherwise show up in it.
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"run4_500_1.x.sim", "run4_500_2.x.sim", "run4_500_3.x.sim"}));
    EXPECT_EQ(out.str(),
              path("run4_500_1.x.sim") + "\n" + path("run4_500_2.x.sim") + "\n" + path("run4_500_3.x.sim") + "\n");

    // The same three runs made one after another on one machine, as the window's batch makes them.
    Slot slot;
    // One seed before all three runs, with the slot and history reused, so run 2 continues the
    // random sequence of run 1; the batch files match only if the command does not reseed between
    // runs.
    SeedRandom(9);
    PlayHistory history;
    for (int run = 1; run <= 3; ++run) {
        runSimulation(slot, history, 500, SettingChoice::chosen(4));
        const std::string expected = path("expected.sim");
        // expected.sim is overwritten on each pass, and the game count is taken from the slot
        // after the run.
        writeSimFile(expected, slot.GetSetting(), slot.totalGames, history);
        EXPECT_EQ(bytesOf(expected), bytesOf(path("run4_500_" + std::to_string(run) + ".x.sim"))) << run;
    }
}

TEST_F(CliTest, BadInputIsOneLineOnStderrAndWritesNothing)
{
    const std::string target = path("out.sim");
    // Covers no command, an unknown command, non-numeric, empty, zero, fractional and negative
    // numbers, settings 0, 7 and -1, a game count one past the largest signed 32-bit value, a seed
    // one past the largest unsigned one, missing --out or --games, an option without its value, an
    // unknown option, and show with no file or a missing one.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"fly"},
        {"run", "--games", "abc", "--out", target},
        {"run", "--games", "", "--out", target},
        {"run", "--games", "0", "--out", target},
        {"run", "--games", "10", "--runs", "0", "--out", target},
        {"run", "--games", "10", "--runs", "1.5", "--out", target},
        {"run", "--games", "10", "--setting", "x", "--out", target},
        {"run", "--games", "10", "--setting", "0", "--out", target},
        {"run", "--games", "10", "--setting", "7", "--out", target},
        {"run", "--games", "10", "--setting", "-1", "--out", target},
        {"run", "--games", "2147483648", "--out", target},
        {"run", "--games", "10", "--seed", "4294967296", "--out", target},
        {"run", "--games", "10", "--seed", "-1", "--out", target},
        {"run", "--games", "10"},
        {"run", "--out", target},
        {"run", "--games", "10", "--out"},
        {"run", "--games", "10", "--colour", "red", "--out", target},
        {"show"},
        {"show", path("missing.sim")},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& argument : arguments)
            shown += argument + " ";
        // Every refusal must exit with 2, write exactly one line to err, print nothing to out and
        // create no file; shown joins the arguments so a failing case can be told apart.
        EXPECT_EQ(cli(arguments), 2) << shown;
        const std::string message = err.str();
        EXPECT_FALSE(message.empty()) << shown;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << shown << ": " << message;
        EXPECT_TRUE(out.str().empty()) << shown;
        EXPECT_TRUE(filesInFolder().empty()) << shown;
    }
}

TEST_F(CliTest, AFileThatCannotBeWrittenExitsWithOneAndWritesNothing)
{
    ASSERT_EQ(cli({"run", "--games", "100", "--seed", "1", "--out", path("small.sim")}), 0) << err.str();
    // Every command that writes a file, into a folder that is not there and through a file taken
    // for a folder.
    for (const std::string& target : {path("missing/out"), path("small.sim/out")}) {
        const std::vector<std::vector<std::string>> cases = {
            {"run", "--games", "10", "--out", target},
            {"run", "--games", "10", "--runs", "2", "--out", target},
            {"export", path("small.sim"), "--out", target},
            {"stats", "--games", "10", "--runs", "2", "--quiet", "--csv", target},
            {"outlook", "--games", "10", "--setting", "1", "--csv", target},
        };
        for (const auto& arguments : cases) {
            const std::string shown = arguments[0] + " " + target;
            EXPECT_EQ(cli(arguments), 1) << shown;
            const std::string message = err.str();
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << shown << ": " << message;
            // A batch names its files after the target, in the same folder.
            EXPECT_NE(message.find("'" + target.substr(0, target.rfind('/'))), std::string::npos)
                << shown << ": " << message;
            EXPECT_TRUE(out.str().empty()) << shown;
            // A failed write leaves no partial file beside the small.sim made at the start.
            EXPECT_EQ(filesInFolder(), std::vector<std::string>{"small.sim"}) << shown;
        }
    }
}

TEST_F(CliTest, ShowRefusesAFileThatIsNotASimulation)
{
    std::ofstream(path("notes.txt")) << "hello";
    // A text file that is not a simulation is refused with 2, and the message names the file.
    EXPECT_EQ(cli({"show", path("notes.txt")}), 2);
    EXPECT_NE(err.str().find("notes.txt"), std::string::npos);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(CliTest, ShowPrintsSummarySmallWinsAndBonusRows)
{
    writeSmallRun(path("small.sim"));
    ASSERT_EQ(cli({"show", path("small.sim")}), 0) << err.str();
    // The text is compared whole: summary lines, a blank line, one tab-separated row of three
    // counts per small-win kind, a blank line, then one row per bonus whose last cell may be
    // empty.
    EXPECT_EQ(out.str(), "BIG回数:1　BEG回数:1\n"
                         "BIG確率:1/5  REG確率:1/5\n"
                         "収支:2540円\n"
                         "\n"
                         "2枚チェリー\t0\t0\t0\n"
                         "4チェリー\t0\t0\t0\n"
                         "山\t0\t0\t0\n"
                         "三尺玉\t0\t0\t0\n"
                         "リプレイ\t0\t0\t0\n"
                         "\n"
                         "3\t3\tREG\t127\n"
                         "5\t2\tBIG\t\n");
}

TEST_F(CliTest, ShowWithGamesAddsOneLinePerRecord)
{
    writeSmallRun(path("small.sim"));
    ASSERT_EQ(cli({"show", path("small.sim"), "--games"}), 0) << err.str();
    const std::string text = out.str();
    // The bonus block ends with 5\t2\tBIG\t\n, which is 9 characters, so adding 9 skips past it to
    // what --games appended.
    const auto games = text.substr(text.find("5\t2\tBIG\t\n") + 9);
    // A blank line must separate the bonus rows from the per-game rows.
    EXPECT_EQ(games.substr(0, 1), "\n");
    std::istringstream lines(games.substr(1));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // The small run gives 13 game lines; the last, row 12, starts like the final bonus row and has
    // 127 in its last cell.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "1\t1\t\t-3");
    EXPECT_EQ(rows[2], "3\t3\tREG\t6");
    EXPECT_EQ(rows[3], "1\t1\tリプレイ(JACIN)\t20");
    EXPECT_EQ(rows[10], "1\t8\tリプレイ(JACIN)\t118");
    EXPECT_EQ(rows[12], "5\t2\tBIG\t127");
}

} // namespace
