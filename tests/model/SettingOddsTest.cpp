// Long seeded runs of each setting must pay out what the lottery tables imply on average.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Random.h"
#include "model/Slot.h"

namespace {

// Exact mean change of the medal balance per 1000 normal games, bonuses included, settings 1 to 6.
constexpr double kExpectedPer1000[] = {17.21, 127.99, 291.02, 512.57, 735.53, 1193.96};

// Each setting plays 100 batches of 100000 normal games. The spread between batches gives the
// standard error of the mean, and the check allows four of them.
constexpr int kBatches = 100;
constexpr int kGamesPerBatch = 100000;

TEST(SettingOddsTest, MeanMedalsPerThousandGamesMatchTheTables)
{
    for (int setting = 1; setting <= 6; ++setting) {
        Slot slot;
        // A seed of its own for each setting makes that setting's run repeat no matter which
        // settings ran before it.
        SeedRandom(20261212u + setting);
        slot.SetSetting(setting);
        double sum = 0;
        double sumOfSquares = 0;
        for (int batch = 0; batch < kBatches; ++batch) {
            // Reset clears the run counters, so medals is this batch's balance alone. totalGames
            // counts only normal games, so bonus games come on top of the 100000.
            slot.Reset();
            while (slot.totalGames < kGamesPerBatch)
                slot.Play();
            const double per1000 = slot.medals * 1000.0 / kGamesPerBatch;
            sum += per1000;
            sumOfSquares += per1000 * per1000;
        }
        const double mean = sum / kBatches;
        // Sample variance of the batch means, with kBatches − 1 as the divisor.
        const double variance = (sumOfSquares - kBatches * mean * mean) / (kBatches - 1);
        const double standardError = std::sqrt(variance / kBatches);
        EXPECT_NEAR(mean, kExpectedPer1000[setting - 1], 4 * standardError) << "setting " << setting;
    }
}

TEST(SettingOddsTest, BigAveragesItsExpectedLengthAndPayout)
{
    Slot slot;
    SeedRandom(4242);
    constexpr int kBigs = 20000;
    long long games = 0;
    double medalSum = 0;
    double medalSquares = 0;
    for (int i = 0; i < kBigs; ++i) {
        slot.bonusKind = BigBonus;
        // Each BIG starts from a cleared bonus state and balance. After the loop, medals is what
        // that one BIG paid less its bets, and length is its games up to bonusOver.
        slot.bonusGames = slot.jacGames = slot.jacInCount = slot.bonusOver = 0;
        slot.medals = 0;
        int length = 0;
        do {
            slot.Play();
            ++length;
        } while (!slot.bonusOver);
        ASSERT_GE(length, 30);
        ASSERT_LE(length, 54);
        games += length;
        medalSum += slot.medals;
        medalSquares += double(slot.medals) * slot.medals;
    }
    const double meanMedals = medalSum / kBigs;
    // The spread of the 20000 payouts divided by the square root of their count.
    const double standardError = std::sqrt((medalSquares / kBigs - meanMedals * meanMedals) / kBigs);
    // The mean length must fall within a fixed 0.2 games; the payout must fall within four
    // standard errors.
    EXPECT_NEAR(double(games) / kBigs, 47.52, 0.2);
    EXPECT_NEAR(meanMedals, 591.41, 4 * standardError);
}

} // namespace
