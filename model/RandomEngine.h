// A 64-bit linear congruential generator owned by whoever plays on it: a hot loop keeps its
// state in a register, and each thread can run a machine of its own.
#pragma once

#include <cstdint>

class RandomEngine
{
public:
    static constexpr std::uint64_t kMultiplier = 0x0000015A00004E35ull;
    static constexpr std::uint64_t kIncrement = 1u;

    constexpr RandomEngine() = default;
    constexpr explicit RandomEngine(std::uint64_t state) : state_(state) {}

    // The state SeedRandom(seed) sets: one step of a 32-bit generator on the low word.
    static constexpr RandomEngine seeded(unsigned int seed)
    {
        return RandomEngine(static_cast<std::uint32_t>(seed) * 22695477u + 1u);
    }

    // Advances the state one step and returns its new high word without the sign bit (0 to 2147483647).
    constexpr int next()
    {
        state_ = state_ * kMultiplier + kIncrement;
        return static_cast<int>((state_ >> 32) & 0x7FFFFFFFu);
    }
    // A lottery value, 0 to 65535.
    constexpr int lotteryValue() { return next() % 65536; }
    // A coin flip, 0 or 1.
    constexpr int coinFlip() { return next() % 2; }

    // Advances the state by `draws` steps in O(log draws): the same state as that many next() calls.
    constexpr void jump(std::uint64_t draws)
    {
        std::uint64_t stepMultiplier = kMultiplier;
        std::uint64_t stepIncrement = kIncrement;
        std::uint64_t totalMultiplier = 1u;
        std::uint64_t totalIncrement = 0u;
        while (draws != 0) {
            if (draws & 1u) {
                totalMultiplier *= stepMultiplier;
                totalIncrement = totalIncrement * stepMultiplier + stepIncrement;
            }
            stepIncrement = (stepMultiplier + 1u) * stepIncrement;
            stepMultiplier *= stepMultiplier;
            draws >>= 1u;
        }
        state_ = totalMultiplier * state_ + totalIncrement;
    }

    constexpr std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_ = 0;
};
