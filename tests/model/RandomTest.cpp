/*
 * Pins the program's random sequence: the first draws after known seeds, the lottery values cut
 * from them, repeatability at the largest seed, and that a separate RandomEngine and its jump
 * follow the program-wide source. SeedRandom resets that shared source, so each test seeds it
 * before drawing.
 */
#include <gtest/gtest.h>

#include "model/Random.h"

namespace {

struct SeedVector
{
    unsigned int seed;
    // The first three NextRandom values after SeedRandom(seed).
    int first[3];
};

TEST(RandomTest, FirstValuesOfKnownSeeds)
{
    const SeedVector vectors[] = {
        {0, {346, 13854878, 1621890440}},
        {1, {1410184549, 672584604, 1915668986}},
    };
    for (const auto& vector : vectors) {
        SeedRandom(vector.seed);
        for (int expected : vector.first)
            EXPECT_EQ(NextRandom(), expected) << "seed " << vector.seed;
    }
}

TEST(RandomTest, LotteryValuesAreTheLow16BitsOfTheValue)
{
    SeedRandom(0);
    // Each value is the matching draw of seed 0 cut to 16 bits: 13854878 is 211 × 65536 + 26782,
    // and 1621890440 is 24748 × 65536 + 5512.
    EXPECT_EQ(NextLotteryValue(), 346);
    EXPECT_EQ(NextLotteryValue(), 26782);
    EXPECT_EQ(NextLotteryValue(), 5512);
}

TEST(RandomTest, SameSeedSameSequenceAndValuesStayNonNegative)
{
    // The largest unsigned seed, where a draw could stray negative if the value were not masked.
    SeedRandom(4294967295u);
    int first[100];
    for (int& value : first) {
        value = NextRandom();
        EXPECT_GE(value, 0);
    }
    SeedRandom(4294967295u);
    for (int value : first)
        EXPECT_EQ(NextRandom(), value);
}

TEST(RandomTest, OwnEngineFollowsTheProgramSequence)
{
    SeedRandom(12345u);
    RandomEngine engine = RandomEngine::seeded(12345u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(engine.next(), NextRandom()) << "draw " << i;
}

TEST(RandomTest, JumpEqualsThatManyDraws)
{
    // Counts run from zero to just past 4096; the whole state is compared, not only the next draw.
    const std::uint64_t counts[] = {0, 1, 2, 3, 7, 64, 1000, 4097};
    for (std::uint64_t count : counts) {
        RandomEngine stepped = RandomEngine::seeded(7u);
        for (std::uint64_t i = 0; i < count; ++i)
            stepped.next();
        RandomEngine jumped = RandomEngine::seeded(7u);
        jumped.jump(count);
        EXPECT_EQ(jumped.state(), stepped.state()) << count << " draws";
    }
    // Jumps compose: 2^40 twice is 2^41 once.
    RandomEngine twice = RandomEngine::seeded(1u);
    twice.jump(1ull << 40);
    twice.jump(1ull << 40);
    RandomEngine once = RandomEngine::seeded(1u);
    once.jump(1ull << 41);
    EXPECT_EQ(twice.state(), once.state());
}

} // namespace
