// The analysis commands of dizaruvad-cli, driven in-process as a user types them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/BalanceDistribution.h"
#include "analysis/SettingEstimate.h"
#include "analysis/Theory.h"
#include "cli/CliCommands.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "model/Slot.h"
#include "record/SimFile.h"
#include "tests/cli/CliFolderTest.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Every test works in a scratch folder named for analysis-cli through CliFolderTest, whose helpers
// run the commands and whose out and err streams are read after each one.
class AnalysisCliTest : public CliFolderTest
{
protected:
    AnalysisCliTest() : CliFolderTest("analysis-cli") {}
};

// Each command's help must hold its usage line with the command's name and print nothing on err;
// the version line is compared whole, newline included.
TEST_F(AnalysisCliTest, EveryCommandHasHelpAndTheProgramAVersion)
{
    for (const std::string command : {"run", "show", "theory", "estimate", "outlook", "stats", "summarize", "export"}) {
        const std::string help = ok({command, "--help"});
        EXPECT_NE(help.find("Usage: dizaruvad-cli " + command), std::string::npos) << help;
        EXPECT_TRUE(err.str().empty());
    }
    EXPECT_NE(ok({"--help"}).find("summarize"), std::string::npos);
    EXPECT_NE(ok({"help"}).find("estimate"), std::string::npos);
    EXPECT_EQ(ok({"--version"}), "dizaruvad-cli 1.0.6.0\n");
}

TEST_F(AnalysisCliTest, HelpNamesEachValueOnceAndHelpCommandPrintsTheCommandsHelp)
{
    // help with no command prints what --help prints, and help with a command prints that
    // command's own --help.
    EXPECT_EQ(ok({"help"}), ok({"--help"}));
    for (const std::string command :
         {"run", "show", "theory", "estimate", "outlook", "stats", "summarize", "export", "help"}) {
        const std::string help = ok({command, "--help"});
        EXPECT_EQ(ok({"help", command}), help) << command;
        // CLI11's notes repeat what the descriptions say, and a positional's value name its name.
        for (const std::string noise : {"REQUIRED", "Excludes", "Needs:", "FILE FILE", "CSV CSV", "TEXT"})
            EXPECT_EQ(help.find(noise), std::string::npos) << command << " has " << noise << ":\n" << help;
    }
    // The run limit stats enforces depends on the games per run: the help gives the rule and the
    // limit at 10^7 games, which the command holds to.
    const std::string statsHelp = ok({"stats", "--help"});
    // The stats help must state the rule and the limit at 10^7 games, and 262144 runs, one past
    // that limit, must be refused with the stated range.
    EXPECT_NE(statsHelp.find("61 N + 1"), std::string::npos) << statsHelp;
    EXPECT_NE(statsHelp.find("262143 at N = 10^7"), std::string::npos) << statsHelp;
    expectRefused({"stats", "--games", "10000000", "--runs", "262144"}, "--runs must be 1 to 262143");
    // help must suggest the nearest command for a misspelt one, as the top-level parser does.
    expectRefused({"help", "stast"}, "unknown command stast; did you mean stats?");
}

