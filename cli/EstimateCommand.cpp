// dizaruvad-cli estimate: which setting the counts point to, for one machine or a hall of them.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "analysis/SettingEstimate.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/FileTally.h"
#include "cli/HallEstimate.h"
#include "cli/JsonText.h"
#include "cli/OptionValues.h"
#include "cli/TextTable.h"

namespace {

// The counts come from one source only: a .sim file tallied block by block by simFileCounts, or
// all three of --games, --big and --reg. Giving both, or only some of the three, throws
// CliUsageError before anything is read. Each typed count must be a whole number from 0 up.
BonusCounts countsOf(const EstimateOptions& options)
{
    const bool anyCount = options.games || options.big || options.reg;
    if (options.file && anyCount)
        throw CliUsageError("estimate takes a FILE or --games, --big and --reg, not both");
    if (options.file)
        return simFileCounts(*options.file);
    if (!options.games || !options.big || !options.reg)
        throw CliUsageError("estimate needs a FILE, or all of --games, --big and --reg");
    BonusCounts counts;
    counts.games = wholeNumberValue("--games", *options.games, 0, INT64_MAX);
    counts.big = wholeNumberValue("--big", *options.big, 0, INT64_MAX);
    counts.reg = wholeNumberValue("--reg", *options.reg, 0, INT64_MAX);
    return counts;
}

// "1 and 2", "1, 2 and 3".
std::string settingList(const std::vector<int>& settings)
{
    // Empty input gives empty text; otherwise each later number is joined by ", " and the last by
    // " and ". For {1, 2, 3}, i = 1 adds ", " since 2 is not the size, and i = 2 adds " and ".
    std::string text;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (i > 0)
            text += i + 1 == settings.size() ? " and " : ", ";
        text += std::to_string(settings[i]);
    }
    return text;
}

} // namespace

int estimateCommand(const EstimateOptions& options, std::ostream& out)
{
    // --csv is checked first, so a hall's CSV takes over the whole command and hallEstimateCommand
    // does its own checks of the other options.
    if (options.csv)
        return hallEstimateCommand(options, out);
    if (options.next)
        throw CliUsageError("--next goes with --csv; for one machine, outlook --observed G,B,R --games N");
    const BonusCounts counts = countsOf(options);
    std::optional<SettingPrior> prior;
    if (options.prior)
        prior = priorValue("--prior", *options.prior);
    const SettingPosterior result = estimateSetting(counts, prior);

    if (options.json) {
        Json posterior = Json::array();
        for (double p : result.posterior)
            posterior.push_back(p);
        // A tie names no setting: most_likely is null and tied lists the settings sharing the top.
        Json tied = Json::array();
        if (result.tied())
            for (int setting : result.topSettings)
                tied.push_back(setting);
        printJson(out, {{"games", counts.games},
                        {"big", counts.big},
                        {"reg", counts.reg},
                        {"posterior", posterior},
                        {"most_likely", result.tied() ? Json(nullptr) : Json(result.mostLikely)},
                        {"tied", tied},
                        {"expected_payout_rate", result.expectedPayoutRate}});
        return kCliOk;
    }

    // A count above zero is followed by its rate per game through oddsText; for example, 40 BIG in
    // 8000 games passes 40 / 8000 = 0.005. A zero count is printed bare.
    auto observed = [&](std::int64_t count) {
        return std::to_string(count) + (count > 0 ? " (" + oddsText(double(count) / double(counts.games)) + ")" : "");
    };
    out << "Games " << counts.games << ", BIG " << observed(counts.big) << ", REG " << observed(counts.reg) << "\n\n";
    TextTable table;
    table.addRow({"Setting", "Posterior"});
    for (std::size_t i = 0; i < result.posterior.size(); ++i)
        table.addRow({std::to_string(i + 1), percentText(result.posterior[i], 4)});
    table.print(out);
    // topSettings holds settings numbered from 1, so setting s sits at index s − 1, and front()
    // needs at least one setting there. On a tie every listed setting shares this same posterior,
    // which is why one figure is printed with "each".
    const double topPosterior = result.posterior[static_cast<std::size_t>(result.topSettings.front() - 1)];
    out << "\nMost likely setting: ";
    if (result.tied())
        out << "none, settings " << settingList(result.topSettings) << " tie (" << percentText(topPosterior)
            << " each)\n";
    else
        out << result.mostLikely << " (" << percentText(topPosterior) << ")\n";
    out << "Expected payout rate: " << percentText(result.expectedPayoutRate) << " (posterior-weighted)\n";
    return kCliOk;
}
