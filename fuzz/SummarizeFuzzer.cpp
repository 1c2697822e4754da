// Any bytes as stats CSVs through summarize, as text and as JSON. A NUL byte splits the input into
// the files of two shards, so that the merge of rows from different files is reached too.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/CliContract.h"
#include "fuzz/Scratch.h"

namespace {

std::string writeShard(const std::string& name, const std::string& bytes)
{
    const std::string path = (scratchFolder() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\0');
    std::vector<std::string> files{writeShard("a.csv", text.substr(0, split))};
    if (split != std::string::npos)
        files.push_back(writeShard("b.csv", text.substr(split + 1)));

    std::vector<std::string> arguments{"summarize"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    runCliAndCheck(arguments);
    arguments.push_back("--json");
    runCliAndCheck(arguments);
    return 0;
}