TEST_F(AnalysisCliTest, UnknownWordsGetASuggestion)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{"stats", "--gmaes", "10", "--runs", "2"}, "unknown option --gmaes; did you mean --games?"},
        {{"stats", "--games", "10", "--run", "2"}, "unknown option --run; did you mean --runs?"},
        {{"estimate", "--prio", "1,1,1,1,1,1"}, "unknown option --prio; did you mean --prior?"},
        {{"stat"}, "unknown command stat; did you mean stats?"},
        {{"summarise", "a.csv"}, "unknown command summarise; did you mean summarize?"},
        {{"theory", "--colour"}, "unknown option --colour"},
    };
    // Each unknown word is a usage error: exit code 2, exactly one line on err, and that line
    // contains the expected text.
    for (const auto& c : cases) {
        EXPECT_EQ(cli(c.arguments), 2) << c.expected;
        const std::string message = err.str();
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST_F(AnalysisCliTest, BadInputIsOneLineOnStderrAndWritesNothing)
{
    // These three files are the folder's whole contents, and every refused command below must
    // leave the folder exactly so.
    writeSmallRun(path("small.sim"));
    std::ofstream(path("notes.txt")) << "hello";
    {
        std::ofstream csv(path("bad.csv"));
        // A row whose balance column holds x, which summarize must refuse.
        csv << "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet\n0,1,1,10,0,0,x,0,10,30\n";
    }
    const std::string csv = path("out.csv");
    // Each line must be a usage error: BIG plus REG above the games, negative or missing counts, a
    // text file or a missing file, a file together with counts, priors that are all zero, five
    // values long, negative or not a number, stats values out of range or missing, an empty --csv
    // path, and files of the wrong kind for summarize, export and show.
    const std::vector<std::vector<std::string>> cases = {
        {"estimate", "--games", "10", "--big", "6", "--reg", "5"},
        {"estimate", "--games", "10", "--big", "-1", "--reg", "0"},
        {"estimate", "--games", "-10", "--big", "0", "--reg", "0"},
        {"estimate", "--games", "10", "--big", "1"},
        {"estimate"},
        {"estimate", path("notes.txt")},
        {"estimate", path("missing.sim")},
        {"estimate", path("small.sim"), "--games", "10"},
        {"estimate", "--games", "10", "--big", "1", "--reg", "1", "--prior", "0,0,0,0,0,0"},
        {"estimate", "--games", "10", "--big", "1", "--reg", "1", "--prior", "1,1,1,1,1"},
        {"estimate", "--games", "10", "--big", "1", "--reg", "1", "--prior", "1,1,1,-1,1,1"},
        {"estimate", "--games", "10", "--big", "1", "--reg", "1", "--prior", "1,1,1,x,1,1"},
        {"stats", "--games", "0", "--runs", "2", "--csv", csv},
        {"stats", "--games", "10", "--runs", "0", "--csv", csv},
        {"stats", "--games", "10", "--runs", "16777217", "--csv", csv},
        {"stats", "--games", "10", "--runs", "2", "--setting", "7", "--csv", csv},
        {"stats", "--games", "10", "--runs", "2", "--seed", "4294967296", "--csv", csv},
        {"stats", "--games", "10", "--runs", "2", "--threads", "0", "--csv", csv},
        {"stats", "--games", "10", "--runs", "2", "--shard", "3/3", "--csv", csv},
        {"stats", "--games", "10", "--runs", "2", "--shard", "1", "--csv", csv},
        {"stats", "--games", "10", "--runs", "2", "--csv", ""},
        {"stats", "--runs", "2"},
        {"summarize"},
        {"summarize", path("missing.csv")},
        {"summarize", path("bad.csv")},
        {"summarize", path("small.sim")},
        {"export", path("notes.txt")},
        {"show", path("small.sim"), "--json", "--games"},
    };
    // A file that cannot be written is output that failed: exit code 1, and nothing else.
    const std::vector<std::vector<std::string>> unwritable = {
        {"stats", "--games", "10", "--runs", "2", "--csv", path("missing/out.csv")},
        // Refused before the runs are played: this job would take minutes.
        {"stats", "--games", "2147483647", "--runs", "64", "--csv", path("missing/out.csv")},
        {"stats", "--games", "2147483647", "--runs", "64", "--csv", path("small.sim/out.csv")},
        {"export", path("small.sim"), "--out", path("missing/out.csv")},
    };
    // The false pass runs cases and expects 2, the true pass runs unwritable and expects 1; both
    // demand a single line on err, nothing on out and an unchanged folder, so no partial output
    // may be left behind.
    for (const bool written : {false, true})
        for (const auto& arguments : written ? unwritable : cases) {
            std::string shown;
            for (const auto& argument : arguments)
                shown += argument + " ";
            EXPECT_EQ(cli(arguments), written ? 1 : 2) << shown;
            const std::string message = err.str();
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << shown << ": " << message;
            EXPECT_TRUE(out.str().empty()) << shown;
            EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"bad.csv", "notes.txt", "small.sim"})) << shown;
        }
}

