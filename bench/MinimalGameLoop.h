// The baseline of the run-loop benchmark: the same games as the machine, written as plainly as
// they can be, with the generator state and the counters in local variables and the lottery
// bounds as constants. A test checks that it records what the machine records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/PlayRecord.h"

namespace minimal_loop {

// Plays from a fresh machine at `setting` (1 to 6) with the generator at `state` until `games`
// normal games are played, writing one record per game to out (room for every record needed).
// Returns the records written; state is left where the run left the generator.
inline std::size_t play(std::uint64_t& state, int setting, std::int32_t games, PlayRecord* out)
{
    constexpr int kBig[] = {152, 164, 180, 204, 224, 272};
    constexpr int kReg[] = {100, 100, 108, 108, 128, 136};
    const int bigUpper = kBig[setting - 1];
    const int regUpper = bigUpper + kReg[setting - 1];

    std::uint64_t s = state;
    auto next = [&s]() -> std::uint32_t {
        s = s * 0x0000015A00004E35ull + 1;
        return static_cast<std::uint32_t>(s >> 32);
    };

    std::int32_t gap = 0, medals = 0, total = 0, bonusResult = 0, normalResult = 0, bonusGames = 0, jacGames = 0;
    int kind = 0, inJac = 0, over = 0, jacIns = 0;
    PlayRecord* cursor = out;
    while (total < games) {
        if (over) {
            bonusGames = jacGames = gap = jacIns = kind = over = 0;
        }
        if (kind == 0) {
            ++gap;
            ++total;
            if (normalResult != 4)
                medals -= 3;
            const std::uint32_t bonus = next() & 0xFFFF;
            if (bonus < static_cast<std::uint32_t>(bigUpper)) {
                normalResult = 5;
                medals += 15;
                kind = 1;
            } else if (bonus < static_cast<std::uint32_t>(regUpper)) {
                normalResult = 6;
                medals += 15;
                kind = 2;
            } else {
                const std::uint32_t koyaku = next() & 0xFFFF;
                if (koyaku < 1024) {
                    const bool four = next() & 1;
                    normalResult = four ? 1 : 0;
                    medals += four ? 4 : 2;
                } else if (koyaku < 1792) {
                    normalResult = 2;
                    medals += 6;
                } else if (koyaku < 7652) {
                    normalResult = 3;
                    medals += 10;
                } else if (koyaku < 16632) {
                    normalResult = 4;
                } else {
                    normalResult = 7;
                }
            }
        } else if (kind == 2) { // REG: eight games of 14
            bonusGames = 1;
            ++jacGames;
            medals += 14;
            bonusResult = 4;
            over = jacGames == 8;
        } else if (bonusGames == 0 || !inJac) { // BIG small-win game
            if (bonusGames == 0)
                inJac = 0;
            ++bonusGames;
            medals -= 3;
            const std::uint32_t value = next() & 0xFFFF;
            if (value < 40) {
                const bool four = next() & 1;
                bonusResult = four ? 1 : 0;
                medals += four ? 4 : 2;
            } else if (value < 104) {
                bonusResult = 2;
                medals += 10;
            } else if (value < 54536) {
                bonusResult = 3;
                medals += 15;
            } else if (bonusGames <= 20 && jacIns >= 2) {
                bonusResult = 6;
            } else {
                bonusResult = 4;
                medals += 15;
                inJac = 1;
                ++jacIns;
            }
            over = bonusGames == 30 && bonusResult != 4;
        } else { // JAC game of a BIG
            ++jacGames;
            medals += 14;
            bonusResult = 5;
            if (jacGames % 8 == 0) {
                inJac = 0;
                over = jacGames == 24 || bonusGames == 30;
            }
        }
        *cursor++ = {gap, medals, total, bonusResult, normalResult, bonusGames, jacGames};
    }
    state = s;
    return static_cast<std::size_t>(cursor - out);
}

} // namespace minimal_loop
