// The command line of dizaruvad-cli: its commands and options, parsed with CLI11. Every command
// takes --help; bad input prints one line on stderr and exits with 2, a file that cannot be
// written with 1.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>

#include "analysis/AnalysisErrors.h"
#include "analysis/BalanceDistribution.h"
#include "cli/CliCommands.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "platform/AtomicFileWriter.h"
#include "record/SimFile.h"

#ifndef DIZARUVAD_VERSION
// The fallback when the build defines no version, making --version print "dizaruvad-cli unknown".
#define DIZARUVAD_VERSION "unknown"
#endif

namespace {

// The stop request shared with the stats command, which gets a pointer to it. Each
// InterruptCatcher clears it on construction, so a Ctrl-C from an earlier command cannot stop a
// later one.
std::atomic<bool> interrupted{false};
// A signal handler may only store into lock-free atomics; the build fails if std::atomic<bool> is
// not one.
static_assert(std::atomic<bool>::is_always_lock_free, "the Ctrl-C handler stores into it");

// Only sets the flag and does nothing else inside the signal; the running command polls it and
// decides when to stop. C linkage matches the handler type sigaction expects.
extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

// Catches Ctrl-C while a long command runs, so it can stop cleanly; the previous handling comes
// back afterwards.
class InterruptCatcher
{
public:
    InterruptCatcher()
    {
        // Cleared before the handler is installed, so only a Ctrl-C during this catcher's lifetime
        // counts.
        interrupted.store(false);
        // Zero-initialised, so sa_flags is 0 and no extra sigaction flags are set.
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        // The old disposition is saved in previous_. installed_ records whether installation
        // worked, so the destructor restores the old handling only if it was actually replaced.
        installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
    }
    ~InterruptCatcher()
    {
        if (installed_)
            ::sigaction(SIGINT, &previous_, nullptr);
    }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

private:
    struct sigaction previous_ = {};
    bool installed_ = false;
};

// What a run of N games is, for the commands that work out its balance.
constexpr const char* kRunDefinition =
    "A run of N games is N normal games on a fresh machine (the first game takes a bet). A bonus won on the N-th "
    "game is played out: its games, medals and bets count, its games are not among the N.";

// Makes a CLI11 message fit on one line: each newline becomes a space and trailing spaces are
// dropped, so "a\nb\n" becomes "a b".
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Levenshtein distance (insertions, deletions, substitutions) computed with a single row of
// b.size()+1 cells. Before cell j is overwritten, diagonal holds the previous row's value at j-1.
// Example: "--game" and "--games" differ by one insertion, giving 1.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean --games?" for the nearest candidate within a few edits, else nothing.
std::string suggestion(const std::string& word, const std::vector<std::string>& candidates)
{
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        // Ties keep the earliest candidate. An empty candidate list leaves best empty and yields
        // no suggestion.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Longer words may differ more: "--gmaes" has 7 characters, allowing max(2, 7/3) = 2 edits.
    // Its distance to "--games" is 2 substitutions, so it gets "; did you mean --games?".
    const std::size_t allowed = std::max<std::size_t>(2, word.size() / 3);
    if (best.empty() || bestDistance > allowed)
        return {};
    return "; did you mean " + best + "?";
}

// Collects every spelling of every option, long names with "--" and short ones with "-", as spelt
// on the command line, so suggestion() can compare a mistyped word against them.
std::vector<std::string> optionNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

// Help as a reader wants it: an option's value name once ("--games N", "FILE"), without CLI11's
// REQUIRED and Excludes notes, which the descriptions and the man page say in words.
class HelpFormatter : public CLI::Formatter
{
public:
    // Positionals, flags (type size 0) and options without a value name get nothing. Any other
    // option gets its value name after one space, e.g. " N".
    std::string make_option_opts(const CLI::Option* option) const override
    {
        if (option->get_positional() || option->get_type_size() == 0 || option->get_type_name().empty())
            return {};
        return " " + option->get_type_name();
    }
};

// A text option: its value when given on the command line.
struct TextOption
{
    std::string text;
    CLI::Option* option = nullptr;

