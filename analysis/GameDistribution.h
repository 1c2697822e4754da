// Exact distributions of what one normal game does to the medal balance, a bonus it wins played
// out to its last game. Every lottery value and coin flip is taken as equally likely, as in
// Theory; the BIG is walked as the same Markov chain, carrying the whole distribution of its net
// medals instead of their mean.
#pragma once

#include <cstdint>
#include <vector>

// A distribution over the integers first, first + 1, ...: P(first + i) = probabilities[i]. The
// probabilities may sum to less than 1 when the distribution is a part of a larger one.
struct IntegerDistribution
{
    std::int64_t first = 0;
    std::vector<double> probabilities;

    std::int64_t last() const { return first + static_cast<std::int64_t>(probabilities.size()) - 1; }
    double total() const;
    // Σ value · probability and Σ value² · probability, not divided by the total.
    double firstMoment() const;
    double secondMoment() const;
};

// The net medals of one BIG, from its first bonus game to its last (the normal game that won it
// is not part of it): each small-win game's payout less its 3-medal bet, and 14 medals for each
// JAC game. From −90 (30 small-win games that pay nothing) up.
IntegerDistribution bigNetMedals();

// One normal game of a setting. The game is split by whether it wins a replay, because a replay
// waives the bet of the next normal game and so changes what that game costs.
struct NormalGameDistribution
{
    // What the game pays when it wins no replay: its small win, or 15 medals and the net of the
    // whole bonus that follows, BIG or REG (below 0 for a BIG that loses more than 15); the game's
    // own bet is not taken off. Sums to 1 − replay.
    IntegerDistribution payoutWithoutReplay;
    // Probability of a replay, which pays nothing.
    double replay = 0;
};

// Throws AnalysisInputError for a setting outside 1 to 6.
NormalGameDistribution normalGameDistribution(int setting);
