#include "analysis/BalanceDistribution.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <exception>
#include <string>
#include <thread>

#include "analysis/AnalysisErrors.h"
#include "analysis/FourierTransform.h"
#include "analysis/GameDistribution.h"
#include "model/MachineNumbers.h"
#include "platform/UsableCores.h"

namespace {

// Balances left off at either end have probability below e^−40 ≈ 4 · 10^−18 together: far below
// the 10^−15 the smallest probability shown is, and below the rounding of the transform.
constexpr double kTailLog = 40;
// A cumulative probability within this of p / 100 counts as reaching it: the sums round.
constexpr double kPercentileSlack = 1e-12;

// One game's part of the balance, as the header describes it: `between` for games 1 to N − 1
// (the payout less the next game's bet), `last` for game N (its payout).
struct GameParts
{
    IntegerDistribution between;
    IntegerDistribution last;
};

GameParts gameParts(const NormalGameDistribution& game)
{
    GameParts parts;
    parts.last = game.payoutWithoutReplay;
    const auto zero = static_cast<std::size_t>(-parts.last.first);
    parts.last.probabilities[zero] += game.replay;
    parts.between = game.payoutWithoutReplay;
    parts.between.first -= machine::kBet;
    parts.between.probabilities[zero + machine::kBet] += game.replay; // a replay pays 0 and waives the next bet
    return parts;
}

// log E[e^(tX)], shifted by the largest exponent so that nothing overflows. The largest is taken
// over the values X can take: a distribution's ends may hold probability 0 (a payout no game
// reaches), and shifted by one of those, every term could underflow to a sum of 0 and a log of −∞.
double logMomentGenerating(const IntegerDistribution& d, double t)
{
    std::size_t low = 0;
    std::size_t high = d.probabilities.size() - 1;
    while (low < high && !(d.probabilities[low] > 0))
        ++low;
    while (high > low && !(d.probabilities[high] > 0))
        --high;
    const double top = t * static_cast<double>(d.first + static_cast<std::int64_t>(t >= 0 ? high : low));
    double sum = 0;
    for (std::size_t i = 0; i < d.probabilities.size(); ++i)
        if (d.probabilities[i] > 0)
            sum += d.probabilities[i] * std::exp(t * static_cast<double>(d.first + static_cast<std::int64_t>(i)) - top);
    return top + std::log(sum);
}

// The balance is start + Σ between (n − 1 times) + last.
struct BalanceSum
{
    std::int64_t start = 0;
    std::int64_t betweenCount = 0;
    const GameParts* parts = nullptr;

    double logMomentGenerating(double t) const
    {
        double k = static_cast<double>(start) * t + ::logMomentGenerating(parts->last, t);
        if (betweenCount > 0)
            k += static_cast<double>(betweenCount) * ::logMomentGenerating(parts->between, t);
        return k;
    }
    std::int64_t lowest() const { return start + betweenCount * parts->between.first + parts->last.first; }
    std::int64_t highest() const { return start + betweenCount * parts->between.last() + parts->last.last(); }
};

// By Chernoff, P(S ≥ a) ≤ e^(K(t) − ta) for every t > 0, so every a ≥ (K(t) + kTailLog) / t
// leaves less than e^−kTailLog above it; the smallest such bound over t is found by a golden
// section search over log t (the bound has a single minimum in t). With direction −1, the same
// for the lower end: the largest a with P(S ≤ a) below e^−kTailLog.
double chernoffEdge(const BalanceSum& sum, double direction)
{
    auto bound = [&](double logT) {
        const double t = std::exp(logT);
        return (sum.logMomentGenerating(direction * t) + kTailLog) / t;
    };
    double low = -30, high = 6;
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = bound(a), fb = bound(b);
    for (int i = 0; i < 48; ++i) {
        if (fa < fb) {
            high = b;
            b = a;
            fb = fa;
            a = high - ratio * (high - low);
            fa = bound(a);
        } else {
            low = a;
            a = b;
            fa = fb;
            b = low + ratio * (high - low);
            fb = bound(b);
        }
    }
    return direction * std::min(fa, fb);
}

// z^power for a power of 1 or more, through the polar form; 0 where it underflows.
std::complex<double> raised(std::complex<double> z, std::int64_t power)
{
    const double norm = z.real() * z.real() + z.imag() * z.imag();
    if (norm == 0)
        return 0;
    const double logModulus = 0.5 * std::log(norm) * static_cast<double>(power);
    if (logModulus < -745)
        return 0;
    return std::polar(std::exp(logModulus), std::arg(z) * static_cast<double>(power));
}

// The percentiles, P(balance > 0), from the probabilities; mean and sd are set by the caller.
void describeProbabilities(BalanceDistribution& d)
{
    long double profit = 0;
    for (std::size_t i = 0; i < d.probabilities.size(); ++i)
        if (d.first + static_cast<std::int64_t>(i) > 0)
            profit += d.probabilities[i];
    // A sum of probabilities that sum to 1 can still round past it.
    d.probabilityOfProfit = std::min(1.0, static_cast<double>(profit));

    long double cumulative = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < d.probabilities.size() && next < kSummaryPercentiles.size(); ++i) {
        cumulative += d.probabilities[i];
        while (next < kSummaryPercentiles.size() && cumulative >= kSummaryPercentiles[next] / 100.0L - kPercentileSlack)
            d.percentiles[next++] = d.first + static_cast<std::int64_t>(i);
    }
    for (; next < kSummaryPercentiles.size(); ++next)
        d.percentiles[next] = d.last();
}

