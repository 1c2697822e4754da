// estimate --csv: a hall's CSV in, one posterior per machine out, every column carried through.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/SettingEstimate.h"
#include "tests/cli/CliFolderTest.h"

using nlohmann::json;

namespace {

// Fixture for estimate --csv; besides the base helpers it adds write, which stores raw bytes under
// a test file name.
class HallEstimateCliTest : public CliFolderTest
{
protected:
    HallEstimateCliTest() : CliFolderTest("hall-estimate-cli") {}

    void write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps the CRLF line ends and non-UTF-8 bytes of each input exactly as given,
        // since text mode may translate line ends on some platforms.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
};

// Formats a double as the exact CSV comparison needs it: std::to_chars without a format gives the
// shortest text that reads back to the same value, and 32 characters hold any double in that form.
// The string runs from the buffer to the returned end pointer.
std::string shortest(double value)
{
    char buffer[32];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

// What follows a row's own cells: p1 to p6, most_likely, p_high, expected_payout_rate.
std::string posteriorCells(const BonusCounts& counts, const std::optional<SettingPrior>& prior)
{
    // The expected cells come from estimateSetting itself, so the test checks how the CSV carries
    // the numbers rather than the numbers.
    const SettingPosterior result = estimateSetting(counts, prior);
    std::string cells;
    for (double p : result.posterior)
        cells += "," + shortest(p);
    // A tie (the row with no games) names no setting.
    cells += "," + (result.tied() ? std::string() : std::to_string(result.mostLikely));
    // p_high adds the posteriors of settings 5 and 6, at indices 4 and 5.
    cells += "," + shortest(result.posterior[4] + result.posterior[5]);
    cells += "," + shortest(result.expectedPayoutRate);
    return cells;
}

// A hall as a spreadsheet saves it: a byte order mark, CRLF line ends, the counts among other
// columns in an order of their own, quoted cells with commas, quotes and a line end, blank lines
// at the end.
const std::string kHall = "\xEF\xBB\xBF"
                          "machine,reg,note,games,big\r\n"
                          "101,7,\"corner, by the door\",3000,14\r\n"
                          "102,14,\"\"\"new\"\" sign\",8000,27\r\n"
                          "103,0,\"two\r\nlines\",0,0\r\n"
                          "104,2,plain,500,1\r\n"
                          "\r\n"
                          "\r\n";
// Each entry is {games, big, reg}, read from its row's own column order: row 101 has reg 7, games
// 3000 and big 14, giving {3000, 14, 7}. The third row has no games at all.
const BonusCounts kHallCounts[] = {{3000, 14, 7}, {8000, 27, 14}, {0, 0, 0}, {500, 1, 2}};
// Each row's cells as they must come back, with quoting, doubled quotes and the quoted CRLF
// untouched; the expected text below ends each row with \n, not CRLF, and its header has no byte
// order mark.
const std::string kHallCells[] = {"101,7,\"corner, by the door\",3000,14", "102,14,\"\"\"new\"\" sign\",8000,27",
                                  "103,0,\"two\r\nlines\",0,0", "104,2,plain,500,1"};

TEST_F(HallEstimateCliTest, EveryRowKeepsItsCellsAndGainsItsPosterior)
{
    write("hall.csv", kHall);
    const struct
    {
        std::vector<std::string> extra;
        std::optional<SettingPrior> prior;
    } cases[] = {{{}, std::nullopt}, {{"--prior", "1,1,1,1,0.5,0.25"}, SettingPrior{1, 1, 1, 1, 0.5, 0.25}}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"estimate", "--csv", path("hall.csv")};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        // The two blank lines at the end of kHall add no rows, so four data rows follow the
        // header.
        const std::string printed = ok(arguments);
        std::string expected = "machine,reg,note,games,big,p1,p2,p3,p4,p5,p6,most_likely,p_high,expected_payout_rate\n";
        for (std::size_t row = 0; row < std::size(kHallCounts); ++row)
            expected += kHallCells[row] + posteriorCells(kHallCounts[row], c.prior) + "\n";
        EXPECT_EQ(printed, expected);
        EXPECT_TRUE(err.str().empty()) << err.str();

        // Standard input gives the same.
        in.str(kHall);
        in.clear();
        // A file name of - reads standard input.
        arguments[2] = "-";
        EXPECT_EQ(ok(arguments), expected);
    }
}

TEST_F(HallEstimateCliTest, JsonIsAnArrayOfTheSameRows)
{
    write("hall.csv", kHall);
    // Keys in the order of the columns: read back keeping their order.
    const nlohmann::ordered_json rows =
        nlohmann::ordered_json::parse(ok({"estimate", "--csv", path("hall.csv"), "--json"}));
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), std::size(kHallCounts));
    const std::vector<std::string> keys = {
        "machine", "reg", "note", "games", "big",         "p1",     "p2",
        "p3",      "p4",  "p5",   "p6",    "most_likely", "p_high", "expected_payout_rate"};
    const std::string notes[] = {"corner, by the door", "\"new\" sign", "two\r\nlines", "plain"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const BonusCounts& counts = kHallCounts[i];
        const SettingPosterior result = estimateSetting(counts);
        std::vector<std::string> printedKeys;
        for (const auto& item : row.items())
            printedKeys.push_back(item.key());
        EXPECT_EQ(printedKeys, keys);
        // machine stays a string while games, big and reg must equal integers, so count columns
        // become JSON numbers and other cells stay text; the note has its quotes undoubled and the
        // quoted CRLF kept.
        EXPECT_EQ(row["machine"], std::to_string(101 + i));
        EXPECT_EQ(row["note"], notes[i]);
        EXPECT_EQ(row["games"], counts.games);
        EXPECT_EQ(row["big"], counts.big);
        EXPECT_EQ(row["reg"], counts.reg);
        for (std::size_t s = 0; s < 6; ++s)
            EXPECT_EQ(row["p" + std::to_string(s + 1)].get<double>(), result.posterior[s]);
        // The row with no games ties; its most_likely is null in JSON where the CSV leaves the
        // cell empty.
        if (result.tied())
            EXPECT_TRUE(row["most_likely"].is_null()) << i;
        else
            EXPECT_EQ(row["most_likely"], result.mostLikely);
        EXPECT_EQ(row["p_high"].get<double>(), result.posterior[4] + result.posterior[5]);
        EXPECT_EQ(row["expected_payout_rate"].get<double>(), result.expectedPayoutRate);
    }

    // A cell that is not UTF-8 is carried through a CSV as it is, but JSON cannot hold it.
    write("latin1.csv", "note,games,big,reg\nok,10,1,1\ncaf\xe9,10,1,1\n");
    // Index 2 is that row in the output; its first 12 characters are the four-byte note, a comma
    // and the three counts with their commas, copied unchanged.
    EXPECT_EQ(csvLines(ok({"estimate", "--csv", path("latin1.csv")}))[2].substr(0, 12), "caf\xe9,10,1,1,");
    EXPECT_EQ(cli({"estimate", "--csv", path("latin1.csv"), "--json"}), 2);
    EXPECT_NE(err.str().find("line 3: a cell is not UTF-8 text"), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());

    // A header alone is an empty hall.
    write("empty.csv", "games,big,reg\n");
    // A hall with no rows prints an empty array, or in CSV only the header with the posterior
    // columns added.
    EXPECT_EQ(ok({"estimate", "--csv", path("empty.csv"), "--json"}), "[]\n");
    EXPECT_EQ(ok({"estimate", "--csv", path("empty.csv")}),
              "games,big,reg,p1,p2,p3,p4,p5,p6,most_likely,p_high,expected_payout_rate\n");
}