    // option must already be set by addText; value() dereferences it unchecked. A given empty text
    // still counts as given.
    std::optional<std::string> value() const { return option->count() > 0 ? std::optional(text) : std::nullopt; }
};

// Binds target.text to the option and records the option in target, so value() can tell whether it
// was given. Returns the option so callers can chain ->required().
CLI::Option* addText(CLI::App& app, TextOption& target, const std::string& name, const std::string& help,
                     const std::string& valueName = "TEXT")
{
    target.option = app.add_option(name, target.text, help)->type_name(valueName);
    return target.option;
}

// Holds the CLI11 application, every option binding and the options structs the commands receive.
// parse() fills the bindings, dispatch() hands them to the chosen command, and describe() reads
// what parse() left behind, so one object must live through all three calls.
class CommandLine
{
public:
    CommandLine()
    {
        app_.formatter(std::make_shared<HelpFormatter>());
        app_.name("dizaruvad-cli");
        app_.description("Command-line companion of Dizaruvad: plays runs of the pachislot machine, shows and "
                         "exports .sim files, and works out the machine's figures, its setting, the outlook of its "
                         "next games and the statistics of many runs.");
        app_.set_version_flag("--version", std::string("dizaruvad-cli ") + DIZARUVAD_VERSION,
                              "Print the version and exit");
        // Exactly one command must be given; without one, parse throws a RequiredError, which
        // describe() turns into "no command given".
        app_.require_subcommand(1);
        app_.set_help_all_flag("--help-all", "Print the help of every command");

        run_ = app_.add_subcommand("run", "Play runs of N normal games into .sim files");
        addText(*run_, runGames_, "--games", "Normal games per run (Play数), 1 or more", "N")->required();
        addText(*run_, runSetting_, "--setting", "Setting 1 to 6, or ? for a hidden one drawn at random (default 1)",
                "S");
        addText(*run_, runRuns_, "--runs", "Number of runs (Sim回数); 2 or more name each file by its run", "K");
        addText(*run_, runSeed_, "--seed", "Seed of the random sequence, 0 to 4294967295 (default: the clock)", "X");
        addText(*run_, runOut_, "--out", "The .sim file to write (with --runs, the base of the names)", "PATH")
            ->required();

        show_ = app_.add_subcommand("show", "Print the report of a .sim file");
        show_->add_option("FILE", showFile_, "The .sim file")->type_name("FILE")->required();
        auto* games = show_->add_flag("--games", showGames_, "Add one line per game");
        auto* json = show_->add_flag("--json", showJson_, "Summary, small wins and bonus rows as JSON");
        // Giving both flags makes parse fail, and describe() reports that as one line.
        json->excludes(games);

        theory_ = app_.add_subcommand("theory", "Exact long-run figures of each setting, the BIG and the REG");
        // Some flags and arguments are bound straight into the public options structs, which need
        // no copying in dispatch().
        theory_->add_flag("--json", theory.json, "Print JSON with full double precision");

        estimate_ = app_.add_subcommand("estimate",
                                        "Which setting is this machine on: the posterior from games, BIGs and REGs");
        // Optional: G, B and R can come from this file or from the options below.
        estimate_->add_option("FILE", estimateFile_, "A .sim file to take G, BIG and REG from")->type_name("FILE");
        addText(*estimate_, estimateGames_, "--games", "Normal games played, G", "N");
        addText(*estimate_, estimateBig_, "--big", "BIGs won, B", "B");
        addText(*estimate_, estimateReg_, "--reg", "REGs won, R", "R");
        addText(*estimate_, estimatePrior_, "--prior", "Prior weights p1,...,p6 (default uniform)", "P1,...,P6");
        addText(*estimate_, estimateCsv_, "--csv",
                "A hall's CSV naming games, big and reg (- reads stdin): one posterior per row, as CSV", "FILE");
        addText(*estimate_, estimateNext_, "--next",
                "With --csv, add the mean balance and P(balance > 0) of each machine's next N games", "N");
        estimate_->add_flag("--json", estimate.json, "Print JSON");

        outlook_ = app_.add_subcommand("outlook", "The exact distribution of the balance after the next N games");
        outlook_->footer(kRunDefinition);
        addText(*outlook_, outlookGames_, "--games",
                "Normal games to come, N (1 to " + std::to_string(kMaxDistributionGames) + ")", "N")
            ->required();
        addText(*outlook_, outlookSetting_, "--setting", "At setting 1 to 6, or ? for each equally likely", "S");
        addText(*outlook_, outlookObserved_, "--observed", "At the setting posterior of G games with B BIGs and R REGs",
                "G,B,R");
        addText(*outlook_, outlookFrom_, "--from", "At the setting posterior of the counts of a .sim file", "FILE");
        addText(*outlook_, outlookPrior_, "--prior", "Prior weights p1,...,p6 of the posterior (default uniform)",
                "P1,...,P6");
        addText(*outlook_, outlookCsv_, "--csv",
                "Write balance,probability for every balance to this CSV file (- prints it instead of the summary)",
                "FILE");
        outlook_->add_flag("--json", outlook.json, "Print the summary as JSON");

        stats_ = app_.add_subcommand("stats", "Many runs of N games on every core: mean, spread, percentiles");
        addText(*stats_, statsGames_, "--games", "Normal games per run, N", "N")->required();
        addText(*stats_, statsRuns_, "--runs",
                "Number of runs, K: at most 2^48 / (P + 1), P the least power of two >= 61 N + 1, and at most "
                "16777216 (262143 at N = 10^7)",
                "K")
            ->required();
        addText(*stats_, statsSetting_, "--setting", "Setting 1 to 6, or ? to draw one per run (default 1)", "S");
        addText(*stats_, statsSeed_, "--seed", "Seed, 0 to 4294967295 (default: the clock, printed)", "X");
        addText(*stats_, statsThreads_, "--threads", "Worker threads (default: every core)", "T");
        addText(*stats_, statsShard_, "--shard", "I/M: play only runs i with i mod M = I", "I/M");
        addText(*stats_, statsCsv_, "--csv", "Write one row per run to this CSV file", "FILE");
        stats_->add_flag("--json", stats.json, "Print the summary as JSON");
        stats_->add_flag("--quiet", stats.quiet, "No progress on stderr");
        stats_->footer("A run of N games is N normal games on a fresh machine (the first game takes a bet).\n"
                       "A bonus won on the N-th game is played out: its games, medals and bets count, its games\n"
                       "are not among the N. The lowest balance is taken with each game's bet placed, before its\n"
                       "payout. The longest gap counts the games since the last bonus, the winning game included.\n"
                       "Intervals of a mean use Student's t with K − 1 degrees of freedom.");

        summarize_ = app_.add_subcommand("summarize", "Merge the stats CSVs of shards into one summary");
        summarize_->add_option("CSV", summarize.files, "Stats CSV files written by stats --csv")
            ->type_name("CSV")
            ->required();
        summarize_->add_flag("--json", summarize.json, "Print the summary as JSON");

        export_ = app_.add_subcommand("export", "Write the play history of a .sim file as CSV");
        export_->add_option("FILE", exportOptions.file, "The .sim file")->type_name("FILE")->required();
        addText(*export_, exportOut_, "--out", "The CSV file to write (default: stdout)", "PATH");

        help_ = app_.add_subcommand("help", "Print this help, or with a command that command's help");
        help_->add_option("COMMAND", helpCommand_, "The command whose help to print")->type_name("COMMAND");
    }