TEST_F(AnalysisCliTest, TheoryJsonHoldsEveryFigureToTheLastBit)
{
    // Doubles are compared with ==, so the JSON must print each figure with enough digits to read
    // back the very same double.
    const json printed = json::parse(ok({"theory", "--json"}));
    const MachineTheory theory = machineTheory();
    ASSERT_EQ(printed["settings"].size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const json& s = printed["settings"][i];
        const SettingTheory& t = theory.settings[i];
        EXPECT_EQ(s["setting"], t.setting);
        EXPECT_EQ(s["big_probability"].get<double>(), t.bigProbability);
        EXPECT_EQ(s["reg_probability"].get<double>(), t.regProbability);
        EXPECT_EQ(s["small_wins"]["cherry2"].get<double>(), t.smallWins.cherry2);
        EXPECT_EQ(s["small_wins"]["cherry4"].get<double>(), t.smallWins.cherry4);
        EXPECT_EQ(s["small_wins"]["yama"].get<double>(), t.smallWins.yama);
        EXPECT_EQ(s["small_wins"]["sansyaku"].get<double>(), t.smallWins.sansyaku);
        EXPECT_EQ(s["small_wins"]["replay"].get<double>(), t.smallWins.replay);
        EXPECT_EQ(s["balance_per_1000_games"].get<double>(), t.medalsPer1000Games);
        EXPECT_EQ(s["balance_per_1000_games_yen"].get<double>(), t.yenPer1000Games);
        EXPECT_EQ(s["payout_rate"].get<double>(), t.payoutRate);
    }
    EXPECT_EQ(printed["big"]["games"].get<double>(), theory.big.games);
    EXPECT_EQ(printed["big"]["small_win_games"].get<double>(), theory.big.smallWinGames);
    EXPECT_EQ(printed["big"]["net_medals"].get<double>(), theory.big.netMedals);
    // A REG's figures are whole numbers: 8 games and 112 net medals.
    EXPECT_EQ(printed["reg"]["games"].get<double>(), 8);
    EXPECT_EQ(printed["reg"]["net_medals"].get<double>(), 112);
    // Shortest round-trip texts: an exact binary fraction prints as it is.
    EXPECT_NE(out.str().find("\"big_probability\":0.0023193359375,"), std::string::npos);

    // The table rounds: 141.05% is setting 6's payout rate, 1.4105460189063297, to two decimals of
    // a percent.
    const std::string table = ok({"theory"});
    EXPECT_NE(table.find("1/431.16"), std::string::npos) << table;
    EXPECT_NE(table.find("141.05%"), std::string::npos) << table;
}

TEST_F(AnalysisCliTest, EstimateFromCountsOrFromAFile)
{
    // Counts typed as options: most_likely is a plain number and tied is an empty array when a
    // single setting leads.
    const json counts = json::parse(ok({"estimate", "--games", "10", "--big", "1", "--reg", "1", "--json"}));
    EXPECT_EQ(counts["games"], 10);
    EXPECT_EQ(counts["big"], 1);
    EXPECT_EQ(counts["reg"], 1);
    EXPECT_EQ(counts["most_likely"], 6);
    EXPECT_EQ(counts["tied"], json::array());
    EXPECT_NEAR(counts["posterior"][0].get<double>(), 0.11061456525880377, 1e-12);
    EXPECT_NEAR(counts["posterior"][5].get<double>(), 0.26409758278178896, 1e-12);
    // The printed expected payout rate must be the library's double exactly.
    EXPECT_EQ(counts["expected_payout_rate"].get<double>(), estimateSetting({10, 1, 1}).expectedPayoutRate);

    // The hand-made file has G = 5, one BIG and one REG.
    writeSmallRun(path("small.sim"));
    // The file's counts, 5 games, 1 BIG and 1 REG, must give byte for byte the same JSON as the
    // same counts typed, with --json placed elsewhere among the options.
    const std::string fromFile = ok({"estimate", path("small.sim"), "--json", "--prior", "1,2,3,4,5,6"});
    EXPECT_EQ(fromFile,
              ok({"estimate", "--games", "5", "--big", "1", "--reg", "1", "--prior", "1,2,3,4,5,6", "--json"}));
}

// Tie verdicts in percent: with no games and no prior each setting has 1/6 = 16.67%; the prior
// 0,3,1,3,0,0 sums to 7, so settings 2 and 4 each get 3/7 = 42.86%. One game that won a BIG leaves
// setting 6 alone on top.
TEST_F(AnalysisCliTest, EstimateOfATieNamesNoSetting)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string verdict;
        json tied;
    } cases[] = {
        {{"--games", "0", "--big", "0", "--reg", "0"},
         "Most likely setting: none, settings 1, 2, 3, 4, 5 and 6 tie (16.67% each)\n",
         {1, 2, 3, 4, 5, 6}},
        {{"--games", "0", "--big", "0", "--reg", "0", "--prior", "0,3,1,3,0,0"},
         "Most likely setting: none, settings 2 and 4 tie (42.86% each)\n",
         {2, 4}},
        {{"--games", "1", "--big", "1", "--reg", "0"}, "Most likely setting: 6 (", json::array()},
    };
    // Each case runs twice, as text and again with --json appended, and both forms must agree on
    // the verdict.
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"estimate"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string text = ok(arguments);
        EXPECT_NE(text.find(c.verdict), std::string::npos) << text;

        arguments.push_back("--json");
        const std::string printed = ok(arguments);
        const json estimate = json::parse(printed);
        EXPECT_EQ(estimate["tied"], c.tied) << printed;
        if (c.tied.empty()) {
            EXPECT_EQ(estimate["most_likely"], 6) << printed;
        } else {
            // In a tie most_likely is null; the raw text is searched because the parsed JSON keeps
            // no key order.
            EXPECT_TRUE(estimate["most_likely"].is_null()) << printed;
            // The tie follows the verdict it replaces, before the expected payout rate.
            EXPECT_NE(printed.find("\"most_likely\":null,\"tied\":" + c.tied.dump() + ",\"expected_payout_rate\""),
                      std::string::npos)
                << printed;
        }
    }
}

