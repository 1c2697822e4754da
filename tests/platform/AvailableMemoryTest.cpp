// The memory left for a run or a file, read from /proc and cgroup files laid out in a test
// folder.
#include "platform/AvailableMemory.h"
#include "tests/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder, and files_ points at three paths inside it, so
// availableMemoryBytesFrom reads only what the test writes there.
class AvailableMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The paths are set before any file exists; a case may leave some or all of them absent,
        // as "nothing readable" does.
        files_.meminfo = pathOf("meminfo");
        files_.selfCgroup = pathOf("self-cgroup");
        files_.cgroupRoot = pathOf("cgroup");
    }

    std::string pathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Parent folders are made first so that nested group paths such as "cgroup/app/run/memory.max"
    // can be written; the stream truncates, so writing a name again replaces its old text.
    void put(const std::string& name, const std::string& text) const
    {
        fs::create_directories((folder_ / name).parent_path());
        std::ofstream(pathOf(name)) << text;
    }

    ScratchFolder scratch_{"memory"};
    // A reference to the scratch folder's path, which relies on scratch_ being declared and so
    // built before it.
    const fs::path& folder_ = scratch_.path();
    MemoryFiles files_;
};

TEST_F(AvailableMemoryTest, TheTightestOfMeminfoAndEveryGroupLimitOnTheWayUp)
{
    struct Case
    {
        std::string name;
        std::map<std::string, std::string> files;
        // No value is expected only when no file gives a figure.
        std::optional<std::uint64_t> bytes;
    };
    const std::string meminfo = "MemTotal: 16000000 kB\nMemAvailable: 8000000 kB\n";
    // The meminfo figures are in units of 1024 bytes: 8000000 * 1024 = 8192000000.
    const std::uint64_t meminfoBytes = 8000000ull * 1024;
    // The result is the smallest of MemAvailable and each group's limit less its usage, from the
    // process's group up to the mount's root. For "v2 parent tighter", app/run has "max" and so no
    // limit, while app leaves 1500000 - 1200000 = 300000. For v1, job/7's huge limit leaves far
    // more than job's 50000 - 20000 = 30000. A group allowing more than meminfo leaves meminfo's
    // figure.
    const std::vector<Case> cases = {
        {"nothing readable", {}, std::nullopt},
        {"meminfo only", {{"meminfo", meminfo}}, meminfoBytes},
        {"v2 group limited",
         {{"meminfo", meminfo},
          {"self-cgroup", "0::/app/run\n"},
          {"cgroup/app/run/memory.max", "3000000\n"},
          {"cgroup/app/run/memory.current", "1000000\n"}},
         2000000},
        {"v2 parent tighter than the group",
         {{"meminfo", meminfo},
          {"self-cgroup", "0::/app/run\n"},
          {"cgroup/app/run/memory.max", "max\n"},
          {"cgroup/app/run/memory.current", "1000000\n"},
          {"cgroup/app/memory.max", "1500000\n"},
          {"cgroup/app/memory.current", "1200000\n"}},
         300000},
        {"v2 no limit anywhere",
         {{"meminfo", meminfo},
          {"self-cgroup", "0::/app\n"},
          {"cgroup/app/memory.max", "max\n"},
          {"cgroup/app/memory.current", "5\n"}},
         meminfoBytes},
        {"v2 container: its own group is the root of the mount",
         {{"meminfo", meminfo},
          {"self-cgroup", "0::/\n"},
          {"cgroup/memory.max", "4096\n"},
          {"cgroup/memory.current", "1024\n"}},
         3072},
        {"v1 memory controller",
         {{"meminfo", meminfo},
          {"self-cgroup", "5:cpu,cpuacct:/\n4:memory:/job/7\n1:name=systemd:/\n"},
          {"cgroup/memory/job/7/memory.limit_in_bytes", "9223372036854771712\n"},
          {"cgroup/memory/job/7/memory.usage_in_bytes", "100\n"},
          {"cgroup/memory/job/memory.limit_in_bytes", "50000\n"},
          {"cgroup/memory/job/memory.usage_in_bytes", "20000\n"}},
         30000},
        {"limit above the system's available memory",
         {{"meminfo", meminfo},
          {"self-cgroup", "0::/big\n"},
          {"cgroup/big/memory.max", "99999999999999\n"},
          {"cgroup/big/memory.current", "0\n"}},
         meminfoBytes},
    };
    for (const Case& c : cases) {
        // Clearing the folder keeps one case's files from leaking into the next.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& [name, text] : c.files)
            put(name, text);
        EXPECT_EQ(availableMemoryBytesFrom(files_), c.bytes) << c.name;
    }
}

// Each look reads the files anew, so rewriting them between looks changes the answer.
TEST_F(AvailableMemoryTest, FilesAreReadAfreshAtEveryLook)
{
    // Each figure changes in place between looks, as the kernel's files do; a group's files that
    // appear later are found, and a text longer than one read is read whole.
    const std::string filler(5000, ' ');
    // self-cgroup names /app, but no files exist under cgroup/app yet, so meminfo alone decides.
    put("meminfo", "MemTotal: 16000000 kB\nMemAvailable: 8000000 kB\n");
    put("self-cgroup", "0::/app\n");
    EXPECT_EQ(availableMemoryBytesFrom(files_), 8000000ull * 1024);

    // The 5000 spaces push MemAvailable past the first 5000 bytes; 9 kB gives 9 * 1024 = 9216.
    put("meminfo", "MemTotal: 16000000 kB\n" + filler + "\nMemAvailable: 9 kB\n");
    EXPECT_EQ(availableMemoryBytesFrom(files_), 9216u);

    put("meminfo", "MemAvailable: 8000000 kB\n");
    put("cgroup/app/memory.max", "3000000\n");
    put("cgroup/app/memory.current", "1000000\n");
    EXPECT_EQ(availableMemoryBytesFrom(files_), 2000000u);

    put("cgroup/app/memory.current", "2999999\n");
    // 3000000 - 2999999 leaves a single byte.
    EXPECT_EQ(availableMemoryBytesFrom(files_), 1u);

    put("cgroup/app/memory.max", "max\n");
    // With "max" the group sets no limit, and meminfo decides again.
    EXPECT_EQ(availableMemoryBytesFrom(files_), 8000000ull * 1024);
}

} // namespace
