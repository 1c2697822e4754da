// dizaruvad-cli outlook: the exact distribution of the next N games' balance, at a setting or at
// the mixture the counts seen so far point to.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/BalanceDistribution.h"
#include "model/MachineNumbers.h"
#include "tests/cli/CliFolderTest.h"

using nlohmann::json;

namespace {

// The tests below use ok, path, bytesOf, csvLines, writeSmallRun, expectRefused, shownCommand and
// filesInFolder, all taken from CliFolderTest.
class OutlookCliTest : public CliFolderTest
{
protected:
    OutlookCliTest() : CliFolderTest("outlook-cli") {}
};

// Decimal text of a count, used both to build command arguments and to label failures.
std::string text(std::int64_t value)
{
    return std::to_string(value);
}

// The posterior worked out here from the lottery weights alone: pB^B · pR^R · (1 − pB − pR)^(G − B
// − R) per setting, times the prior, normalised.
SettingWeights posteriorByHand(std::int64_t games, std::int64_t big, std::int64_t reg,
                               const std::optional<SettingWeights>& prior)
{
    // Works in logarithms: with 200000 games the plain product of per-game probabilities
    // underflows to zero for every setting, so each setting's log is summed first and the largest
    // is subtracted before exp, which puts the best setting at exp(0) = 1 and the rest below it.
    SettingWeights weights{};
    std::array<double, 6> logs{};
    double highest = -INFINITY;
    for (std::size_t s = 0; s < 6; ++s) {
        // The bonus weights are counts out of 65536, so dividing gives the chance of a BIG or a
        // REG on one game.
        const double pB = machine::kBonusWeights[s][0] / 65536.0;
        const double pR = machine::kBonusWeights[s][1] / 65536.0;
        logs[s] =
            double(big) * std::log(pB) + double(reg) * std::log(pR) + double(games - big - reg) * std::log(1 - pB - pR);
        // With no prior every setting gets the same factor, which cancels in the normalising. A
        // zero prior gives log −∞, so exp makes that setting's weight exactly 0 rather than a tiny
        // number.
        if (prior)
            logs[s] = (*prior)[s] > 0 ? logs[s] + std::log((*prior)[s]) : -INFINITY;
        highest = std::max(highest, logs[s]);
    }
    // Worked example: 0 games with prior 0,0,3,1,0,0 leaves only log 3 and log 1, so the weights
    // before dividing are 1 and 1/3, the sum is 4/3, and the result is 0.75 at setting 3 and 0.25
    // at setting 4.
    double sum = 0;
    for (std::size_t s = 0; s < 6; ++s)
        sum += weights[s] = std::exp(logs[s] - highest);
    for (double& w : weights)
        w /= sum;
    return weights;
}

// Holds the printed JSON to the library's distribution exactly, not within a tolerance, so the
// printed doubles must read back to the same bits. Percentiles are keyed by the percentile number
// written as text.
void expectSameFigures(const json& printed, const BalanceDistribution& d, const std::string& what)
{
    EXPECT_EQ(printed["games"], d.games) << what;
    EXPECT_EQ(printed["mean"].get<double>(), d.mean) << what;
    EXPECT_EQ(printed["sd"].get<double>(), d.sd) << what;
    EXPECT_EQ(printed["p_profit"].get<double>(), d.probabilityOfProfit) << what;
    ASSERT_EQ(printed["percentiles"].size(), kSummaryPercentiles.size()) << what;
    for (std::size_t i = 0; i < kSummaryPercentiles.size(); ++i)
        EXPECT_EQ(printed["percentiles"][std::to_string(kSummaryPercentiles[i])], d.percentiles[i])
            << what << ", percentile " << kSummaryPercentiles[i];
}

// Reads balance,probability back and holds it to the distribution: every balance of probability
// 1e-15 or more, ascending, each probability read back to the same double.
void expectCsvOf(const std::string& csv, const BalanceDistribution& d, const std::string& what)
{
    // Splits the CSV text into lines, header first.
    const std::vector<std::string> lines = csvLines(csv);
    ASSERT_FALSE(lines.empty()) << what;
    EXPECT_EQ(lines[0], "balance,probability") << what;
    // Expected count: one header line plus one row for each probability of at least 1e-15, so rows
    // below that threshold must be left out.
    std::size_t expectedLines = 1;
    for (double p : d.probabilities)
        expectedLines += p >= 1e-15;
    EXPECT_EQ(lines.size(), expectedLines) << what;

    double sum = 0;
    std::optional<std::int64_t> previous;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << what << ": " << line;
        std::int64_t balance = 0;
        double p = 0;
        // Both fields are parsed with from_chars, and the checks on ptr reject any text left over
        // after the number, such as a space or a second comma.
        const auto b = std::from_chars(line.data(), line.data() + comma, balance);
        const auto q = std::from_chars(line.data() + comma + 1, line.data() + line.size(), p);
        ASSERT_TRUE(b.ec == std::errc() && b.ptr == line.data() + comma) << what << ": " << line;
        ASSERT_TRUE(q.ec == std::errc() && q.ptr == line.data() + line.size()) << what << ": " << line;
        // Balances must rise strictly, so the rows are sorted and hold no duplicate balance.
        if (previous) {
            EXPECT_GT(balance, *previous) << what << ": " << line;
        }
        previous = balance;
        EXPECT_GE(p, 1e-15) << what << ": " << line;
        // Each row is looked up by its balance in the distribution and must match to the last bit.
        EXPECT_EQ(p, d.probability(balance)) << what << ": " << line;
        sum += p;
    }
    // Only rows below 1e-15 are dropped, so the rows left must still sum to 1 within 1e-9.
    EXPECT_NEAR(sum, 1, 1e-9) << what;
}

