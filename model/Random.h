// The program's one pseudo-random sequence, shared by the window and `dizaruvad-cli run`.
#pragma once

#include "model/RandomEngine.h"

namespace dizaruvad::detail {
// Kept in one global so that every draw of the program continues one sequence.
inline RandomEngine globalRandom;
} // namespace dizaruvad::detail

inline RandomEngine& GlobalRandom()
{
    return dizaruvad::detail::globalRandom;
}

// Sets the state from a 32-bit seed, with one step of a 32-bit generator on the low word.
inline void SeedRandom(unsigned int seed)
{
    GlobalRandom() = RandomEngine::seeded(seed);
}

// Advances the state one step and returns its new high word without the sign bit (0 to 2147483647).
inline int NextRandom()
{
    return GlobalRandom().next();
}

// A lottery value, 0 to 65535.
inline int NextLotteryValue()
{
    return GlobalRandom().lotteryValue();
}

// A coin flip, 0 or 1.
inline int NextCoinFlip()
{
    return GlobalRandom().coinFlip();
}
