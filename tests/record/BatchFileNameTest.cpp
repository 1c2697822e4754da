/*
 * batchFileName puts "setting_games_index" in front of the first dot of the last path component.
 * Dots in folder names and a leading "./" do not count. A name with no dot gets the tag at its
 * front, so "/dir/run" becomes "/dir/1_10_2run".
 */
#include "record/BatchFileName.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchFileNameTest, TagGoesInFrontOfTheFirstDotOfTheFileName)
{
    const struct Case
    {
        const char* base;
        int setting;
        int games;
        int index;
        const char* expected;
    } cases[] = {
        {"run.sim", 2, 100, 1, "run2_100_1.sim"},
        {"run.sim", 4, 500, 1, "run4_500_1.sim"},
        {"run.sim", 6, 1000000, 12, "run6_1000000_12.sim"},
        {"run.x.sim", 2, 100, 3, "run2_100_3.x.sim"},
        {"/a.b/run.x.sim", 2, 100, 3, "/a.b/run2_100_3.x.sim"},
        {"./run.sim", 1, 10, 2, "./run1_10_2.sim"},
        {"/dir/run", 1, 10, 2, "/dir/1_10_2run"},
        {"a.b/run", 1, 10, 2, "a.b/1_10_2run"},
        {"run", 3, 7, 1, "3_7_1run"},
        {"*.sim", 1, 10, 1, "*1_10_1.sim"},
        {"/dir/.sim", 5, 20, 2, "/dir/5_20_2.sim"},
        {"/dir/", 1, 10, 1, "/dir/1_10_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batchFileName(c.base, c.setting, c.games, c.index), c.expected) << c.base;
}

} // namespace