TEST_F(OutlookCliTest, OneSettingIsItsDistributionToTheLastBit)
{
    const struct
    {
        int setting;
        std::int64_t games;
    } cases[] = {{1, 1}, {2, 2}, {4, 5000}, {6, 1200}};
    for (const auto& c : cases) {
        const std::string what = "setting " + text(c.setting) + ", " + text(c.games) + " games";
        const BalanceDistribution d = balanceDistribution(c.setting, c.games);
        const std::vector<std::string> command = {"outlook", "--games", text(c.games), "--setting", text(c.setting)};
        // Returns a copy of the base command with the extra arguments appended, so each call
        // starts from the same command.
        auto with = [&](std::vector<std::string> extra) {
            std::vector<std::string> arguments = command;
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            return arguments;
        };

        const json printed = json::parse(ok(with({"--json"})));
        expectSameFigures(printed, d, what);
        // A single setting is reported as weight 1 at index setting − 1 and 0 at every other
        // index.
        json oneHot = json::array({0, 0, 0, 0, 0, 0});
        oneHot[static_cast<std::size_t>(c.setting - 1)] = 1;
        EXPECT_EQ(printed["weights"], oneHot) << what;

        // The CSV file beside the summary, or instead of it on stdout: the same bytes.
        const std::string summary = ok(with({"--csv", path("outlook.csv")}));
        // Writing the CSV to a file must leave the summary on stdout unchanged from a run without
        // --csv.
        EXPECT_EQ(summary, ok(command)) << what;
        EXPECT_NE(summary.find("P(収支 > 0): "), std::string::npos) << summary;
        const std::string csv = bytesOf(path("outlook.csv"));
        expectCsvOf(csv, d, what);
        // "--csv -" prints the CSV on stdout in place of the summary, and it must be byte for byte
        // the file's content.
        EXPECT_EQ(ok(with({"--csv", "-"})), csv) << what;
    }
}

