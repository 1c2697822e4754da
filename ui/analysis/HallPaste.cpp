/*
 * Reads hall data pasted as text into machines with game, BIG and REG counts. readPastedRows
 * splits each line into cells, by tabs when the text holds any and otherwise through commaCells.
 * The first non-blank line decides whether a header names the columns or they go by position, and
 * each row's counts are then read with countFromText. Problems are gathered over all lines, and
 * any problem empties the machine list, so a paste is taken whole or not at all.
 */
#include "ui/analysis/HallPaste.h"

#include <algorithm>
#include <array>

#include <QRegularExpression>

#include "ui/analysis/AnalysisText.h"

namespace {

// Indices into the place arrays and kNames; Games to Reg also index kCountCaptions one lower.
enum PastedColumn { Machine, Games, Big, Reg };

// Header names, compared after halfWidth(), lower case and without blanks.
const QStringList kNames[] = {
    {QStringLiteral("machine"), QStringLiteral("台番号"), QStringLiteral("台番"), QStringLiteral("台"),
     QStringLiteral("no"), QStringLiteral("no."), QStringLiteral("台no"), QStringLiteral("台no.")},
    {QStringLiteral("games"), QStringLiteral("g"), QStringLiteral("g数"), QStringLiteral("ゲーム数"),
     QStringLiteral("総ゲーム数"), QStringLiteral("総g数"), QStringLiteral("回転数"), QStringLiteral("総回転数")},
    {QStringLiteral("big"), QStringLiteral("bb"), QStringLiteral("big回数"), QStringLiteral("bb回数"),
     QStringLiteral("ビッグ")},
    {QStringLiteral("reg"), QStringLiteral("rb"), QStringLiteral("reg回数"), QStringLiteral("rb回数"),
     QStringLiteral("レギュラー")},
};

// Blanks are removed anywhere, not only at the ends, so "G 数" and a full-width "ＢＢ回数" match the
// lists.
QString nameKey(const QString& cell)
{
    return analysistext::halfWidth(cell).toLower().remove(QRegularExpression(QStringLiteral("\\s")));
}

std::optional<int> columnNamed(const QString& cell)
{
    const QString key = nameKey(cell);
    for (int c = 0; c < 4; ++c)
        if (kNames[c].contains(key))
            return c;
    return std::nullopt;
}

// Cells of a comma-separated line: a cell in double quotes may hold commas and doubled quotes.
QStringList commaCells(const QString& line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.trimmed().isEmpty()) {
            quoted = true;
            cell.clear();
        } else if (c == QLatin1Char(',')) {
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(cell);
    return cells;
}

// A tab-separated cell as spreadsheets quote it: "1,234".
QString unquoted(const QString& cell)
{
    // Unquoted only when the trimmed cell both starts and ends with a quote; any other cell comes
    // back untrimmed.
    const QString t = cell.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return cell;
}

} // namespace

std::optional<std::int64_t> countFromText(const QString& text)
{
    // plain takes at most 18 digits, so toLongLong cannot overflow. grouped takes one to three
    // digits and then one to five groups of three, also at most 18 digits.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,18}$"));
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}([, ][0-9]{3}){1,5}$"));
    // No-break spaces, narrow or not, group digits too.
    QString t = analysistext::halfWidth(text).trimmed();
    t.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    // Separators are dropped only when the grouping is right: "1,23" matches neither pattern and
    // is refused.
    if (grouped.match(t).hasMatch())
        t.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

PastedRows readPastedRows(const QString& text)
{
    PastedRows result;
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const bool tabs = text.contains(QLatin1Char('\t'));

    std::array<std::optional<qsizetype>, 4> place; // where each column is
    bool columnsKnown = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString lineName = QStringLiteral("%1行目").arg(n + 1);
        QStringList cells = tabs ? lines[n].split(QLatin1Char('\t')) : commaCells(lines[n]);
        if (tabs)
            for (QString& cell : cells)
                cell = unquoted(cell);
        // Lines of blanks or of empty cells, such as ",,", are skipped and are not taken as the
        // header line.
        if (std::all_of(cells.begin(), cells.end(), [](const QString& c) { return c.trimmed().isEmpty(); }))
            continue;
        if (!columnsKnown) {
            columnsKnown = true;
            std::array<std::optional<qsizetype>, 4> named;
            for (qsizetype i = 0; i < cells.size(); ++i)
                if (const std::optional<int> c = columnNamed(cells[i]); c && !named[*c])
                    named[*c] = i;
            // A header needs only one count column named. The other two must then be named as
            // well, and if one is missing the reading ends here, with only these problems.
            if (named[Games] || named[Big] || named[Reg]) {
                for (int c = Games; c <= Reg; ++c)
                    if (!named[c])
                        result.problems.append(QStringLiteral("%1: 見出しに%2の列がありません")
                                                   .arg(lineName, QString::fromUtf8(kCountCaptions[c - 1])));
                if (!result.problems.isEmpty())
                    return result;
                // The first column not taken by a count becomes 台番号; with none left, the machines
                // have no name.
                if (!named[Machine])
                    for (qsizetype i = 0; i < cells.size() && !named[Machine]; ++i)
                        if (i != named[Games] && i != named[Big] && i != named[Reg])
                            named[Machine] = i;
                place = named;
                continue;
            }
            // Without a header, the first line is data and is read below like the rest. A later
            // line with fewer cells than the first gets a missing-cell problem.
            if (cells.size() >= 4)
                place = {0, 1, 2, 3};
            else
                place = {std::nullopt, 0, 1, 2};
        }
        HallMachine machine;
        if (place[Machine] && *place[Machine] < cells.size())
            machine.machine = analysistext::halfWidth(cells[*place[Machine]]).trimmed().toStdString();
        // Pointers in the order Games, Big, Reg, so counts[c - 1] is the field of column c.
        std::int64_t* counts[] = {&machine.counts.games, &machine.counts.big, &machine.counts.reg};
        bool readable = true;
        for (int c = Games; c <= Reg; ++c) {
            const QString caption = QString::fromUtf8(kCountCaptions[c - 1]);
            // place holds a value for all three count columns on every path that reaches here.
            if (*place[c] >= cells.size()) {
                result.problems.append(QStringLiteral("%1 %2: セルがありません").arg(lineName, caption));
                readable = false;
                continue;
            }
            const QString& cell = cells[*place[c]];
            const std::optional<std::int64_t> count = countFromText(cell);
            if (!count) {
                result.problems.append(
                    QStringLiteral("%1 %2「%3」: 0以上の整数ではありません").arg(lineName, caption, cell.trimmed()));
                readable = false;
            } else {
                *counts[c - 1] = *count;
            }
        }
        if (!readable)
            continue;
        // Written as big > games - reg so the sum is never formed. A row whose reg exceeds games
        // is refused too, because games - reg goes negative: big 0, reg 5 and games 3 give 0 > -2.
        if (machine.counts.big > machine.counts.games - machine.counts.reg) {
            result.problems.append(QStringLiteral("%1: BIG + REG (%2 + %3) がG数 (%4) より多くなっています")
                                       .arg(lineName)
                                       .arg(machine.counts.big)
                                       .arg(machine.counts.reg)
                                       .arg(machine.counts.games));
            continue;
        }
        result.machines.push_back(std::move(machine));
    }
    // Rows that were read fine are dropped too when any row failed, so the caller gets either
    // every machine or only the problems.
    if (!result.problems.isEmpty())
        result.machines.clear();
    return result;
}
