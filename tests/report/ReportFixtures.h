// Hand-made play records and histories for the report tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "record/PlayHistory.h"
#include "record/PlayRecord.h"

namespace reportfixtures {

inline PlayRecord normalGame(std::int32_t game, std::int32_t gap, std::int32_t result, std::int32_t medal)
{
    return {gap, medal, game, 0, result, 0, 0};
}

// A game inside the bonus that the normal result wonBy drew.
inline PlayRecord bonusGame(std::int32_t game, std::int32_t gap, std::int32_t result, std::int32_t bonusGames,
                            std::int32_t jacGames, std::int32_t medal, std::int32_t wonBy)
{
    return {gap, medal, game, result, wonBy, bonusGames, jacGames};
}

inline PlayHistory historyOf(std::initializer_list<PlayRecord> records)
{
    PlayHistory history;
    for (const PlayRecord& record : records)
        history.append(record);
    return history;
}

// A copy of history, for a report of a run that the test goes on reading itself.
inline PlayHistory copyOf(const PlayHistory& history)
{
    PlayHistory copy;
    copy.reserve(history.size());
    for (const PlayRecord& record : history.records())
        copy.append(record);
    return copy;
}

} // namespace reportfixtures