// The mean and the chance of profit of the mixture are the posterior-weighted sums of the
// per-setting figures at 2000 games, so each case checks the weights and then those two sums.
TEST_F(OutlookCliTest, CountsWeighTheSettingsByTheirPosterior)
{
    constexpr std::int64_t games = 2000;
    const auto all = settingBalanceDistributions(games);
    const struct
    {
        std::int64_t g, b, r;
        std::optional<SettingWeights> prior;
        std::string priorText;
    } cases[] = {
        {3000, 14, 7, std::nullopt, ""},
        {8000, 27, 14, SettingWeights{1, 1, 1, 1, 0.5, 0.25}, "1,1,1,1,0.5,0.25"},
        {10, 1, 1, std::nullopt, ""},
        {0, 0, 0, SettingWeights{0, 0, 3, 1, 0, 0}, "0,0,3,1,0,0"},
        {200000, 700, 350, SettingWeights{0, 2, 0, 0, 0, 1}, "0,2,0,0,0,1"},
    };
    for (const auto& c : cases) {
        const std::string observed = text(c.g) + "," + text(c.b) + "," + text(c.r);
        std::vector<std::string> arguments = {"outlook", "--games", text(games), "--observed", observed, "--json"};
        if (c.prior) {
            arguments.push_back("--prior");
            arguments.push_back(c.priorText);
        }
        const json printed = json::parse(ok(arguments));
        const SettingWeights expected = posteriorByHand(c.g, c.b, c.r, c.prior);
        double mean = 0, profit = 0;
        ASSERT_EQ(printed["weights"].size(), 6u) << observed;
        for (std::size_t s = 0; s < 6; ++s) {
            const double w = printed["weights"][s].get<double>();
            EXPECT_NEAR(w, expected[s], 1e-12) << observed << " " << c.priorText << ", setting " << s + 1;
            // A setting whose prior is zero must print exactly 0, not a value that is merely near
            // zero.
            if (c.prior && (*c.prior)[s] == 0) {
                EXPECT_EQ(w, 0) << observed << ", setting " << s + 1;
            }
            mean += expected[s] * all[s].mean;
            profit += expected[s] * all[s].probabilityOfProfit;
        }
        // The mean uses a relative tolerance, since its size depends on the counts; p_profit lies
        // in [0, 1], so an absolute tolerance is enough there.
        EXPECT_NEAR(printed["mean"].get<double>(), mean, 1e-9 * std::abs(mean)) << observed;
        EXPECT_NEAR(printed["p_profit"].get<double>(), profit, 1e-12) << observed;
        EXPECT_EQ(printed["games"], games);
    }

    // A hidden setting weighs each setting equally.
    const json hidden = json::parse(ok({"outlook", "--games", text(games), "--setting", "?", "--json"}));
    double mean = 0;
    for (std::size_t s = 0; s < 6; ++s) {
        // A hidden setting prints each weight as exactly 1.0/6, not a value computed from counts.
        EXPECT_EQ(hidden["weights"][s].get<double>(), 1.0 / 6);
        mean += all[s].mean / 6;
    }
    EXPECT_NEAR(hidden["mean"].get<double>(), mean, 1e-9 * std::abs(mean));

    // A .sim file gives the counts estimate takes from it: G = 5, one BIG and one REG.
    writeSmallRun(path("small.sim"));
    // Reading the counts from the file must give the same output, byte for byte, as typing them as
    // --observed 5,1,1.
    EXPECT_EQ(ok({"outlook", "--games", "300", "--from", path("small.sim"), "--prior", "1,2,3,4,5,6", "--json"}),
              ok({"outlook", "--games", "300", "--observed", "5,1,1", "--prior", "1,2,3,4,5,6", "--json"}));
    // The mixture's CSV is its distribution's.
    const json fromFile = json::parse(ok({"outlook", "--games", "300", "--from", path("small.sim"), "--json"}));
    const SettingWeights weights = fromFile["weights"].get<SettingWeights>();
    // With no prior the file's weights must equal the hand posterior for 5 games, 1 BIG and 1 REG.
    const SettingWeights byHand = posteriorByHand(5, 1, 1, std::nullopt);
    for (std::size_t s = 0; s < 6; ++s)
        EXPECT_NEAR(weights[s], byHand[s], 1e-12) << "setting " << s + 1;
    ok({"outlook", "--games", "300", "--from", path("small.sim"), "--csv", path("mixed.csv")});
    // The CSV is checked against the mixture built from the weights the command printed, at 300
    // games.
    expectCsvOf(bytesOf(path("mixed.csv")), mixBalanceDistributions(settingBalanceDistributions(300), weights),
                "the mixture of small.sim");
}

