// dizaruvad-cli outlook: what the next N games hold for a player's balance, exactly, at a known
// setting or at the settings the counts seen so far point to.
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "analysis/BalanceDistribution.h"
#include "analysis/SettingEstimate.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/FileTally.h"
#include "cli/JsonText.h"
#include "cli/OptionValues.h"
#include "cli/TextTable.h"
#include "model/MachineNumbers.h"
#include "platform/AtomicFileWriter.h"

namespace {

using machine::kYenPerMedal;
// Balances less likely than this are left out of the CSV: below the rounding of the sums.
constexpr double kSmallestListed = 1e-15;
// The CSV is handed on in pieces of about this size.
constexpr std::size_t kCsvPiece = std::size_t{1} << 16;

// The setting weights the outlook is worked out for, and the lines that say where they come from.
struct Weights
{
    SettingWeights weights{};
    int setting = 0;     // 1 to 6 when one setting has all the weight, else 0
    std::string heading; // the first line of the text
    std::string source;  // what the weights are, above their table; empty for one setting
};

Weights weightsOf(const OutlookOptions& options, std::int64_t games)
{
    const int sources = options.setting.has_value() + options.observed.has_value() + options.from.has_value();
    if (sources == 0)
        throw CliUsageError("outlook needs one of --setting, --observed and --from");
    if (sources > 1)
        throw CliUsageError("outlook takes only one of --setting, --observed and --from");
    if (options.prior && options.setting)
        throw CliUsageError("--prior goes with --observed or --from, not with --setting");

    Weights w;
    const std::string next = std::to_string(games) + " games";
    if (options.setting) {
        w.setting = settingValue("--setting", *options.setting);
        if (w.setting > 0) {
            w.weights[static_cast<std::size_t>(w.setting - 1)] = 1;
            w.heading = next + " at setting " + std::to_string(w.setting);
        } else {
            w.weights.fill(1.0 / 6);
            w.heading = next + " at a hidden setting";
            w.source = "Setting weights (each setting equally likely):";
        }
        return w;
    }

    std::optional<SettingPrior> prior;
    if (options.prior)
        prior = priorValue("--prior", *options.prior);
    BonusCounts counts;
    if (options.from) {
        counts = simFileCounts(*options.from);
    } else {
        const auto observed = observedCountsValue("--observed", *options.observed);
        counts = {observed[0], observed[1], observed[2]};
    }
    w.weights = estimateSetting(counts, prior).posterior;
    w.heading = "Next " + next + " of a machine that gave BIG " + std::to_string(counts.big) + " and REG "
                + std::to_string(counts.reg) + " in " + std::to_string(counts.games) + " games"
                + (options.from ? " (" + (*options.from == "-" ? kStandardInputName : *options.from) + ")" : "");
    w.source = std::string("Setting weights (the posterior of estimate, ")
               + (prior ? "with the prior given" : "uniform prior") + "):";
    return w;
}

// balance,probability: every balance of probability 1e-15 or more, ascending, each probability in
// its shortest round-trip text; handed to sink in pieces.
template <typename Sink>
void writeDistributionCsv(const BalanceDistribution& d, Sink&& sink)
{
    std::string text = "balance,probability\n";
    char number[32];
    for (std::size_t i = 0; i < d.probabilities.size(); ++i) {
        if (!(d.probabilities[i] >= kSmallestListed))
            continue;
        text.append(number, std::to_chars(number, number + sizeof number, d.first + static_cast<std::int64_t>(i)).ptr);
        text += ',';
        appendShortestText(text, d.probabilities[i]);
        text += '\n';
        if (text.size() >= kCsvPiece) {
            sink(text);
            text.clear();
        }
    }
    sink(text);
}

Json outlookJson(const BalanceDistribution& d, const SettingWeights& weights)
{
    Json weightList = Json::array();
    for (double weight : weights)
        weightList.push_back(weight);
    Json percentiles = Json::object();
    for (std::size_t i = 0; i < kSummaryPercentiles.size(); ++i)
        percentiles[std::to_string(kSummaryPercentiles[i])] = d.percentiles[i];
    return {{"games", d.games},
            {"weights", weightList},
            {"mean", d.mean},
            {"sd", d.sd},
            {"p_profit", d.probabilityOfProfit},
            {"percentiles", percentiles}};
}

void printOutlookText(std::ostream& out, const BalanceDistribution& d, const Weights& w)
{
    out << w.heading << "\n\n";
    if (!w.source.empty()) {
        out << w.source << "\n";
        TextTable weights;
        weights.addRow({"Setting", "Weight"});
        for (std::size_t i = 0; i < w.weights.size(); ++i)
            weights.addRow({std::to_string(i + 1), percentText(w.weights[i], 4)});
        weights.print(out);
        out << '\n';
    }

    TextTable moments;
    moments.addRow({"", "mean", "sd"});
    moments.addRow({"balance (medals)", fixedText(d.mean, 2), fixedText(d.sd, 2)});
    moments.addRow({"balance (yen)", fixedText(d.mean * kYenPerMedal, 2), fixedText(d.sd * kYenPerMedal, 2)});
    moments.print(out);
    out << '\n';

    TextTable percentiles;
    std::vector<std::string> header = {"percentile"};
    std::vector<std::string> medals = {"balance (medals)"};
    std::vector<std::string> yen = {"balance (yen)"};
    for (std::size_t i = 0; i < kSummaryPercentiles.size(); ++i) {
        header.push_back(std::to_string(kSummaryPercentiles[i]));
        medals.push_back(std::to_string(d.percentiles[i]));
        yen.push_back(std::to_string(d.percentiles[i] * kYenPerMedal));
    }
    percentiles.addRow(header);
    percentiles.addRow(medals);
    percentiles.addRow(yen);
    percentiles.print(out);
    out << '\n';
    out << "P(収支 > 0): " << fixedText(d.probabilityOfProfit, 4) << '\n';
}

} // namespace

int outlookCommand(const OutlookOptions& options, std::ostream& out)
{
    if (!options.games)
        throw CliUsageError("--games is required");
    const std::int64_t games = wholeNumberValue("--games", *options.games, 1, kMaxDistributionGames);
    const bool csvToStdout = options.csv && *options.csv == "-";
    if (options.csv && options.csv->empty())
        throw CliUsageError("--csv needs a file name, or - for standard output");
    if (csvToStdout && options.json)
        throw CliUsageError("--csv - prints the CSV instead of the summary: it does not go with --json");
    const Weights w = weightsOf(options, games);

    // The file is started before the work, as stats starts its CSV: a mistyped folder is told at
    // once, not after seconds of work.
    std::optional<AtomicFileWriter> csvFile;
    if (options.csv && !csvToStdout)
        csvFile.emplace(*options.csv);

    const BalanceDistribution d = w.setting > 0
                                      ? balanceDistribution(w.setting, games)
                                      : mixBalanceDistributions(settingBalanceDistributions(games), w.weights);

    if (csvToStdout) {
        writeDistributionCsv(
            d, [&](const std::string& piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
        return kCliOk;
    }
    if (csvFile) {
        writeDistributionCsv(d, [&](const std::string& piece) { csvFile->write(piece); });
        csvFile->commit();
    }
    if (options.json)
        printJson(out, outlookJson(d, w.weights));
    else
        printOutlookText(out, d, w);
    return kCliOk;
}