TEST_F(HallEstimateCliTest, NextGamesAreTheOutlookOfEachRow)
{
    write("hall.csv", kHall);
    const std::string games = "800";
    // --next adds next_mean and next_p_profit after the posterior columns.
    const std::vector<std::string> lines = csvLines(ok({"estimate", "--csv", path("hall.csv"), "--next", games}));
    EXPECT_EQ(lines[0], "machine,reg,note,games,big,p1,p2,p3,p4,p5,p6,most_likely,p_high,expected_payout_rate,"
                        "next_mean,next_p_profit");
    const json rows =
        json::parse(ok({"estimate", "--csv", path("hall.csv"), "--next", games, "--prior", "1,2,3,3,2,1", "--json"}));
    ASSERT_EQ(rows.size(), std::size(kHallCounts));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BonusCounts& c = kHallCounts[i];
        const std::string observed =
            std::to_string(c.games) + "," + std::to_string(c.big) + "," + std::to_string(c.reg);
        // Each row must match outlook run on its own counts with the same number of next games:
        // the JSON rows, made with a prior, against outlook with that prior, and the CSV, made
        // without, against outlook without.
        const json outlook = json::parse(ok({"outlook", "--observed", observed, "--games", games, "--json"}));
        const json withPrior =
            json::parse(ok({"outlook", "--observed", observed, "--games", games, "--prior", "1,2,3,3,2,1", "--json"}));
        // Close rather than equal: within 1e-9 for the mean and 1e-12 for the probability.
        EXPECT_NEAR(rows[i]["next_mean"].get<double>(), withPrior["mean"].get<double>(), 1e-9) << observed;
        EXPECT_NEAR(rows[i]["next_p_profit"].get<double>(), withPrior["p_profit"].get<double>(), 1e-12) << observed;

        // The CSV's figures: the row's last two cells (the third row's quoted line end takes two lines).
        const std::string& line = lines[i < 2 ? i + 1 : i + 2];
        const std::size_t last = line.rfind(',');
        // Searching back from just before the last comma finds the one before it, so for a line
        // ending ",a,b" the two substrings are a and b.
        const std::size_t before = line.rfind(',', last - 1);
        EXPECT_NEAR(std::stod(line.substr(before + 1, last - before - 1)), outlook["mean"].get<double>(), 1e-9) << line;
        EXPECT_NEAR(std::stod(line.substr(last + 1)), outlook["p_profit"].get<double>(), 1e-12) << line;
    }
}