void validateGames(std::int64_t games)
{
    if (games < 1 || games > kMaxDistributionGames)
        throw AnalysisInputError("games must be 1 to " + std::to_string(kMaxDistributionGames)
                                 + " for an exact distribution, not " + std::to_string(games));
}

} // namespace

double BalanceDistribution::probability(std::int64_t balance) const
{
    if (balance < first || balance > last())
        return 0;
    return probabilities[static_cast<std::size_t>(balance - first)];
}

BalanceDistribution balanceDistribution(int setting, std::int64_t games, bool firstGameFree)
{
    validateGames(games);
    const NormalGameDistribution game = normalGameDistribution(setting);
    const GameParts parts = gameParts(game);
    const BalanceSum sum{firstGameFree ? 0 : -machine::kBet, games - 1, &parts};

    BalanceDistribution d;
    d.games = games;
    const double betweenMean = parts.between.firstMoment();
    const double lastMean = parts.last.firstMoment();
    d.mean = static_cast<double>(sum.start) + static_cast<double>(sum.betweenCount) * betweenMean + lastMean;
    const double variance =
        static_cast<double>(sum.betweenCount) * (parts.between.secondMoment() - betweenMean * betweenMean)
        + (parts.last.secondMoment() - lastMean * lastMean);
    d.sd = std::sqrt(variance);

    const std::int64_t lowest = std::max(sum.lowest(), static_cast<std::int64_t>(std::floor(chernoffEdge(sum, -1))));
    const std::int64_t highest = std::min(sum.highest(), static_cast<std::int64_t>(std::ceil(chernoffEdge(sum, 1))));
    const auto span = static_cast<std::size_t>(highest - lowest + 1);
    const FourierTransform fourier(std::bit_ceil(span));

    // The sum without its start, S = Σ between + last, on the grid. Both parts come from what a
    // game pays without a replay, P, and the replay's probability r: last = P + r·δ0 and
    // between = P shifted down by the bet + r·δ0, so one transform of P gives both.
    const IntegerDistribution& pays = game.payoutWithoutReplay;
    // The grid's length is a power of two: a residue is the low bits, for negative values too.
    const std::uint64_t mask = fourier.length() - 1;
    std::vector<std::complex<double>> values(fourier.length());
    for (std::size_t i = 0; i < pays.probabilities.size(); ++i) {
        const auto at = static_cast<std::uint64_t>(pays.first + static_cast<std::int64_t>(i)) & mask;
        values[at] += pays.probabilities[i];
    }
    fourier.forward(values);
    for (std::size_t position = 0; position < values.size(); ++position) {
        const std::size_t k = fourier.frequency(position);
        const std::complex<double> last = values[position] + game.replay;
        std::complex<double> value = last;
        if (sum.betweenCount > 0) {
            // Shifted down by the bet: multiplied by e^(+2πi·bet·k/L).
            const std::complex<double> shift = std::conj(fourier.rootOfUnity(machine::kBet * k));
            value *= raised(shift * values[position] + game.replay, sum.betweenCount);
        }
        values[position] = value;
    }
    fourier.inverse(values);

    d.first = lowest;
    d.probabilities.resize(span);
    // Summed in long double, as describeProbabilities sums: a double sum of a million terms is off
    // by some 10^−13, enough for P(balance > 0) to come out above 1.
    long double total = 0;
    for (std::size_t i = 0; i < span; ++i) {
        const std::int64_t s = lowest + static_cast<std::int64_t>(i) - sum.start;
        const double p = values[static_cast<std::uint64_t>(s) & mask].real();
        // Rounding leaves values of about 10^−17 where nothing can land; no probability is negative.
        d.probabilities[i] = std::max(p, 0.0);
        total += d.probabilities[i];
    }
    // What is left off is below 10^−17: the kept probabilities sum to 1 but for rounding.
    for (double& p : d.probabilities)
        p = static_cast<double>(p / total);
    describeProbabilities(d);
    return d;
}

