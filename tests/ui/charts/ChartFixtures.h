// A small hand-made run for the chart tests, with the points, markers and bars it must give.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "record/PlayRecord.h"

namespace chartfixtures {

inline PlayRecord normalGame(std::int32_t game, std::int32_t gap, std::int32_t result, std::int32_t medal)
{
    return {gap, medal, game, 0, result, 0, 0};
}

inline PlayRecord bonusGame(std::int32_t game, std::int32_t gap, std::int32_t medal, std::int32_t jacGames)
{
    return {gap, medal, game, BonusJacIn, 0, 1, jacGames};
}

inline PlayHistory historyOf(std::initializer_list<PlayRecord> records)
{
    PlayHistory history;
    for (const PlayRecord& record : records)
        history.append(record);
    return history;
}

// Ten games, starting inside a bonus carried over from an earlier run (game number 0): a BIG at
// game 3 after 3 games, a REG at game 5 after 2, a BIG on the last game after 5.
inline PlayHistory smallRun()
{
    return historyOf({
        bonusGame(0, 0, 5, 1),
        normalGame(1, 1, NormalCherry2, 4),
        normalGame(2, 2, NormalMiss, 1),
        normalGame(3, 3, NormalBig, -2),
        bonusGame(3, 3, 10, 1),
        bonusGame(3, 3, 25, 2),
        normalGame(4, 1, NormalCherry4, 24),
        normalGame(5, 2, NormalReg, 21),
        bonusGame(5, 2, 36, 1),
        normalGame(6, 1, NormalYama, 40),
        normalGame(7, 2, NormalSansyaku, 50),
        normalGame(8, 3, NormalReplay, 50),
        normalGame(9, 4, NormalCherry2, 49),
        normalGame(10, 5, NormalBig, 46),
    });
}

struct Point
{
    double x;
    double y;

    friend bool operator==(const Point&, const Point&) = default;
};

// One point per record: bonus games stand at the X of the game that won them.
inline const std::vector<Point> smallRunLine = {{0, 5},  {1, 4},  {2, 1},  {3, -2}, {3, 10}, {3, 25}, {4, 24},
                                                {5, 21}, {5, 36}, {6, 40}, {7, 50}, {8, 50}, {9, 49}, {10, 46}};

inline std::vector<Point> smallRunMarkers(NormalResultCode code)
{
    switch (code) {
    case NormalCherry2:
        return {{1, 4}, {9, 49}};
    case NormalCherry4:
        return {{4, 24}};
    case NormalYama:
        return {{6, 40}};
    case NormalSansyaku:
        return {{7, 50}};
    case NormalBig:
        return {{3, -2}, {10, 46}};
    case NormalReg:
        return {{5, 21}};
    default:
        return {};
    }
}

// A one-game run without a win: every small-win count is 0.
inline PlayHistory missOnlyRun()
{
    return historyOf({normalGame(1, 1, NormalMiss, -3)});
}

} // namespace chartfixtures