TEST_F(HallEstimateCliTest, ABadRowRefusesTheFileNamingItsLine)
{
    const struct
    {
        std::string csv;
        std::string expected; // in the message
    } cases[] = {
        {"", "is empty"},
        {"\n", "line 1: the header names no column games"},
        {"machine,games,big\n1,10,1\n", "line 1: the header names no column reg"},
        {"Games,Big,Reg\n10,1,1\n", "line 1: the header names no column games"},
        {"games,big,reg,games\n10,1,1,10\n", "line 1: the header names the column 'games' twice"},
        {"games,big,reg,p1\n10,1,1,x\n", "line 1: the header has a column 'p1'"},
        {"games,big,reg\n10,1,1\n10,1\n", "line 3: 2 cells where the header has 3: a cell is missing"},
        {"games,big,reg\n10,1,1,4\n", "line 2: 4 cells where the header has 3"},
        {"games,big,reg\n10,,1\n", "line 2: the cell of big is empty"},
        {"games,big,reg\r\n10,1,1\r\nx,1,1\r\n", "line 3: games 'x' is not a whole number of 0 or more"},
        {"games,big,reg\n10,-1,1\n", "line 2: big '-1' is not a whole number"},
        {"games,big,reg\n10,1,1.5\n", "line 2: reg '1.5' is not a whole number"},
        {"games,big,reg\n99999999999999999999,1,1\n", "line 2: games '99999999999999999999' is not"},
        {"games,big,reg\n10,1,1\n10,6,5\n", "line 3: BIG + REG (6 + 5) is more than the games played (10)"},
        {"games,big,reg\n10,1,1\n\n10,1,1\n", "line 3: a blank line between rows"},
        {"note,games,big,reg\n\"a\nb\",10,1,1\nc,x,1,1\n", "line 4: games 'x'"},
        {"note,games,big,reg\n\"open,10,1,1\n", "line 2: a quoted field is not closed"},
        {"note,games,big,reg\n\"a\"b,10,1,1\n", "line 2: text after the closing quote"},
        {"games,big,reg\n10,1,1\n12,0,0\n5,2,4\n", "line 4: BIG + REG (2 + 4)"},
    };
    // Header names are case-sensitive and may not repeat or take an output name such as p1; a
    // blank line between rows is refused though trailing ones are not; BIG + REG may not exceed
    // games, as 6 + 5 over 10 shows.
    for (const auto& c : cases) {
        write("hall.csv", c.csv);
        // Every case must fail the same way with and without --json: exit 2, one line on err and
        // nothing on out.
        for (const bool json : {false, true}) {
            std::vector<std::string> arguments = {"estimate", "--csv", path("hall.csv")};
            if (json)
                arguments.push_back("--json");
            EXPECT_EQ(cli(arguments), 2) << c.csv;
            const std::string message = err.str();
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.csv << ": " << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.csv << ": " << message;
            EXPECT_TRUE(out.str().empty()) << c.csv;
        }
    }
}

// Each case must be refused with a message containing the given text; --csv excludes a FILE and
// the single-machine --games, --big and --reg.
TEST_F(HallEstimateCliTest, OptionsThatDoNotGoTogetherAreRefused)
{
    write("hall.csv", "games,big,reg\n10,1,1\n");
    // small.sim exists, so the first case fails on combining options rather than on a missing
    // file.
    writeSmallRun(path("small.sim"));
    const std::string hall = path("hall.csv");
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{"estimate", "--csv", hall, path("small.sim")}, "no FILE, --games, --big or --reg"},
        {{"estimate", "--csv", hall, "--games", "10"}, "no FILE, --games, --big or --reg"},
        {{"estimate", "--csv", hall, "--reg", "1"}, "no FILE, --games, --big or --reg"},
        {{"estimate", "--games", "10", "--big", "1", "--reg", "1", "--next", "100"}, "--next goes with --csv"},
        {{"estimate", "--csv", hall, "--next", "0"}, "--next must be 1 to 10000000"},
        {{"estimate", "--csv", hall, "--next", "10000001"}, "--next must be 1 to 10000000"},
        {{"estimate", "--csv", hall, "--prior", "1,1,1"}, "--prior"},
        {{"estimate", "--csv", ""}, "--csv needs a file name"},
        {{"estimate", "--csv", path("missing.csv")}, "missing.csv"},
        {{"estimate", "--csv", path("")}, "it is a folder, not a file"},
    };
    // --next is allowed only with --csv and only from 1 to 10000000, a --prior of three values is
    // refused, and an empty --csv name or a name that is a folder is refused.
    for (const auto& c : cases)
        expectRefused(c.arguments, c.expected);
}

} // namespace