// Counts of a run as the .sim file holds them, worked out from its records. The lowest balance is
// taken with each game's bet placed: 3 medals for a normal game unless the previous normal game
// won a replay, 3 for a BIG small-win game, none for a JAC or REG game.
struct FileCounts
{
    // lowest starts at 0, so it is never above 0.
    std::int64_t big = 0, reg = 0, balance = 0, lowest = 0, longestGap = 0;
    bool lastGameWinsABonus = false;
};
// Replays a .sim file's records: before each game, the balance once that game's bet is placed is
// the previous record's medal count minus the bet, and the lowest of these is kept. For example, a
// first normal game with balance 0 and bet 3 gives lowest -3.
FileCounts countsOfFile(const std::string& file)
{
    const SimFileContents contents = readSimFile(file);
    FileCounts counts;
    // The first normal game follows no replay, so it bets 3.
    int previousNormal = NormalMiss;
    for (const PlayRecord& record : contents.history.records()) {
        int bet = 0;
        // A normal game bets nothing right after a normal game that won a replay, and 3 otherwise.
        if (!record.isBonusGame()) {
            bet = previousNormal == NormalReplay ? 0 : 3;
            // Only normal games update previousNormal, so the replay rule looks past any bonus
            // games to the last normal game.
            previousNormal = record.normalResultHistory;
            counts.big += record.normalResultHistory == NormalBig;
            counts.reg += record.normalResultHistory == NormalReg;
        } else if (record.normalResultHistory == NormalBig && record.bonusResultHistory != BonusJac) {
            bet = 3;
        }
        counts.lowest = std::min(counts.lowest, counts.balance - bet);
        counts.longestGap = std::max<std::int64_t>(counts.longestGap, record.gapHistory);
        // The balance after a game is its recorded medal count, which is where the next game
        // starts.
        counts.balance = record.medalHistory;
    }
    const PlayRecord& last = contents.history.back();
    // The last game is a normal game that won a BIG or a REG, so a bonus is due but is not played.
    counts.lastGameWinsABonus =
        !last.isBonusGame() && (last.normalResultHistory == NormalBig || last.normalResultHistory == NormalReg);
    return counts;
}

TEST_F(AnalysisCliTest, RunZeroOfStatsIsTheRunOfTheSameSeed)
{
    for (const std::string setting : {"3", "?"}) {
        // Both a fixed setting 3 and a drawn setting ? are checked.
        ok({"run", "--games", "20000", "--setting", setting, "--seed", "31337", "--out", path("run.sim")});
        ok({"stats", "--games", "20000", "--runs", "3", "--setting", setting, "--seed", "31337", "--csv",
            path("stats.csv"), "--quiet"});
        const std::vector<std::string> lines = csvLines(bytesOf(path("stats.csv")));
        ASSERT_EQ(lines.size(), 4u);
        // The header ends with job_setting, and each row ends with the setting as given, ?
        // included.
        EXPECT_EQ(lines[0], "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet,job_setting");
        EXPECT_TRUE(lines[1].ends_with("," + setting)) << lines[1];

        // The last game wins no bonus, so stats plays no bonus out after it.
        const FileCounts c = countsOfFile(path("run.sim"));
        // The comparisons below assume the run ends with no bonus left to play out, so the test
        // stops here otherwise.
        ASSERT_FALSE(c.lastGameWinsABonus) << setting;
        // For ? the setting actually drawn is read back from the file.
        const int played = readSimFile(path("run.sim")).setting;
        const std::string expectedStart = "0,31337," + std::to_string(played) + ",20000," + std::to_string(c.big) + ","
                                          + std::to_string(c.reg) + "," + std::to_string(c.balance) + ","
                                          + std::to_string(c.lowest) + "," + std::to_string(c.longestGap) + ",";
        // Only the columns up to longest_gap are compared; bet follows them.
        EXPECT_EQ(lines[1].substr(0, expectedStart.size()), expectedStart) << setting << ": " << lines[1];
    }
}

