// The exact balance distribution: one setting at 8000 games (a day at a machine), all six side
// by side as a mixture needs them, and the long runs of 10^6 and 10^7 games.
#include <benchmark/benchmark.h>

#include "analysis/BalanceDistribution.h"

namespace {

void BM_OneSetting(benchmark::State& state)
{
    const auto setting = static_cast<int>(state.range(0));
    const std::int64_t games = state.range(1);
    for (auto _ : state) {
        const BalanceDistribution d = balanceDistribution(setting, games);
        benchmark::DoNotOptimize(d.probabilityOfProfit);
    }
}
BENCHMARK(BM_OneSetting)->Args({1, 8000})->Args({6, 8000})->Unit(benchmark::kMillisecond);

// The six settings and their equal mixture, as `outlook --setting ?` works them out.
void BM_EqualMixture(benchmark::State& state)
{
    const std::int64_t games = state.range(0);
    SettingWeights weights;
    weights.fill(1.0 / 6);
    for (auto _ : state) {
        const BalanceDistribution d = mixBalanceDistributions(settingBalanceDistributions(games), weights);
        benchmark::DoNotOptimize(d.probabilityOfProfit);
    }
}
BENCHMARK(BM_EqualMixture)->Arg(8000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualMixture)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
