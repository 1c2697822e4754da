// The whole-number reader of Play数, Sim回数 and the command line's options, and the command
// line's seed, each against a plain reference written for clarity, not speed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "fuzz/Scratch.h"
#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimFile.h"
#include "record/SimulationRun.h"
#include "report/NumberText.h"

namespace {

bool isDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The digits without leading zeros ("0" for zero), for comparing magnitudes as texts.
std::string significant(const std::string& digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Is digits (no leading zeros) at most limit (no leading zeros)?
bool atMost(const std::string& digits, const std::string& limit)
{
    return digits.size() != limit.size() ? digits.size() < limit.size() : digits <= limit;
}

// Blanks (space, tab) around, an optional sign, decimal digits, -2147483648 to 2147483647.
std::optional<std::int32_t> referenceWholeNumber(std::string text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    if (!isDigits(text))
        return std::nullopt;
    const std::string digits = significant(text);
    if (!atMost(digits, negative ? "2147483648" : "2147483647"))
        return std::nullopt;
    const long long magnitude = std::stoll(digits);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Plain decimal digits, leading zeros allowed, 0 to 4294967295: the rule every command reads
// --seed by.
std::optional<unsigned int> referenceSeed(const std::string& text)
{
    if (!isDigits(text) || !atMost(significant(text), "4294967295"))
        return std::nullopt;
    return static_cast<unsigned int>(std::stoull(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (parseWholeNumber(text) != referenceWholeNumber(text))
        std::abort();

    // The seed through the command line as a shell passes it (no NUL inside an argument): a
    // seed it takes gives the same game as the library seeded with the reference's value.
    const std::string seedText = text.substr(0, text.find('\0'));
    const std::string out = (scratchFolder() / "seeded.sim").string();
    std::ostringstream printed, errors;
    const int code = runCli({"run", "--games", "1", "--seed", seedText, "--out", out}, printed, errors);
    const std::optional<unsigned int> seed = referenceSeed(seedText);
    if ((code == kCliOk) != seed.has_value())
        std::abort();
    if (seed) {
        Slot slot;
        SeedRandom(*seed);
        PlayHistory expected;
        runSimulation(slot, expected, 1, SettingChoice::chosen(1));
        if (readSimFile(out).history.records()[0] != expected.records()[0])
            std::abort();
    }
    return 0;
}