TEST_F(AnalysisCliTest, StatsDefaultsAndLimitsAreThoseTheHelpStates)
{
    // Without --setting, setting 1: the same runs, every one at setting 1.
    const std::string byDefault =
        ok({"stats", "--games", "500", "--runs", "4", "--seed", "3", "--quiet", "--csv", path("default.csv")});
    // Without --setting, the stdout and the CSV bytes must equal those of --setting 1.
    EXPECT_EQ(byDefault, ok({"stats", "--games", "500", "--runs", "4", "--setting", "1", "--seed", "3", "--quiet",
                             "--csv", path("one.csv")}));
    EXPECT_EQ(bytesOf(path("default.csv")), bytesOf(path("one.csv")));
    const std::vector<std::string> lines = csvLines(bytesOf(path("default.csv")));
    ASSERT_EQ(lines.size(), 5u);
    // lines[0] is the header, so row i belongs to run i − 1; the text before ,500, must be the run
    // number, seed 3 and setting 1.
    for (std::size_t run = 1; run < lines.size(); ++run)
        EXPECT_EQ(lines[run].substr(0, lines[run].find(",500,")), std::to_string(run - 1) + ",3,1") << lines[run];

    // The largest seed is taken, and run 0 is the run `run` plays from it.
    ok({"stats", "--games", "300", "--runs", "2", "--seed", "4294967295", "--quiet", "--csv", path("max.csv")});
    // 4294967295 is 2^32 − 1, accepted as a seed, while 4294967296 is refused above; the JSON
    // reports the seed as given.
    EXPECT_EQ(json::parse(ok({"stats", "--games", "300", "--runs", "2", "--seed", "4294967295", "--json"}))["seed"],
              4294967295u);
    ok({"run", "--games", "300", "--seed", "4294967295", "--out", path("max.sim")});
    const FileCounts c = countsOfFile(path("max.sim"));
    ASSERT_FALSE(c.lastGameWinsABonus);
    // Run 0 of stats must hold setting 1 and the counts and balance of the run command's history
    // from the same seed.
    const std::string expectedStart = "0,4294967295,1,300," + std::to_string(c.big) + "," + std::to_string(c.reg) + ","
                                      + std::to_string(c.balance) + ",";
    const std::vector<std::string> maxLines = csvLines(bytesOf(path("max.csv")));
    ASSERT_EQ(maxLines.size(), 3u);
    EXPECT_EQ(maxLines[1].substr(0, expectedStart.size()), expectedStart) << maxLines[1];
}

