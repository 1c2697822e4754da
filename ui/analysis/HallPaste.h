// Rows of a hall's data pasted from a spreadsheet or a web page: 台番号, G数, BIG and REG of each
// machine, read as leniently as such text needs (tabs or commas, a header line or none,
// full-width digits, thousands separators) and refused cell by cell where a count cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "analysis/HallEstimate.h"

// The captions of the count columns as the window shows them.
inline constexpr const char* kMachineCaption = "台番号";
inline constexpr const char* kCountCaptions[] = {"G数", "BIG", "REG"};

// A count as typed or pasted: digits (full-width ones too), in groups of three apart by a comma,
// a space or a full-width comma ("1,234", "1，234", "1 234") or not grouped, blanks around. Nothing
// for anything else, a negative number included, or a count past 10^18.
std::optional<std::int64_t> countFromText(const QString& text);

struct PastedRows
{
    // The machines in the order pasted; their counts make sense (B + R ≤ G).
    std::vector<HallMachine> machines;
    // One line per refused cell or row, naming its line in the pasted text and its column; the
    // paste is taken only when there is none.
    QStringList problems;
};

// Reads pasted lines. Cells are apart by tabs when a line has one, else by commas (a cell in
// double quotes may hold commas). Blank lines are skipped. The first line is a header when it
// names G数, BIG or REG (games, big, reg, G, BB, RB and the like, in any case and width): the
// columns are then taken by name, 台番号 being the column so named (machine, 台番, No) or else
// the first other one. Without a header the columns are 台番号, G数, BIG, REG when the first line
// has four cells or more (later ones, such as figures copied from this window, are left), and
// G数, BIG, REG when it has three. A 台番号 is taken in half-width characters too.
PastedRows readPastedRows(const QString& text);
