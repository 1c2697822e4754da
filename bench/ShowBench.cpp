// `dizaruvad-cli show` on a run of 10^7 normal games (setting 6, 1.2 x 10^7 records, 340 MB),
// in-process, against what it cannot do without: reading the file (a read() loop, as cat does)
// for the summary and lists, and reading it plus a plain std::to_chars formatter of the same
// lines for --games. Both sides write to /dev/null; show reads and counts a large file in two
// halves on two threads where the process has two cores, as a user's show does. Runs alternate in
// side-by-side pairs; the ratios printed at the end are medians over the pairs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/PairReporter.h"
#include "cli/CliCommands.h"
#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimFile.h"
#include "record/SimulationRun.h"

namespace {

constexpr int kGames = 10'000'000;
constexpr int kPairs = 7;

std::string simPath;

void writeRunFile()
{
    Slot slot{Slot::Unseeded{}};
    SeedRandom(1);
    PlayHistory history;
    runSimulation(slot, history, kGames, SettingChoice::chosen(6));
    writeSimFile(simPath, slot.GetSetting(), slot.totalGames, history);
}

// Reads the whole file through a 128 KiB buffer, as cat does.
void readFile(benchmark::State& state)
{
    std::vector<char> buffer(std::size_t{128} << 10);
    for (auto _ : state) {
        const int fd = ::open(simPath.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(got);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}

void show(benchmark::State& state, bool games)
{
    std::ofstream out("/dev/null");
    std::ostringstream err;
    std::vector<std::string> arguments = {"show", simPath};
    if (games)
        arguments.push_back("--games");
    for (auto _ : state)
        if (runCli(arguments, out, err) != kCliOk)
            state.SkipWithError(err.str().c_str());
}

void showCounts(benchmark::State& state)
{
    show(state, false);
}

void showGames(benchmark::State& state)
{
    show(state, true);
}

// The per-game lines formatted the plainest way: the file read whole, then each line's numbers
// put with std::to_chars into one buffer, written out when nearly full.
void toCharsLines(benchmark::State& state)
{
    static constexpr const char* kNormal[] = {"2枚チェリー", "4枚チェリー", "山",  "三尺玉",
                                              "リプレイ",    "BIG",         "REG", ""};
    static constexpr const char* kBonus[] = {"2枚チェリー",     "4枚チェリー",   "三尺玉",         "ゾルテ",
                                             "リプレイ(JACIN)", "リプレイ(JAC)", "リプレイはずし", ""};
    std::ofstream out("/dev/null");
    std::vector<char> buffer(std::size_t{1} << 20);
    for (auto _ : state) {
        const SimFileContents contents = readSimFile(simPath);
        char* cursor = buffer.data();
        char* const flushAt = buffer.data() + buffer.size() - 128;
        for (const PlayRecord& record : contents.history.records()) {
            const bool bonus = record.bonusGameHistory != 0;
            const auto code =
                static_cast<std::uint32_t>(bonus ? record.bonusResultHistory : record.normalResultHistory);
            const char* symbol = (bonus ? kBonus : kNormal)[std::min(code, 7u)];
            cursor = std::to_chars(cursor, cursor + 11, bonus ? record.bonusGameHistory : record.gameHistory).ptr;
            *cursor++ = '\t';
            cursor = std::to_chars(cursor, cursor + 11, bonus ? record.jacGameHistory : record.gapHistory).ptr;
            *cursor++ = '\t';
            const std::size_t length = std::strlen(symbol);
            std::memcpy(cursor, symbol, length);
            cursor += length;
            *cursor++ = '\t';
            cursor = std::to_chars(cursor, cursor + 11, record.medalHistory).ptr;
            *cursor++ = '\n';
            if (cursor >= flushAt) {
                out.write(buffer.data(), cursor - buffer.data());
                cursor = buffer.data();
            }
        }
        out.write(buffer.data(), cursor - buffer.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = std::filesystem::temp_directory_path().string() + "/show-bench-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    simPath = folder + "/run.sim";
    writeRunFile();

    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> sides[] = {
        {"read file", readFile}, {"show", showCounts}, {"to_chars lines", toCharsLines}, {"show --games", showGames}};
    for (int pair = 1; pair <= kPairs; ++pair)
        for (const auto& [name, function] : sides)
            benchmark::RegisterBenchmark((std::string(name) + " #" + std::to_string(pair)).c_str(), function)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);

    benchmark::Initialize(&argc, argv);
    PairReporter reporter(kPairs, {{"show", "read file"}, {"show --games", "to_chars lines"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
