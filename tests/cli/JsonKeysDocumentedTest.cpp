// Every key that a command prints with --json is named in that command's section of
// dizaruvad-cli(1), so the man page's key lists stay true as the output changes. The keys are read
// from what the built program prints, never written down here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/common/ScratchFolder.h"

namespace {

// What a shell command prints on stdout; fails the test when it does not succeed.
std::string printed(const std::string& command)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return text;
    }
    char buffer[1 << 12];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return text;
}

// Every object key in value, at any depth, arrays included.
void collectKeys(const nlohmann::json& value, std::set<std::string>& keys)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            keys.insert(it.key());
            collectKeys(it.value(), keys);
        }
    } else if (value.is_array()) {
        for (const auto& item : value)
            collectKeys(item, keys);
    }
}

// The text of the man page section ".SS <command>...", up to the next heading, as plain words.
std::string manSection(const std::string& command)
{
    std::ifstream in(DIZARUVAD_CLI_MAN_SOURCE);
    std::string section;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SS ", 0) == 0 || line.rfind(".SH ", 0) == 0)
            inside = line.rfind(".SS \"" + command + "\"", 0) == 0 || line.rfind(".SS \"" + command + " ", 0) == 0;
        if (inside)
            section += line + "\n";
    }
    for (const char* escape : {"\\fB", "\\fI", "\\fR", "\\fP", "\\&", "\\%"})
        for (std::size_t at; (at = section.find(escape)) != std::string::npos;)
            section.erase(at, std::string(escape).size());
    for (std::size_t at; (at = section.find("\\-")) != std::string::npos;)
        section.replace(at, 2, "-");
    return section;
}

bool hasWord(const std::string& text, const std::string& word)
{
    return std::regex_search(text, std::regex("(^|[^A-Za-z0-9_])" + word + "([^A-Za-z0-9_]|$)"));
}

TEST(JsonKeysDocumentedTest, EveryKeyOfEveryCommandsJsonIsInItsManSection)
{
    ScratchFolder scratch("json-keys");
    const std::string cli = std::string("cd '") + scratch.path().string() + "' && '" + DIZARUVAD_CLI + "' ";
    printed(cli + "run --games 3000 --setting 5 --seed 7 --out day.sim");
    printed(cli + "stats --games 100 --runs 6 --seed 3 --quiet --shard 0/2 --csv a.csv");
    std::ofstream(scratch.path() / "hall.csv") << "games,big,reg\n3000,14,7\n8000,27,14\n";

    const struct
    {
        std::string command; // its man section
        std::string arguments;
        std::string alsoIn = {}; // a section the command's refers to for keys of its own
    } cases[] = {
        {"show", "show day.sim --json"},
        {"theory", "theory --json"},
        {"estimate", "estimate day.sim --json"},
        {"estimate", "estimate --games 0 --big 0 --reg 0 --json"},
        {"estimate", "estimate --csv hall.csv --next 100 --json"},
        {"outlook", "outlook --games 100 --observed 3000,14,7 --json"},
        {"stats", "stats --games 100 --runs 6 --setting '?' --seed 3 --quiet --json"},
        {"stats", "stats --games 100 --runs 6 --seed 3 --quiet --shard 1/2 --json"},
        {"summarize", "summarize a.csv --json", "stats"},
    };
    for (const auto& c : cases) {
        const std::string text = printed(cli + c.arguments + " 2>/dev/null");
        const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << c.arguments << ": " << text;
        std::set<std::string> keys;
        collectKeys(json, keys);
        EXPECT_GT(keys.size(), 2u) << c.arguments;
        const std::string section = manSection(c.command) + (c.alsoIn.empty() ? "" : manSection(c.alsoIn));
        ASSERT_FALSE(section.empty()) << c.command;
        for (const std::string& key : keys)
            EXPECT_TRUE(hasWord(section, key)) << c.arguments << ": key " << key << " is not in the man page";
    }
}

} // namespace
