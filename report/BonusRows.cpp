/*
 * Turns one bonus row into the four cell texts of its line in the bonus list.
 */
#include "report/BonusRows.h"

#include "report/NumberText.h"

std::array<std::string, 4> bonusRowTexts(const BonusRow& row)
{
    // A missing gain gives an empty cell rather than a number.
    return {integerText(row.game), integerText(row.gap), row.isBig ? "BIG" : "REG",
            row.gain ? integerText(*row.gain) : std::string()};
}
