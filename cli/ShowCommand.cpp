// dizaruvad-cli show: the report of a .sim file, TAB-separated.
#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/FileTally.h"
#include "record/SimFile.h"
#include "report/GameRowLines.h"
#include "report/NumberText.h"
#include "report/RunTally.h"

namespace {

void printColumns(std::ostream& out, const auto& columns)
{
    bool first = true;
    for (const auto& column : columns) {
        if (!first)
            out << '\t';
        out << column;
        first = false;
    }
    out << '\n';
}

} // namespace

int showCommand(const ShowOptions& options, std::ostream& out)
{
    const std::string& path = options.file;
    const bool withGames = options.games;

    // The records are counted block by block as they are read, and read again for the per-game
    // list, which follows the lists that need the counts. A file that cannot be read twice (a
    // pipe) is kept whole when the per-game list is asked for.
    // Kept records are held to the memory left, as a window's open holds a pipe.
    const std::unique_ptr<SimFileReader> opened = openSimFile(path);
    SimFileReader& reader = *opened;
    const bool keepRecords = withGames && !reader.rewindable();
    PlayHistory kept;
    RunTally tally;
    if (keepRecords) {
        reader.readAll(kept);
        tally.add(kept.records());
    } else {
        tally = tallySimFile(reader);
    }
    reader.checkShowable();

    out << tally.summaryText() << "\n\n";
    for (const auto& row : tally.smallWinRows())
        printColumns(out, std::array<std::string_view, 4>{row.caption, row.count, row.rate, row.inverseRate});
    out << '\n';
    // One row per bonus, tens of thousands in a long run: made in one buffer, reused, and handed
    // to the stream in large writes; a text of all rows would touch a fresh page every 4 KiB.
    {
        constexpr std::size_t kRowCapacity = 3 * kIntegerTextCapacity + 8;
        std::array<char, std::size_t{64} << 10> bonusText;
        std::size_t length = 0;
        for (const auto& row : tally.bonusRows()) {
            if (bonusText.size() - length < kRowCapacity) {
                out.write(bonusText.data(), static_cast<std::streamsize>(length));
                length = 0;
            }
            char* const line = bonusText.data();
            length += writeIntegerText(row.game, line + length);
            line[length++] = '\t';
            length += writeIntegerText(row.gap, line + length);
            line[length++] = '\t';
            std::memcpy(line + length, row.isBig ? "BIG\t" : "REG\t", 4);
            length += 4;
            if (row.gain)
                length += writeIntegerText(*row.gain, line + length);
            line[length++] = '\n';
        }
        out.write(bonusText.data(), static_cast<std::streamsize>(length));
    }
    if (withGames) {
        out << '\n';
        // Formatted a block at a time into one buffer and handed to the stream in large writes.
        constexpr std::size_t kLinesPerWrite = std::size_t{1} << 14;
        std::vector<char> text(kLinesPerWrite * kGameRowLineCapacity);
        auto writeLines = [&](std::span<const PlayRecord> records) {
            while (!records.empty()) {
                const std::size_t count = std::min(records.size(), kLinesPerWrite);
                const std::size_t length = writeGameRowLines(records.first(count), text.data());
                out.write(text.data(), static_cast<std::streamsize>(length));
                records = records.subspan(count);
            }
        };
        if (keepRecords) {
            writeLines(kept.records());
        } else {
            reader.rewind();
            for (std::span<const PlayRecord> records; !(records = reader.next()).empty();)
                writeLines(records);
        }
    }
    return kCliOk;
}
