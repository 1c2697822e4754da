// A test fixture that runs dizaruvad-cli in process, as a user types it, inside a fresh folder of
// its own, and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliCommands.h"
#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "record/SimFile.h"
#include "tests/common/ScratchFolder.h"

class CliFolderTest : public ::testing::Test
{
protected:
    explicit CliFolderTest(const std::string& folderTag) : scratch_(folderTag), folder(scratch_.path()) {}

    // Runs a command with `in` as its standard input.
    int cli(std::vector<std::string> arguments)
    {
        out.str({});
        err.str({});
        return runCli(arguments, in, out, err);
    }

    // Runs a command that must succeed and returns its stdout.
    std::string ok(std::vector<std::string> arguments)
    {
        EXPECT_EQ(cli(arguments), 0) << shownCommand(arguments) << ": " << err.str();
        return out.str();
    }

    // Runs a command that must be refused as bad input: exit 2, one line on stderr that holds
    // `expected`, nothing on stdout.
    void expectRefused(const std::vector<std::string>& arguments, const std::string& expected)
    {
        const std::string shown = shownCommand(arguments);
        EXPECT_EQ(cli(arguments), 2) << shown;
        const std::string message = err.str();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << shown << ": " << message;
        EXPECT_NE(message.find(expected), std::string::npos) << shown << ": " << message;
        EXPECT_TRUE(out.str().empty()) << shown;
    }

    static std::string shownCommand(const std::vector<std::string>& arguments)
    {
        std::string shown;
        for (const auto& argument : arguments)
            shown += argument + " ";
        return shown;
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    ScratchFolder scratch_;

protected:
    const std::filesystem::path folder;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
};

// The lines of a text, without their line ends.
inline std::vector<std::string> csvLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A file made by hand: two misses, a REG won, its eight games, then one normal game after it,
// then a BIG won on the last game.
inline void writeSmallRun(const std::string& file)
{
    PlayHistory history;
    history.append({1, -3, 1, 0, NormalMiss, 0, 0});
    history.append({2, -6, 2, 0, NormalMiss, 0, 0});
    history.append({3, 6, 3, 0, NormalReg, 0, 0});
    for (int jac = 1; jac <= 8; ++jac)
        history.append({3, 6 + 14 * jac, 3, BonusJacIn, NormalReg, 1, jac});
    history.append({1, 115, 4, BonusJacIn, NormalMiss, 0, 0});
    history.append({2, 127, 5, BonusJacIn, NormalBig, 0, 0});
    writeSimFile(file, 2, 5, history);
}
