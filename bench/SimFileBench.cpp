// Speed of writing and reading a .sim file of 10^7 records, against raw fwrite/fread of the same
// bytes; and of writing it block by block, as dizaruvad-cli run does, against plain write() calls
// of the same blocks. Set TMPDIR to choose the file system (a tmpfs leaves the disk out). Reads are measured into fresh
// memory (every page touched for the first time) and into warm memory (a buffer or history reused from the run before),
// since first touch dominates here.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "record/SimFile.h"

namespace {

constexpr std::size_t kRecords = 10'000'000;
constexpr std::size_t kFileBytes = kSimHeaderBytes + kRecords * kSimRecordBytes;
constexpr int kIterations = 5;

std::string folder;

std::string rawPath()
{
    return folder + "/raw.sim";
}
std::string simPath()
{
    return folder + "/run.sim";
}

const PlayHistory& sampleHistory()
{
    static const PlayHistory history = [] {
        PlayHistory h;
        h.reserve(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i) {
            const auto n = static_cast<std::int32_t>(i);
            h.append({n % 500, n / 3 - 1000, n / 2 + 1, n % 7, n % 8, n % 31, n % 25});
        }
        return h;
    }();
    return history;
}

const unsigned char kHeader[kSimHeaderBytes] = {3, 0, 0, 0, 1, 0, 0, 0, 0x80, 0x96, 0x98, 0};

// Each write starts with nothing left to write back from the one before, so that neither
// measurement pays for the other's disk traffic.
void settleWriteback(benchmark::State& state)
{
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

// The first writes of a run take page-cache memory the machine has not touched before, which is
// slow here; two untimed writes take that cost out of the figures.
constexpr int kWarmUpWrites = 2;

bool rawFwrite(const PlayHistory& history)
{
    std::FILE* file = std::fopen(rawPath().c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(kHeader, 1, sizeof kHeader, file) == sizeof kHeader
                    && std::fwrite(history.records().data(), 1, history.records().size_bytes(), file)
                           == history.records().size_bytes();
    return std::fclose(file) == 0 && ok;
}

void rawFwrite(benchmark::State& state)
{
    const PlayHistory& history = sampleHistory();
    for (int i = 0; i < kWarmUpWrites; ++i)
        rawFwrite(history);
    for (auto _ : state) {
        settleWriteback(state);
        if (!rawFwrite(history))
            state.SkipWithError("raw fwrite failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void simFileWrite(benchmark::State& state)
{
    const PlayHistory& history = sampleHistory();
    for (int i = 0; i < kWarmUpWrites; ++i)
        writeSimFile(simPath(), 1, 10'000'000, history);
    for (auto _ : state) {
        settleWriteback(state);
        writeSimFile(simPath(), 1, 10'000'000, history);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Records per block, as dizaruvad-cli run hands them to its writer.
constexpr std::size_t kBlockRecords = std::size_t{1} << 16;

// The least a program can do to stream the same bytes: open, one write() per block, close.
bool rawBlockWrite(const PlayHistory& history)
{
    const int fd = ::open(rawPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, kHeader, sizeof kHeader) == static_cast<ssize_t>(sizeof kHeader);
    const std::span<const PlayRecord> records = history.records();
    for (std::size_t first = 0; ok && first < records.size(); first += kBlockRecords) {
        const std::span<const PlayRecord> block =
            records.subspan(first, std::min(kBlockRecords, records.size() - first));
        ok = ::write(fd, block.data(), block.size_bytes()) == static_cast<ssize_t>(block.size_bytes());
    }
    return ::close(fd) == 0 && ok;
}

void rawBlockWrite(benchmark::State& state)
{
    const PlayHistory& history = sampleHistory();
    for (int i = 0; i < kWarmUpWrites; ++i)
        rawBlockWrite(history);
    for (auto _ : state) {
        settleWriteback(state);
        if (!rawBlockWrite(history))
            state.SkipWithError("raw write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// The writer of dizaruvad-cli run: temporary file, blocks, flush to disk, rename.
void simFileWriterBlocks(const PlayHistory& history)
{
    SimFileWriter writer(simPath(), 1, 10'000'000);
    const std::span<const PlayRecord> records = history.records();
    for (std::size_t first = 0; first < records.size(); first += kBlockRecords)
        writer.write(records.subspan(first, std::min(kBlockRecords, records.size() - first)));
    writer.finish();
}

void simFileWriterBlocks(benchmark::State& state)
{
    const PlayHistory& history = sampleHistory();
    for (int i = 0; i < kWarmUpWrites; ++i)
        simFileWriterBlocks(history);
    for (auto _ : state) {
        settleWriteback(state);
        simFileWriterBlocks(history);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Raw reads go into memory of the kind the play history uses: mapped, with huge pages asked for.
// On this machine ordinary small pages make a warm copy several times slower, which would
// measure the page size instead of the reading.
constexpr std::size_t kMappedBytes = (kFileBytes + 4095) / 4096 * 4096;

void* mapLikeTheHistory()
{
    void* block = mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED)
        madvise(block, kMappedBytes, MADV_HUGEPAGE);
    return block;
}

bool rawFread(unsigned char* buffer)
{
    std::FILE* file = std::fopen(simPath().c_str(), "rb");
    if (file == nullptr)
        return false;
    const bool ok = std::fread(buffer, 1, kFileBytes, file) == kFileBytes;
    std::fclose(file);
    return ok;
}

void rawFreadWarm(benchmark::State& state)
{
    void* block = mapLikeTheHistory();
    if (block == MAP_FAILED) {
        state.SkipWithError("mmap failed");
        return;
    }
    std::memset(block, 1, kMappedBytes); // touches every page once
    for (auto _ : state) {
        if (!rawFread(static_cast<unsigned char*>(block)))
            state.SkipWithError("raw fread failed");
        benchmark::DoNotOptimize(block);
    }
    munmap(block, kMappedBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void simFileReadWarm(benchmark::State& state)
{
    SimFileContents spare;
    readSimFile(simPath(), spare);
    for (auto _ : state) {
        readSimFile(simPath(), spare);
        benchmark::DoNotOptimize(spare.history.records().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Fresh memory each time, given back inside the timing as the history's destructor does.
void rawFreadFresh(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = mapLikeTheHistory();
        if (block == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        if (!rawFread(static_cast<unsigned char*>(block)))
            state.SkipWithError("raw fread failed");
        benchmark::DoNotOptimize(block);
        munmap(block, kMappedBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void simFileReadFresh(benchmark::State& state)
{
    for (auto _ : state) {
        SimFileContents contents = readSimFile(simPath());
        benchmark::DoNotOptimize(contents.history.records().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Prints, after the table, how each .sim operation compares with its raw counterpart.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.benchmark_name();
                milliseconds_[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char* pairs[][2] = {
            {"writeSimFile", "raw fwrite"},
            {"SimFileWriter blocks", "raw write blocks"},
            {"readSimFile warm", "raw fread warm"},
            {"readSimFile fresh", "raw fread fresh"},
        };
        std::printf("\n");
        for (const auto& [ours, raw] : pairs) {
            if (milliseconds_.count(ours) != 0 && milliseconds_.count(raw) != 0)
                std::printf("%-20s %8.1f ms / %-16s %8.1f ms = %.2f\n", ours, milliseconds_[ours], raw,
                            milliseconds_[raw], milliseconds_[ours] / milliseconds_[raw]);
        }
    }

private:
    std::map<std::string, double> milliseconds_;
};

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/simfile-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    folder = pattern;
    sampleHistory();
    writeSimFile(simPath(), 1, 10'000'000, sampleHistory()); // the reads need it even when filtered

    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"raw fwrite", rawFwrite},           {"writeSimFile", simFileWrite},
        {"raw write blocks", rawBlockWrite}, {"SimFileWriter blocks", simFileWriterBlocks},
        {"raw fread warm", rawFreadWarm},    {"readSimFile warm", simFileReadWarm},
        {"raw fread fresh", rawFreadFresh},  {"readSimFile fresh", simFileReadFresh},
    };
    for (const auto& [name, function] : benchmarks)
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(kIterations);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
