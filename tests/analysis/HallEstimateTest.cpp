// A hall's data: the CSV the window saves reads back through the reader estimate --csv uses, the
// machine's column is found by one rule, and a row's figures are the posterior's and the outlook's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/HallEstimate.h"
#include "tests/common/ScratchFolder.h"

namespace {

// The saved bytes are checked before reading back, so the writer's output is fixed exactly: a
// header line first, then one line per machine in vector order, each ending in a bare newline.
TEST(HallEstimateTest, SavedMachinesReadBackWithTheirNumbers)
{
    ScratchFolder folder("hall-estimate");
    const std::vector<HallMachine> machines = {
        {"101", {3000, 14, 7}}, {"corner, \"new\"", {8000, 27, 14}}, {"", {0, 0, 0}}};
    const std::string path = folder.pathOf("hall.csv");
    writeHallCsvFile(path, machines);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    // A name holding a comma and quotes is written inside quotes with each inner quote doubled,
    // and reading it back must undo both.
    EXPECT_EQ(bytes, "machine,games,big,reg\n101,3000,14,7\n\"corner, \"\"new\"\"\",8000,27,14\n,0,0,0\n");

    const std::vector<HallMachine> read = readHallCsvFile(path);
    ASSERT_EQ(read.size(), machines.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].machine, machines[i].machine);
        EXPECT_EQ(read[i].counts.games, machines[i].counts.games);
        EXPECT_EQ(read[i].counts.big, machines[i].counts.big);
        EXPECT_EQ(read[i].counts.reg, machines[i].counts.reg);
    }

    // A bad row refuses the file, naming its line, as estimate --csv does.
    std::ofstream(path, std::ios::binary) << "machine,games,big,reg\n1,10,1,1\n2,10,6,5\n";
    try {
        readHallCsvFile(path);
        FAIL() << "read a file with B + R > G";
    } catch (const HallCsvError& error) {
        EXPECT_NE(std::string(error.what()).find("line 3: BIG + REG (6 + 5)"), std::string::npos) << error.what();
        EXPECT_EQ(error.problem, HallCsvError::Problem::TooManyBonuses);
        EXPECT_EQ(error.line, 3);
    }
    // A window names the cell in its own words from what the error carries.
    std::ofstream(path, std::ios::binary) << "machine,games,big,reg\n1,10,1,1\n\n2,1x,1,1\n";
    try {
        readHallCsvFile(path);
        FAIL() << "read a file with a blank line between rows";
    } catch (const HallCsvError& error) {
        EXPECT_EQ(error.problem, HallCsvError::Problem::BlankLine);
        EXPECT_EQ(error.line, 3);
    }
    std::ofstream(path, std::ios::binary) << "machine,games,big,reg\n1,1x,1,1\n";
    try {
        readHallCsvFile(path);
        FAIL() << "read a count that is not a number";
    } catch (const HallCsvError& error) {
        // The error carries the problem kind, line, column name and raw cell text apart from its
        // message.
        EXPECT_EQ(error.problem, HallCsvError::Problem::NotACount);
        EXPECT_EQ(error.line, 2);
        EXPECT_EQ(error.column, "games");
        EXPECT_EQ(error.cell, "1x");
    }
    // A file that cannot be opened throws AnalysisFileError, a different type from the row errors
    // above.
    EXPECT_THROW(readHallCsvFile(folder.pathOf("missing.csv")), AnalysisFileError);
}

TEST(HallEstimateTest, TheMachineIsTheColumnSoNamedOrTheFirstOther)
{
    const struct
    {
        std::string header;
        std::optional<std::size_t> machine;
    } cases[] = {
        {"machine,games,big,reg", 0},     {"games,big,reg,machine", 3}, {"note,games,big,reg,machine", 4},
        {"games,台番号,big,reg,note", 1}, {"games,big,note,reg,no", 2}, {"reg,big,games", std::nullopt},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.header + "\n");
        const HallCsvReader reader(in, "test");
        // A header named machine is the machine column wherever it sits; otherwise it is the first
        // header that is not games, big or reg, as note before no. With only the three count
        // columns, machine() is empty rather than an error.
        EXPECT_EQ(reader.columns().machine(), c.machine) << c.header;
    }
}

TEST(HallEstimateTest, ARowIsItsPosteriorAndItsOutlook)
{
    const std::array<BalanceDistribution, 6> perSetting = settingBalanceDistributions(500);
    // The row's posterior is compared with estimateSetting's on this same prior, so the row must
    // take exactly that function's result.
    const SettingPrior prior = {1, 1, 1, 1, 0.5, 0.25};
    for (const BonusCounts& counts : {BonusCounts{8000, 27, 14}, BonusCounts{0, 0, 0}}) {
        const HallRowEstimate row = estimateHallRow(counts, prior, &perSetting);
        const SettingPosterior expected = estimateSetting(counts, prior);
        EXPECT_EQ(row.setting.posterior, expected.posterior);
        // The high-setting figure is the sum of the last two of the six posterior entries.
        EXPECT_EQ(row.highSettings, expected.posterior[4] + expected.posterior[5]);
        const MixtureOutlook outlook = mixtureOutlook(perSetting, expected.posterior);
        // The outlook is filled only when per-setting distributions are passed; with none it stays
        // empty.
        ASSERT_TRUE(row.next);
        EXPECT_EQ(row.next->mean, outlook.mean);
        EXPECT_EQ(row.next->probabilityOfProfit, outlook.probabilityOfProfit);
        // When the posterior is tied, no single most likely setting is reported.
        EXPECT_EQ(mostLikelySetting(row.setting), expected.tied() ? std::nullopt : std::optional(expected.mostLikely));
        EXPECT_FALSE(estimateHallRow(counts, std::nullopt).next);
    }
}

} // namespace