    // Parses; throws CLI::ParseError (help and version included).
    void parse(const std::vector<std::string>& arguments)
    {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app_.parse(reversed);
    }

    // Checks the commands in a fixed order and runs the first one that was parsed. For each, the
    // TextOption values are copied into that command's options struct as optional text; checking
    // and converting them is left to the command. Returns the command's exit code.
    int dispatch(std::istream& in, std::ostream& out, std::ostream& err)
    {
        if (run_->parsed()) {
            RunOptions run;
            run.games = runGames_.value();
            run.setting = runSetting_.value();
            run.runs = runRuns_.value();
            run.seed = runSeed_.value();
            run.out = runOut_.value();
            // The program's own streams (err is std::cerr then) may be a terminal; a test's are not.
            run.standardOutputIsTerminal = &err == &std::cerr && ::isatty(STDOUT_FILENO);
            return runCommand(run, out);
        }
        if (show_->parsed()) {
            // --json takes precedence; parse already refused it together with --games.
            if (showJson_)
                return showJsonCommand(showFile_, out);
            return showCommand({showFile_, showGames_}, out);
        }
        if (theory_->parsed())
            return theoryCommand(theory, out);
        if (estimate_->parsed()) {
            // estimate.file is set only when FILE was given, so when it is absent the field keeps
            // its default.
            if (!estimateFile_.empty() || estimate_->count("FILE") > 0)
                estimate.file = estimateFile_;
            estimate.games = estimateGames_.value();
            estimate.big = estimateBig_.value();
            estimate.reg = estimateReg_.value();
            estimate.prior = estimatePrior_.value();
            estimate.csv = estimateCsv_.value();
            estimate.next = estimateNext_.value();
            // The stream read when --csv is "-".
            estimate.input = &in;
            return estimateCommand(estimate, out);
        }
        if (outlook_->parsed()) {
            outlook.games = outlookGames_.value();
            outlook.setting = outlookSetting_.value();
            outlook.observed = outlookObserved_.value();
            outlook.from = outlookFrom_.value();
            outlook.prior = outlookPrior_.value();
            outlook.csv = outlookCsv_.value();
            return outlookCommand(outlook, out);
        }
        if (stats_->parsed()) {
            stats.games = statsGames_.value();
            stats.runs = statsRuns_.value();
            // stats gets "1" here when --setting is absent, while run receives the absent value as
            // it is.
            stats.setting = statsSetting_.value().value_or("1");
            stats.seed = statsSeed_.value();
            stats.threads = statsThreads_.value();
            stats.shard = statsShard_.value();
            stats.csv = statsCsv_.value();
            // Progress is shown only when writing to the program's real stderr and that is a
            // terminal.
            stats.progress = &err == &std::cerr && ::isatty(STDERR_FILENO);
            // Only while the runs are played: the CSV file is then written as any file is, and
            // Ctrl-C ends it by the clean-up of the temporary file.
            std::optional<InterruptCatcher> catcher;
            // Installed just before the command starts. runsPlayed destroys the catcher, whose
            // destructor restores the previous SIGINT handling. If the command never calls it, the
            // optional's end of scope does the same, even when an exception leaves this function.
            catcher.emplace();
            stats.interrupt = &interrupted;
            stats.runsPlayed = [&catcher] { catcher.reset(); };
            return statsCommand(stats, out, err);
        }
        if (summarize_->parsed())
            return summarizeCommand(summarize, out, err);
        if (export_->parsed()) {
            exportOptions.out = exportOut_.value();
            return exportCommand(exportOptions, out);
        }
        if (!helpCommand_.empty()) {
            // help COMMAND prints what COMMAND --help prints.
            for (const CLI::App* command : app_.get_subcommands({}))
                if (command->get_name() == helpCommand_)
                    return out << command->help(app_.get_name()), kCliOk;
            std::vector<std::string> names;
            for (const CLI::App* command : app_.get_subcommands({}))
                names.push_back(command->get_name());
            // runCli prints this error as one line on stderr and exits with kCliBadInput.
            throw CliUsageError("unknown command " + helpCommand_ + suggestion(helpCommand_, names)
                                + " (see dizaruvad-cli --help)");
        }
        // Reached only by help with no COMMAND (or an empty one), because every other command has
        // already returned.
        out << topHelp();
        return kCliOk;
    }

