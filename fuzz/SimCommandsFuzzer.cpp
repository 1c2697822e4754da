// Any bytes as a .sim file through every command that reads one: show (text, JSON and every game),
// estimate (text and JSON) and export to a CSV. outlook --from reads the file's counts through the
// same reader as estimate; its work on those counts, most of a run's time here, is left to the
// command-line harness.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/CliContract.h"
#include "fuzz/Scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    emptyScratchFolder();
    const std::string sim = (scratchFolder() / "input.sim").string();
    std::ofstream(sim, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string csv = (scratchFolder() / "history.csv").string();

    runCliAndCheck({"show", sim});
    runCliAndCheck({"show", "--json", sim});
    runCliAndCheck({"show", "--games", sim});
    runCliAndCheck({"estimate", sim});
    runCliAndCheck({"estimate", "--json", sim});
    runCliAndCheck({"export", sim, "--out", csv});
    return 0;
}
