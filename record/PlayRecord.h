// One game as the play history keeps it: seven counters of the machine, copied right after the game.
#pragma once

#include <cstdint>

// Fields in record order, the order a .sim file stores them in.
struct PlayRecord
{
    std::int32_t gapHistory;          // normal games since the last bonus ended
    std::int32_t medalHistory;        // net medal balance of the run after the game
    std::int32_t gameHistory;         // normal games played so far in the run
    std::int32_t bonusResultHistory;  // BonusResultCode of the latest game inside a bonus
    std::int32_t normalResultHistory; // NormalResultCode of the latest normal game
    std::int32_t bonusGameHistory;    // BIG small-win game number (1 in a REG); 0 for a normal game
    std::int32_t jacGameHistory;      // JAC games so far in the running bonus; 0 for a normal game

    // Games inside a bonus are told from normal games by their bonus game number.
    bool isBonusGame() const { return bonusGameHistory != 0; }

    friend bool operator==(const PlayRecord&, const PlayRecord&) = default;
};

static_assert(sizeof(PlayRecord) == 28, "a play record is seven packed 32-bit fields");
