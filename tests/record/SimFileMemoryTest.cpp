// The reader's refusal of a .sim file whose records would not fit in the memory left.
#include "record/SimFile.h"
#include "tests/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

// A valid header followed by a hole: the size claims `bytes` without using the disk.
std::string sparseFile(const ScratchFolder& scratch, const std::string& name, std::uint64_t bytes)
{
    const std::string path = scratch.pathOf(name);
    const unsigned char header[12] = {3, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0};
    // The temporary ofstream is flushed and closed at the end of this statement, so truncate sees
    // the header on disk.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    // Growing the file by truncate leaves a hole after the header. An empty path signals failure
    // and leads the test to skip.
    if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0)
        return {};
    return path;
}

class SimFileMemoryTest : public ::testing::Test
{
protected:
    ScratchFolder scratch{"sim-memory"};
};

TEST_F(SimFileMemoryTest, ReadRefusesAFileWhoseSizeExceedsTheMemoryLeftBeforeTakingAny)
{
    // 1 GiB claimed, 100 MiB left: refused at once, the spare untouched.
    const std::string sparse = sparseFile(scratch, "sparse.sim", std::uint64_t{1} << 30);
    if (sparse.empty())
        GTEST_SKIP() << "the file system cannot hold a sparse file of 1 GiB";
    // The spare is passed so the test can check afterwards that the refusal reserved nothing in
    // it.
    SimFileContents spare;
    try {
        // The first field of the check is the caller's extra bytes per record, here 0. The second
        // reports 100u << 20 bytes, 100 MB, as left.
        readSimFile(sparse, spare, {0, [] { return std::optional<std::uint64_t>(100u << 20); }});
        ADD_FAILURE() << "read without complaint";
    } catch (const SimFileError& error) {
        EXPECT_EQ(error.kind(), SimFileError::Kind::NotEnoughMemory);
        EXPECT_EQ(error.path(), sparse);
        const std::string message = error.what();
        // (2^30 - 12) / 28 = 38347921 whole records fit in the claimed size, taking 12 bytes for
        // the header and 28 for each record.
        EXPECT_NE(message.find("38347921 play records"), std::string::npos) << message;
        EXPECT_NE(message.find("1024 MB"), std::string::npos) << message;
        EXPECT_NE(message.find("100 MB are available"), std::string::npos) << message;
    }
    // Capacity 0 shows the refusal came before any memory was reserved for the history.
    EXPECT_EQ(spare.history.capacity(), 0u);
}

TEST_F(SimFileMemoryTest, ReadCountsTheCallersShareAndTheSparesCapacity)
{
    PlayHistory history;
    // The third field i is at least 1 for every record, so the file passes the last-game check.
    for (int i = 1; i <= 1000; ++i)
        history.append({i, 0, i, 0, 0, 0, 0});
    const std::string path = scratch.pathOf("run.sim");
    writeSimFile(path, 1, 1000, history);
    auto left = [](std::uint64_t bytes) { return [bytes] { return std::optional<std::uint64_t>(bytes); }; };

    // 1000 records of 28 bytes need 28000 bytes: that much is enough, and one byte less is
    // refused.
    EXPECT_EQ(readSimFile(path, {0, left(28000)}).history.size(), 1000u);
    // An empty function and an empty optional both mean nothing is known about memory, and the
    // read goes ahead unchecked.
    EXPECT_EQ(readSimFile(path, {0, std::function<std::optional<std::uint64_t>()>()}).history.size(), 1000u);
    EXPECT_EQ(readSimFile(path, {0, [] { return std::optional<std::uint64_t>(); }}).history.size(), 1000u);
    EXPECT_THROW(readSimFile(path, {0, left(27999)}), SimFileError);
    // With 16 extra bytes per record the need is 1000 * (28 + 16) = 44000 = 28000 + 16000, so one
    // byte short of that is refused.
    EXPECT_THROW(readSimFile(path, {16, left(28000 + 15999)}), SimFileError);
    EXPECT_EQ(readSimFile(path, {16, left(28000 + 16000)}).history.size(), 1000u);

    // A spare that holds 1000 records already needs nothing more for them.
    SimFileContents spare;
    readSimFile(path, spare);
    readSimFile(path, spare, {0, left(0)});
    EXPECT_EQ(spare.history.size(), 1000u);
}

} // namespace