// Checks that --help contains both sentences defining a run, verbatim.
TEST_F(OutlookCliTest, HelpSaysWhatARunOfNGamesIs)
{
    const std::string help = ok({"outlook", "--help"});
    for (const std::string words :
         {"A run of N games is N normal games on a fresh machine (the first game takes a bet).",
          "A bonus won on the N-th game is played out: its games, medals and bets count, its games are not among "
          "the N."})
        EXPECT_NE(help.find(words), std::string::npos) << help;
}

// Each bad command must be refused with a message containing the expected text. Several cases also
// pass --csv, to show that a refusal is made before any output file is created.
TEST_F(OutlookCliTest, BadInputIsOneLineOnStderrAndWritesNothing)
{
    writeSmallRun(path("small.sim"));
    std::ofstream(path("notes.txt")) << "hello";
    const std::string csv = path("out.csv");
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected; // in the message
    } cases[] = {
        {{"outlook", "--games", "0", "--setting", "1", "--csv", csv}, "1 to 10000000"},
        {{"outlook", "--games", "10000001", "--setting", "1", "--csv", csv}, "1 to 10000000"},
        {{"outlook", "--games", "-5", "--setting", "1"}, "1 to 10000000"},
        {{"outlook", "--games", "ten", "--setting", "1"}, "--games"},
        {{"outlook", "--setting", "1"}, "--games"},
        {{"outlook", "--games", "10", "--setting", "7", "--csv", csv}, "--setting '7'"},
        {{"outlook", "--games", "10", "--setting", "0"}, "--setting '0'"},
        {{"outlook", "--games", "10", "--setting", "1,2"}, "--setting"},
        {{"outlook", "--games", "10", "--observed", "10,6,5", "--csv", csv}, "BIG + REG (6 + 5)"},
        {{"outlook", "--games", "10", "--observed", "10,6"}, "G,B,R"},
        {{"outlook", "--games", "10", "--observed", "10,1,1,1"}, "G,B,R"},
        {{"outlook", "--games", "10", "--observed", "10,x,1"}, "--observed"},
        {{"outlook", "--games", "10", "--observed", "10,-1,1"}, "--observed"},
        {{"outlook", "--games", "10", "--observed", ""}, "--observed"},
        {{"outlook", "--games", "10", "--observed", "10,1,1", "--prior", "1,1,1,1,1"}, "--prior"},
        {{"outlook", "--games", "10", "--observed", "10,1,1", "--prior", "0,0,0,0,0,0"}, "--prior"},
        {{"outlook", "--games", "10", "--observed", "10,1,1", "--prior", "1,1,x,1,1,1"}, "--prior"},
        {{"outlook", "--games", "10", "--from", path("small.sim"), "--prior", "1,-1,1,1,1,1"}, "--prior"},
        {{"outlook", "--games", "10", "--setting", "2", "--prior", "1,1,1,1,1,1"}, "--prior"},
        {{"outlook", "--games", "10"}, "one of --setting, --observed and --from"},
        {{"outlook", "--games", "10", "--setting", "1", "--observed", "10,1,1"}, "only one of"},
        {{"outlook", "--games", "10", "--observed", "10,1,1", "--from", path("small.sim")}, "only one of"},
        {{"outlook", "--games", "10", "--setting", "?", "--from", path("small.sim"), "--observed", "1,0,0"},
         "only one of"},
        {{"outlook", "--games", "10", "--from", path("missing.sim"), "--csv", csv}, "missing.sim"},
        {{"outlook", "--games", "10", "--from", path("notes.txt")}, "notes.txt"},
        {{"outlook", "--games", "10", "--setting", "1", "--csv", ""}, "--csv"},
        {{"outlook", "--games", "10", "--setting", "1", "--csv", "-", "--json"}, "--json"},
    };
    for (const auto& c : cases) {
        expectRefused(c.arguments, c.expected);
        // After every refusal the folder still holds only notes.txt and small.sim, so no refused
        // command leaves out.csv or any other file behind.
        EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"notes.txt", "small.sim"})) << shownCommand(c.arguments);
    }
}

} // namespace
