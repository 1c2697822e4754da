// The processors the program's threads can use: the affinity's count capped by the processor
// quotas of the process's control groups, read from files laid out in a test folder.
#include "platform/UsableCores.h"
#include "tests/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// A quota text reads "quota period", and the processors are quota divided by period, rounded up:
// 150000 / 100000 gives 2, and 1 / 100000 gives 1. A text that is "max", lacks a period, has a
// zero quota or a non-number gives no figure.
TEST(UsableCoresTest, QuotaTextsGiveWholeProcessorsRoundedUp)
{
    struct Case
    {
        std::string text;
        std::optional<unsigned> processors;
    };
    const Case cases[] = {
        {"max 100000\n", std::nullopt},
        {"100000 100000\n", 1u},
        {"150000 100000\n", 2u},
        {"50000 100000\n", 1u},
        {"1 100000", 1u},
        {"400000 100000", 4u},
        {"", std::nullopt},
        {"100000", std::nullopt},
        {"0 100000", std::nullopt},
        {"x 100000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cgroupCpuMax(c.text), c.processors) << '"' << c.text << '"';

    // For v1 files, -1 means no quota and a zero period gives no figure; 250000 / 100000 rounds up
    // to 3.
    EXPECT_EQ(cgroupCfsQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(cgroupCfsQuota("250000\n", "100000\n"), 3u);
    EXPECT_EQ(cgroupCfsQuota("50000\n", "100000\n"), 1u);
    EXPECT_EQ(cgroupCfsQuota("50000\n", "0\n"), std::nullopt);
}

TEST(UsableCoresTest, TheScheduledProcessorsCappedByEveryGroupOnTheWayUp)
{
    const ScratchFolder scratch("cores");
    const fs::path& folder = scratch.path();
    CoreFiles files;
    files.selfCgroup = (folder / "self-cgroup").string();
    files.cgroupRoot = (folder / "cgroup").string();

    struct Case
    {
        std::string name;
        unsigned scheduledOn;
        std::map<std::string, std::string> files;
        unsigned cores;
    };
    // The answer is the scheduled count capped by each group's quota on the way up. For "v2 parent
    // tighter", run has no quota but app allows 1. A quota of 8 on 2 scheduled processors stays at
    // 2. For v1, job/7's -1 sets no quota, and job's 300000 / 100000 gives 3. A count of 0 still
    // gives 1.
    const std::vector<Case> cases = {
        {"nothing readable", 8, {}, 8},
        {"no processor at all counts as one", 0, {}, 1},
        {"v2 no limit", 8, {{"self-cgroup", "0::/app\n"}, {"cgroup/app/cpu.max", "max 100000\n"}}, 8},
        {"v2 group limited", 8, {{"self-cgroup", "0::/app/run\n"}, {"cgroup/app/run/cpu.max", "150000 100000\n"}}, 2},
        {"v2 parent tighter than the group",
         8,
         {{"self-cgroup", "0::/app/run\n"},
          {"cgroup/app/run/cpu.max", "max 100000\n"},
          {"cgroup/app/cpu.max", "100000 100000\n"}},
         1},
        {"v2 container: its own group is the root of the mount",
         4,
         {{"self-cgroup", "0::/\n"}, {"cgroup/cpu.max", "200000 100000\n"}},
         2},
        {"quota above the scheduled processors",
         2,
         {{"self-cgroup", "0::/big\n"}, {"cgroup/big/cpu.max", "800000 100000\n"}},
         2},
        {"v1 cpu controller",
         8,
         {{"self-cgroup", "5:cpu,cpuacct:/job/7\n4:memory:/job/7\n"},
          {"cgroup/cpu/job/7/cpu.cfs_quota_us", "-1\n"},
          {"cgroup/cpu/job/7/cpu.cfs_period_us", "100000\n"},
          {"cgroup/cpu/job/cpu.cfs_quota_us", "300000\n"},
          {"cgroup/cpu/job/cpu.cfs_period_us", "100000\n"}},
         3},
    };
    for (const Case& c : cases) {
        // Clearing the folder keeps one case's files from leaking into the next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, text] : c.files) {
            fs::create_directories((folder / name).parent_path());
            std::ofstream(folder / name) << text;
        }
        EXPECT_EQ(usableCoresFrom(c.scheduledOn, files), c.cores) << c.name;
    }
}

TEST(UsableCoresTest, ThisProcessHasAtLeastOne)
{
    // On the real machine, with no test files, the answer is still at least one.
    EXPECT_GE(usableCores(), 1u);
}

} // namespace