    // The program's own help, also when a command was chosen (App::help would show that command's).
    std::string topHelp() const { return app_.get_formatter()->make_help(&app_, app_.get_name(), CLI::AppFormatMode::Normal); }

    // One line for a parse error, naming the command and suggesting a near option or command.
    std::string describe(const CLI::ParseError& error) const
    {
        // get_subcommands() without a filter gives the commands parsed so far; the last one is
        // taken, and stays null if none was parsed.
        const CLI::App* command = nullptr;
        for (const CLI::App* sub : app_.get_subcommands())
            command = sub;
        const std::string see =
            command ? " (see dizaruvad-cli " + command->get_name() + " --help)" : " (see dizaruvad-cli --help)";
        // Unknown words are named first: a missing option is often a misspelt one.
        {
            // Words CLI11 could not place. With run chosen and a first leftover of --gmaes, the
            // line becomes "unknown option --gmaes; did you mean --games? (see dizaruvad-cli run
            // --help)".
            const std::vector<std::string> extras = (command ? command : &app_)->remaining();
            if (!extras.empty()) {
                const std::string& first = extras.front();
                if (!first.empty() && first[0] == '-')
                    return "unknown option " + first + suggestion(first, optionNames(command ? *command : app_)) + see;
                // Without a command, a stray word is taken for a mistyped command name: "rnu" is 2
                // edits from "run" and within the allowance of 2, so "run" is suggested.
                if (!command) {
                    std::vector<std::string> names;
                    for (const CLI::App* sub : app_.get_subcommands({}))
                        names.push_back(sub->get_name());
                    return "unknown command " + first + suggestion(first, names) + see;
                }
                return "unexpected argument " + first + see;
            }
        }
        // Without a chosen command, a RequiredError can only come from the rule that one command
        // is needed.
        if (!command && dynamic_cast<const CLI::RequiredError*>(&error))
            return "no command given" + see;
        // Any other CLI11 error, such as an out-of-range or excluded option, is printed as CLI11's
        // message on one line.
        return oneLine(error.what()) + see;
    }

