// The machine's numbers: lottery weights, payouts and bonus lengths, as compile-time constants.
// Everything that needs one of them (the machine, the run's memory estimate, the report) reads
// it from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine {

inline constexpr int kSettingCount = 6;
inline constexpr int kLotteryValues = 65536;

// Small-win lottery of normal games: cherry, Yama, Sansyaku, Replay; the rest is a miss.
inline constexpr std::array<int, 4> kKoyakuWeights = {1024, 768, 5860, 8980};
// Bonus lottery of settings 1 to 6: BIG, REG; the rest goes on to the small-win lottery.
inline constexpr std::array<std::array<int, 2>, kSettingCount> kBonusWeights = {{
    {152, 100},
    {164, 100},
    {180, 108},
    {204, 108},
    {224, 128},
    {272, 136},
}};
// BIG small-win games: cherry, Sansyaku, Mascot, JAC-in; covers all 65536 lottery values.
inline constexpr std::array<int, 4> kBigGameWeights = {40, 64, 54432, 11000};

// Indices into the small-win tables.
inline constexpr std::size_t kCherry = 0, kYama = 1, kSansyaku = 2, kReplay = 3;              // kKoyakuWeights
inline constexpr std::size_t kBigCherry = 0, kBigSansyaku = 1, kBigMascot = 2, kBigJacIn = 3; // kBigGameWeights

// The chance of drawing a lottery weight: each value 0 to 65535 is one equally likely outcome.
constexpr double lotteryChance(int weight)
{
    return static_cast<double>(weight) / kLotteryValues;
}

// The price of a medal: every balance shown in yen is its balance in medals times this.
inline constexpr std::int64_t kYenPerMedal = 20;

inline constexpr int kBet = 3;
inline constexpr int kJacGamePayout = 14;
// Paid by the normal game that wins a BIG or a REG, and by an accepted JAC-in.
inline constexpr int kBonusWinPayout = 15;
inline constexpr int kJacGamesPerSet = 8;
inline constexpr int kMaxBigSmallWinGames = 30;
inline constexpr int kMaxJacIns = 3;
// From the small-win game after this one on, a JAC-in is always accepted; up to it, a third is dodged.
inline constexpr int kLastDodgeGame = 20;

// Payout of each normal result code (Cherry2 ... Miss), after the bet.
inline constexpr std::array<int, 8> kNormalPayout = {2, 4, 6, 10, 0, kBonusWinPayout, kBonusWinPayout, 0};
// Payout of BIG small-win results 0 to 3 (cherry 2, cherry 4, Sansyaku, Mascot), after the bet.
inline constexpr std::array<int, 4> kBigGamePayout = {2, 4, 10, 15};

// Games of a REG after its winning game: one JAC set.
inline constexpr int kRegGames = kJacGamesPerSet;
// The longest BIG: 30 small-win games and three JAC sets.
inline constexpr int kMaxBigGames = kMaxBigSmallWinGames + kMaxJacIns * kJacGamesPerSet;

namespace detail {

// Expected length of a BIG, by dynamic programming backwards over its small-win games:
// remaining[a] is the expected number of games still to come before small-win game g + 1 with
// a JAC-ins accepted so far.
constexpr double meanBigGames()
{
    const double jacIn = lotteryChance(kBigGameWeights[kBigJacIn]);
    std::array<double, kMaxJacIns> remaining{}; // after the last small-win game nothing follows
    for (int game = kMaxBigSmallWinGames; game >= 1; --game) {
        std::array<double, kMaxJacIns> before{};
        const bool last = game == kMaxBigSmallWinGames;
        for (int accepted = 0; accepted < kMaxJacIns; ++accepted) {
            const double afterOther = 1 + (last ? 0 : remaining[accepted]);
            double afterJacIn = afterOther; // dodged: a small-win game like any other
            if (game > kLastDodgeGame || accepted < kMaxJacIns - 1) {
                const bool ends = last || accepted + 1 == kMaxJacIns;
                afterJacIn = 1 + kJacGamesPerSet + (ends ? 0 : remaining[accepted + 1]);
            }
            before[accepted] = jacIn * afterJacIn + (1 - jacIn) * afterOther;
        }
        remaining = before;
    }
    return remaining[0];
}

} // namespace detail

// The mean length of a BIG in games, small-win and JAC games together (47.52), from the tables.
inline constexpr double kMeanBigGames = detail::meanBigGames();

static_assert(kMeanBigGames > 47.51 && kMeanBigGames < 47.53);

} // namespace machine
