// Pins the bytes of a few seeded runs as they are today. The other tests compare a run with
// itself, so a change to the game sequence that alters every run alike passes them; this one
// fails on it. A digest here changes only with a deliberate change of the machine or of the
// file or report format, never as a side effect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/CliCommands.h"
#include "tests/cli/Sha256.h"
#include "tests/common/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(Sha256Test, KnownVectors)
{
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

struct PinnedFile
{
    std::string name;
    std::size_t bytes;
    std::string fileDigest; // SHA-256 of the .sim file
    std::string showDigest; // SHA-256 of `show FILE --games` on stdout
};

struct PinnedRun
{
    std::vector<std::string> arguments; // `run` arguments before --out
    std::string outName;
    std::vector<PinnedFile> files;
};

class KnownAnswerTest : public ::testing::Test
{
protected:
    ScratchFolder scratch{"known-answer"};
    const fs::path& folder = scratch.path();
};

TEST_F(KnownAnswerTest, SeededRunsWriteThePinnedBytesAndReports)
{
    const std::vector<PinnedRun> runs = {
        {{"--games", "3000", "--setting", "1", "--seed", "1"},
         "one.sim",
         {{"one.sim", 94092, "0247960ba040062bda8c3d769649a3209ad2df64fa6705d579f14f840e20c4fa",
           "f6d3d31fee73e91b38226188ac410e899718c6ce68bc507466caa534e681928d"}}},
        {{"--games", "3000", "--setting", "6", "--seed", "6"},
         "six.sim",
         {{"six.sim", 103584, "2c97f8c776d22d7402b6340155b29dfe7077fe951fe4b540a44027907a2d5224",
           "617fbe54c686fb4c60403f8cd8195055bc810f6100456ce2eedd71d41ddebf24"}}},
        {{"--games", "3000", "--setting", "?", "--seed", "4294967295"},
         "hidden.sim",
         {{"hidden.sim", 96892, "1c42019230d2e7580a44c806663d7be3ee6c98ee81d98ad1916fd28405f6e018",
           "d5389ef309d12f49f301c80118e0fbcc969ce43ecd9418b72e582203834cbf5a"}}},
        // Run 1 wins a REG on its last game, which run 2 plays first: a bonus carried across runs.
        {{"--games", "200", "--setting", "6", "--runs", "2", "--seed", "74"},
         "batch.sim",
         {{"batch6_200_1.sim", 7208, "6f6c7d9b511487bfa53bd5f8706e3586c91ce2bb07ad234f4b1306f629deff74",
           "89b829485f4e9bfbe6d7a2730fd5f1e647a5fbc87476ea6badb5c6d2c3370d27"},
          {"batch6_200_2.sim", 7236, "e508ad36717a00ff01df1c7ee4a05cb6aefe2c304fa8f7176f54d33fa3128b7f",
           "52c4e7d52fc8ea73d8981e8bf47348a9d17372fda9354d1028ac816ffa247e66"}}},
    };
    for (const auto& run : runs) {
        std::vector<std::string> arguments = {"run"};
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        arguments.push_back("--out");
        arguments.push_back((folder / run.outName).string());
        std::ostringstream out, err;
        ASSERT_EQ(runCli(arguments, out, err), 0) << err.str();

        for (const auto& pinned : run.files) {
            const fs::path file = folder / pinned.name;
            const std::string bytes = bytesOf(file);
            EXPECT_EQ(bytes.size(), pinned.bytes) << pinned.name;
            EXPECT_EQ(sha256Hex(bytes), pinned.fileDigest) << pinned.name;

            std::ostringstream shown, showErr;
            ASSERT_EQ(runCli({"show", file.string(), "--games"}, shown, showErr), 0) << showErr.str();
            EXPECT_EQ(sha256Hex(shown.str()), pinned.showDigest) << pinned.name;
        }
    }
}

} // namespace