    // Lets runCli print help after parse fails with a help request.
    const CLI::App& app() const { return app_; }

    TheoryOptions theory;
    EstimateOptions estimate;
    OutlookOptions outlook;
    StatsOptions stats;
    SummarizeOptions summarize;
    ExportOptions exportOptions;

private:
    CLI::App app_;
    CLI::App* run_ = nullptr;
    CLI::App* show_ = nullptr;
    CLI::App* theory_ = nullptr;
    CLI::App* estimate_ = nullptr;
    CLI::App* outlook_ = nullptr;
    CLI::App* stats_ = nullptr;
    CLI::App* summarize_ = nullptr;
    CLI::App* export_ = nullptr;
    CLI::App* help_ = nullptr;

    // Stored as raw text; the command decides whether it is valid.
    TextOption runGames_, runSetting_, runRuns_, runSeed_, runOut_;
    std::string showFile_;
    bool showGames_ = false;
    bool showJson_ = false;
    std::string estimateFile_;
    TextOption estimateGames_, estimateBig_, estimateReg_, estimatePrior_, estimateCsv_, estimateNext_;
    TextOption outlookGames_, outlookSetting_, outlookObserved_, outlookFrom_, outlookPrior_, outlookCsv_;
    TextOption statsGames_, statsRuns_, statsSetting_, statsSeed_, statsThreads_, statsShard_, statsCsv_;
    TextOption exportOut_;
    std::string helpCommand_;
};

} // namespace

// Commands that read standard input, such as estimate --csv -, read from std::cin.
int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    return runCli(arguments, std::cin, out, err);
}

int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    try {
        // Built inside the outer try, so a std::bad_alloc while setting up the options is reported
        // too.
        CommandLine commandLine;
        // Only parse() is inside this inner try, so CLI11's errors are told apart from those
        // thrown by the commands, which the outer handlers catch.
        try {
            commandLine.parse(arguments);
        } catch (const CLI::CallForHelp&) {
            // App::help shows the chosen command's help when a command was parsed, so "run --help"
            // prints run's help.
            out << commandLine.app().help();
            return kCliOk;
        } catch (const CLI::CallForAllHelp&) {
            out << commandLine.app().help("", CLI::AppFormatMode::All);
            return kCliOk;
        } catch (const CLI::CallForVersion& version) {
            out << version.what() << '\n';
            return kCliOk;
        } catch (const CLI::ParseError& error) {
            err << "dizaruvad-cli: " << commandLine.describe(error) << '\n';
            return kCliBadInput;
        }
        return commandLine.dispatch(in, out, err);
    } catch (const CliUsageError& error) {
        err << "dizaruvad-cli: " << error.what() << '\n';
    } catch (const AnalysisInputError& error) {
        err << "dizaruvad-cli: " << error.what() << '\n';
    } catch (const AnalysisFileError& error) {
        err << "dizaruvad-cli: " << error.what() << '\n';
    } catch (const SimFileError& error) {
        err << "dizaruvad-cli: " << error.what() << '\n';
    } catch (const FileWriteError& error) {
        // Output that could not be written, as when standard output fails (a full disk).
        err << "dizaruvad-cli: " << error.what() << '\n';
        // The only case that exits with kCliOutputFailed; every other error ends with kCliBadInput
        // below.
        return kCliOutputFailed;
    } catch (const std::bad_alloc&) {
        err << "dizaruvad-cli: not enough memory for this command\n";
    } catch (const std::exception& error) {
        // Anything else the system refused (no thread could be started): still one line.
        err << "dizaruvad-cli: " << error.what() << '\n';
    }
    // Reached after any error except a failed write; each has already printed its line.
    return kCliBadInput;
}