std::array<BalanceDistribution, 6> settingBalanceDistributions(std::int64_t games)
{
    validateGames(games);
    std::array<BalanceDistribution, 6> all;
    std::atomic<int> nextSetting{1};
    std::vector<std::exception_ptr> failures(all.size());
    auto work = [&] {
        for (int setting = nextSetting++; setting <= machine::kSettingCount; setting = nextSetting++) {
            try {
                all[static_cast<std::size_t>(setting - 1)] = balanceDistribution(setting, games);
            } catch (...) {
                failures[static_cast<std::size_t>(setting - 1)] = std::current_exception();
            }
        }
    };
    const unsigned threads = std::min<unsigned>(usableCores(), machine::kSettingCount);
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return all;
}

BalanceDistribution mixBalanceDistributions(const std::array<BalanceDistribution, 6>& perSetting,
                                            const SettingWeights& weights)
{
    BalanceDistribution mixed;
    bool any = false;
    std::int64_t last = 0;
    for (std::size_t s = 0; s < perSetting.size(); ++s) {
        if (weights[s] <= 0)
            continue;
        const BalanceDistribution& d = perSetting[s];
        mixed.first = any ? std::min(mixed.first, d.first) : d.first;
        last = any ? std::max(last, d.last()) : d.last();
        mixed.games = d.games;
        any = true;
    }
    if (!any)
        throw AnalysisInputError("setting weights are all zero");
    mixed.probabilities.assign(static_cast<std::size_t>(last - mixed.first + 1), 0.0);
    double secondMoment = 0;
    for (std::size_t s = 0; s < perSetting.size(); ++s) {
        if (weights[s] <= 0)
            continue;
        const BalanceDistribution& d = perSetting[s];
        const auto offset = static_cast<std::size_t>(d.first - mixed.first);
        for (std::size_t i = 0; i < d.probabilities.size(); ++i)
            mixed.probabilities[offset + i] += weights[s] * d.probabilities[i];
        mixed.mean += weights[s] * d.mean;
        secondMoment += weights[s] * (d.sd * d.sd + d.mean * d.mean);
    }
    mixed.sd = std::sqrt(std::max(0.0, secondMoment - mixed.mean * mixed.mean));
    describeProbabilities(mixed);
    return mixed;
}

MixtureOutlook mixtureOutlook(const std::array<BalanceDistribution, 6>& perSetting, const SettingWeights& weights)
{
    MixtureOutlook outlook;
    for (std::size_t s = 0; s < perSetting.size(); ++s) {
        outlook.mean += weights[s] * perSetting[s].mean;
        outlook.probabilityOfProfit += weights[s] * perSetting[s].probabilityOfProfit;
    }
    return outlook;
}
