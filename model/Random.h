// The program's one pseudo-random source: a 64-bit linear congruential generator.
#pragma once

#include <cstdint>

namespace dizaruvad::detail {
// Kept in one global so that every draw of the program continues one sequence.
inline std::uint64_t randomState = 0;
}

// Sets the state from a 32-bit seed, with one step of a 32-bit generator on the low word.
inline void SeedRandom(unsigned int seed)
{
    const std::uint32_t low = static_cast<std::uint32_t>(seed) * 22695477u + 1u;
    dizaruvad::detail::randomState = low;
}

// Advances the state one step and returns its new high word without the sign bit (0 to 2147483647).
inline int NextRandom()
{
    auto& state = dizaruvad::detail::randomState;
    state = state * 0x0000015A00004E35ull + 1u;
    return static_cast<int>((state >> 32) & 0x7FFFFFFFu);
}

// A lottery value, 0 to 65535.
inline int NextLotteryValue()
{
    return NextRandom() % 65536;
}

// A coin flip, 0 or 1.
inline int NextCoinFlip()
{
    return NextRandom() % 2;
}