// A fixed setting's text holds the simulation against the exact mean and P(balance > 0); a drawn
// setting's has no single exact answer to show.
TEST_F(AnalysisCliTest, StatsTextShowsTheExactFiguresOfAFixedSetting)
{
    // The exact balance distribution at setting 5 after 400 games; the text must print its
    // probability of profit to 4 decimals and its mean to 2, each after the word exact.
    const BalanceDistribution exact = balanceDistribution(5, 400);
    const std::string text = ok({"stats", "--games", "400", "--runs", "50", "--setting", "5", "--seed", "9"});
    std::ostringstream probability, mean;
    probability << std::fixed << std::setprecision(4) << exact.probabilityOfProfit;
    mean << std::fixed << std::setprecision(2) << exact.mean;
    EXPECT_NE(text.find("(exact " + probability.str() + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("(exact " + mean.str() + ")"), std::string::npos) << text;
    // With a drawn setting the text holds no exact figure at all.
    EXPECT_EQ(ok({"stats", "--games", "400", "--runs", "50", "--setting", "?", "--seed", "9"}).find("exact"),
              std::string::npos);
}

TEST_F(AnalysisCliTest, StatsAreTheSameOnAnyThreadsAndAcrossMergedShards)
{
    const std::vector<std::string> job = {"stats",     "--games", "2000",   "--runs", "25",
                                          "--setting", "?",       "--seed", "5",      "--quiet"};
    // Appends options to a copy of the common job, so each call starts from the same arguments.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = job;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    const std::string oneThread = ok(with({"--threads", "1", "--json", "--csv", path("one.csv")}));
    const std::string twoThreads = ok(with({"--threads", "2", "--json", "--csv", path("two.csv")}));
    // The thread count must change neither the JSON nor the CSV bytes; the 26 lines are the header
    // and 25 runs.
    EXPECT_EQ(oneThread, twoThreads);
    EXPECT_EQ(bytesOf(path("one.csv")), bytesOf(path("two.csv")));
    EXPECT_EQ(csvLines(bytesOf(path("one.csv"))).size(), 26u);

    for (const std::string shard : {"0", "1", "2"})
        ok(with({"--shard", shard + "/3", "--csv", path("shard" + shard + ".csv")}));
    // The shards are given out of order, so the merge must not depend on file order.
    const std::string merged = ok({"summarize", path("shard2.csv"), path("shard0.csv"), path("shard1.csv"), "--json"});
    json expected = json::parse(oneThread);
    // For a complete job, the merged JSON equals the single-job JSON plus these two fields.
    expected["missing_runs"] = json::array();
    expected["missing_run_count"] = 0;
    EXPECT_EQ(json::parse(merged), expected);
    // Same bytes too, up to the added field.
    EXPECT_EQ(merged.substr(0, oneThread.size() - 2), oneThread.substr(0, oneThread.size() - 2));
    EXPECT_TRUE(err.str().empty());

    // The text summary agrees as well.
    EXPECT_EQ(ok({"summarize", path("shard0.csv"), path("shard1.csv"), path("shard2.csv")}), ok(with({})));

    // A missing shard is named; a shard given twice and mixed jobs are refused.
    const json partial = json::parse(ok({"summarize", path("shard0.csv"), path("shard2.csv"), "--json"}));
    // Without shard 1, runs 1, 4, …, 22, every third from 1, are missing: 8 of the 25, leaving 17.
    // missing_runs lists them as first-last ranges, each of one run here, and err names them too
    // while the command still succeeds.
    EXPECT_EQ(partial["missing_runs"], json::parse("[[1,1],[4,4],[7,7],[10,10],[13,13],[16,16],[19,19],[22,22]]"));
    EXPECT_EQ(partial["missing_run_count"], 8);
    EXPECT_EQ(partial["runs"], 17);
    EXPECT_NE(err.str().find("1, 4, 7, 10, 13, 16, 19, 22"), std::string::npos) << err.str();
    // The same shard file given twice is a usage error whose message names the duplication.
    EXPECT_EQ(cli({"summarize", path("shard0.csv"), path("shard0.csv")}), 2);
    EXPECT_NE(err.str().find("twice"), std::string::npos) << err.str();
    ok({"stats", "--games", "2000", "--runs", "3", "--seed", "6", "--quiet", "--csv", path("other.csv")});
    // A CSV from seed 6 cannot merge with a shard of seed 5; the message names the seeds.
    EXPECT_EQ(cli({"summarize", path("shard0.csv"), path("other.csv")}), 2);
    EXPECT_NE(err.str().find("seeds"), std::string::npos) << err.str();
}

TEST_F(AnalysisCliTest, SummarizeRefusesShardsOfJobsThatDifferOnlyInTheirSetting)
{
    // Setting 1 writes shard 0/2 and the others shard 1/2, so each pair below would make up a
    // whole job if the settings matched.
    for (const std::string setting : {"1", "6", "?"})
        ok({"stats", "--games", "300", "--runs", "10", "--setting", setting, "--seed", "8", "--shard",
            setting == "1" ? "0/2" : "1/2", "--quiet", "--csv", path("setting" + setting + ".csv")});
    const struct
    {
        std::string a, b, settings;
    } cases[] = {{"1", "6", "1 and 6"}, {"1", "?", "1 and ?"}, {"?", "1", "? and 1"}};
    for (const auto& c : cases) {
        const std::string a = path("setting" + c.a + ".csv"), b = path("setting" + c.b + ".csv");
        EXPECT_EQ(cli({"summarize", a, b}), 2) << out.str();
        EXPECT_TRUE(out.str().empty());
        // The message names both files and both settings, in the order given.
        EXPECT_NE(err.str().find("'" + a + "' and '" + b + "' are of different jobs: settings " + c.settings),
                  std::string::npos)
            << err.str();
    }
}

TEST_F(AnalysisCliTest, SummarizeRefusesRowsNoRunCanGive)
{
    // The header that stats writes, followed in each case by one row that no run of a job can
    // give: a run number past the last run, a bet of 2^63 − 1, or a lowest balance of 0 above the
    // final balance of −30.
    const std::string header = "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet,job_setting\n";
    const struct
    {
        std::string row;
        std::string message;
    } cases[] = {
        // Far past the last run of a job: refused at once, no list of the runs before it.
        {"9000000000000000000,1,2,10,0,0,-30,-30,10,30,2", "line 2: run 9000000000000000000 is past the last"},
        {"100000000,1,2,10,0,0,-30,-30,10,30,2", "line 2: run 100000000 is past the last"},
        {"0,1,2,10,0,0,-30,-30,10,9223372036854775807,2", "line 2: bet 9223372036854775807 is out of reach"},
        {"0,1,2,10,0,0,-30,0,10,30,2", "line 2: lowest 0 is out of reach"},
    };
    for (const auto& c : cases) {
        {
            std::ofstream csv(path("rows.csv"));
            csv << header << c.row << '\n';
        }
        EXPECT_EQ(cli({"summarize", path("rows.csv")}), 2) << c.row;
        EXPECT_TRUE(out.str().empty()) << out.str();
        EXPECT_NE(err.str().find("'" + path("rows.csv") + "' " + c.message), std::string::npos) << err.str();
    }
    // Two rows whose bets add past 2^63 − 1 were once summed to a negative total; each is refused.
    {
        std::ofstream csv(path("rows.csv"));
        // Each bet is 2^62, and two of them add up to 2^63, one past the largest int64_t.
        csv << header
            << "0,1,2,10,0,0,-30,-30,10,4611686018427387904,2\n1,1,2,10,0,0,-30,-30,10,4611686018427387904,2\n";
    }
    EXPECT_EQ(cli({"summarize", path("rows.csv")}), 2);
    EXPECT_NE(err.str().find("line 2: bet"), std::string::npos) << err.str();
}

// A CSV that cannot be written at the end (here /dev/full, written in place) keeps the summary.
TEST_F(AnalysisCliTest, StatsPrintsTheSummaryWhenItsCsvFailsAtTheEnd)
{
    // The test needs /dev/full, on which every write fails.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // For --quiet and --json alike, the summary printed must equal that of the same job without
    // --csv, while the failed CSV gives exit 1 and one error line naming the file.
    for (const std::string format : {"--quiet", "--json"}) {
        const std::vector<std::string> job = {"stats", "--games", "300", "--runs", "3", "--seed", "1", format};
        std::vector<std::string> toFull = job;
        toFull.insert(toFull.end(), {"--csv", "/dev/full"});
        const std::string expected = ok(job);
        EXPECT_EQ(cli(toFull), 1) << format;
        EXPECT_EQ(out.str(), expected) << format;
        const std::string message = err.str();
        EXPECT_NE(message.find("/dev/full"), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// The JSON of stats and summarize says which job it is of: setting, seed, games, runs and shard.
TEST_F(AnalysisCliTest, StatsJsonNamesItsJobAndShard)
{
    // Shard 1/2 of a 7-run job plays 3 runs, so runs is the shard's count, while shard.job_runs
    // keeps the job's 7.
    const json drawn = json::parse(ok({"stats", "--games", "50", "--runs", "7", "--setting", "?", "--seed", "5",
                                       "--shard", "1/2", "--quiet", "--csv", path("b.csv"), "--json"}));
    EXPECT_EQ(drawn["setting"], "?");
    EXPECT_EQ(drawn["seed"], 5);
    EXPECT_EQ(drawn["games"], 50);
    EXPECT_EQ(drawn["runs"], 3);
    // The shard's own runs, and the job's.
    EXPECT_EQ(drawn["shard"], json({{"index", 1}, {"count", 2}, {"job_runs", 7}}));
    ASSERT_EQ(drawn["runs_per_setting"].size(), 6u);
    std::int64_t runs = 0;
    // runs_per_setting counts the runs of each setting, and over the shard it sums to its 3 runs.
    for (const json& count : drawn["runs_per_setting"])
        runs += count.get<std::int64_t>();
    EXPECT_EQ(runs, 3);

    const json fixed = json::parse(
        ok({"stats", "--games", "50", "--runs", "7", "--setting", "4", "--seed", "5", "--quiet", "--json"}));
    EXPECT_EQ(fixed["setting"], 4);
    // A job without --shard has a null shard.
    EXPECT_TRUE(fixed["shard"].is_null());
    // Index 0 is setting 1.
    EXPECT_EQ(fixed["runs_per_setting"], json({0, 0, 0, 7, 0, 0}));

    // Summarizing the single shard CSV keeps setting ? and its 3 runs, with a null shard.
    const json merged = json::parse(ok({"summarize", path("b.csv"), "--json"}));
    EXPECT_EQ(merged["setting"], "?");
    EXPECT_TRUE(merged["shard"].is_null());
    EXPECT_EQ(merged["runs"], 3);
}

// A shard past the last run plays none: no mean and no percentiles either.
TEST_F(AnalysisCliTest, StatsOfNoRunsHaveNoPercentiles)
{
    // Shard 2/3 of a 2-run job holds no run, so every mean and percentile is null in the JSON.
    const json summary =
        json::parse(ok({"stats", "--games", "10", "--runs", "2", "--shard", "2/3", "--seed", "1", "--json"}));
    ASSERT_EQ(summary["runs"], 0);
    for (const char* quantity : {"balance", "balance_yen", "lowest", "longest_gap"})
        for (const char* field : {"mean", "p1", "p50", "p99"})
            EXPECT_TRUE(summary[quantity][field].is_null()) << quantity << " " << field;
    const std::string text = ok({"stats", "--games", "10", "--runs", "2", "--shard", "2/3", "--seed", "1"});
    const std::size_t percentiles = text.find("percentile");
    ASSERT_NE(percentiles, std::string::npos) << text;
    // The text between the percentile table and P(balance must show n/a, never 0, for the missing
    // values.
    const std::string table = text.substr(percentiles, text.find("P(balance") - percentiles);
    EXPECT_EQ(table.find(" 0"), std::string::npos) << table;
    EXPECT_NE(table.find("n/a"), std::string::npos) << table;
}

TEST_F(AnalysisCliTest, StatsWithoutSeedPrintsTheSeedItTook)
{
    // Calls statsCommand directly with clockSeed set and no seed: the text must name 1234567 as
    // taken from the clock, and the JSON must report it as the seed.
    StatsOptions options;
    options.games = "100";
    options.runs = "2";
    options.clockSeed = 1234567;
    ASSERT_EQ(statsCommand(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("seed 1234567 (from the clock)"), std::string::npos) << out.str();
    options.json = true;
    // out is emptied so the second call's JSON is parsed on its own.
    out.str({});
    ASSERT_EQ(statsCommand(options, out, err), 0);
    EXPECT_EQ(json::parse(out.str())["seed"], 1234567);
}

TEST_F(AnalysisCliTest, InterruptedStatsWriteNothing)
{
    std::atomic<bool> interrupt{false};
    StatsOptions options;
    // 2^31 − 1 games per run is far more than can be played in the 2 seconds allowed below.
    options.games = "2147483647";
    options.runs = "4";
    options.seed = "1";
    options.threads = "2";
    options.csv = path("runs.csv");
    options.interrupt = &interrupt;
    // Sets the flag 50 ms after the start, while the runs are under way on two threads.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        interrupt = true;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(statsCommand(options, out, err), kCliInterrupted);
    stopper.join();
    // The interrupt must be noticed during the runs: the whole call must take under 2 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
    // No CSV, not even a partly written one, may be left.
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(AnalysisCliTest, ExportWritesTheHistoryAsCsv)
{
    writeSmallRun(path("small.sim"));
    // Without --out, the CSV goes to stdout.
    const std::string toStdout = ok({"export", path("small.sim")});
    const std::vector<std::string> lines = csvLines(toStdout);
    // 14 lines: the header and one for each of the file's 13 records.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "game,games_since_bonus,medals,total_games,bonus_result,normal_result,bonus_games,jac_games");
    // The first game's medals are -3: its bet of 3 from a balance of 0.
    EXPECT_EQ(lines[1], "1,1,-3,1,0,7,0,0");
    EXPECT_EQ(lines[4], "4,3,20,3,4,6,1,1");
    EXPECT_EQ(lines[13], "13,2,127,5,4,5,0,0");

    // With --out only the path is printed, and the file holds the same bytes as the stdout form.
    EXPECT_EQ(ok({"export", path("small.sim"), "--out", path("small.csv")}), path("small.csv") + "\n");
    EXPECT_EQ(bytesOf(path("small.csv")), toStdout);
}

TEST_F(AnalysisCliTest, ShowJsonHasSummarySmallWinsAndBonusRows)
{
    writeSmallRun(path("small.sim"));
    const json shown = json::parse(ok({"show", path("small.sim"), "--json"}));
    // The file section gives the setting and play count stored in the file.
    EXPECT_EQ(shown["file"], json({{"setting", 2}, {"play_count", 5}}));
    EXPECT_EQ(shown["summary"]["games"], 5);
    EXPECT_EQ(shown["summary"]["records"], 13);
    EXPECT_EQ(shown["summary"]["big"], 1);
    EXPECT_EQ(shown["summary"]["reg"], 1);
    // 127 medals at 20 yen each make 2540 yen.
    EXPECT_EQ(shown["summary"]["balance"], 127);
    EXPECT_EQ(shown["summary"]["balance_yen"], 2540);
    EXPECT_EQ(shown["summary"]["text"], "BIG回数:1　BEG回数:1\nBIG確率:1/5  REG確率:1/5\n収支:2540円");
    ASSERT_EQ(shown["small_wins"].size(), 5u);
    // small_wins has five entries, cherry2 first, each with its name, caption, count and rate; no
    // cherry2 was won here, so its count and rate are 0.
    EXPECT_EQ(shown["small_wins"][0],
              json({{"name", "cherry2"}, {"caption", "2枚チェリー"}, {"count", 0}, {"rate", 0}}));
    // One row per bonus won: the REG at game 3 with medals 127, and the BIG at game 5 with medals
    // null.
    EXPECT_EQ(shown["bonuses"], json::parse(R"([{"game":3,"games_since_bonus":3,"kind":"REG","medals":127},
                                                {"game":5,"games_since_bonus":2,"kind":"BIG","medals":null}])"));
}

} // namespace
