// Exact long-run figures of the machine, computed from its lottery tables and bonus rules alone:
// no simulation. The BIG is solved as a Markov chain over its states (small-win game 1 to 30,
// JAC-ins accepted 0 to 2); every lottery value and coin flip is taken as equally likely.
#pragma once

#include <array>

// Probability per normal game of each small win.
struct SmallWinProbabilities
{
    double cherry2 = 0;
    double cherry4 = 0;
    double yama = 0;
    double sansyaku = 0;
    double replay = 0;
};

// What one setting pays in the long run. "Per normal game" counts only games counted in Play数;
// the games of the bonuses they win are folded into the medal and payout figures.
struct SettingTheory
{
    int setting = 0;           // 1 to 6
    double bigProbability = 0; // per normal game
    double regProbability = 0; // per normal game
    SmallWinProbabilities smallWins;
    // Expected change of the medal balance per 1000 normal games, bonuses included, and the same in
    // yen (20 yen per medal).
    double medalsPer1000Games = 0;
    double yenPer1000Games = 0;
    // Total payout / total bet. The bet of a game is 3 medals for a normal game (none right after
    // a replay) and for a BIG small-win game, none for a JAC or REG game; its payout is its bet
    // plus its change of the balance.
    double payoutRate = 0;
    // The two halves of payoutRate, per normal game, bonus games included.
    double betPerGame = 0;
    double payoutPerGame = 0;
};

// One BIG, from its first bonus game to its last; the winning normal game is not part of it.
struct BigTheory
{
    double games = 0;         // small-win and JAC games together (30 to 54)
    double smallWinGames = 0; // small-win games (each takes a 3-medal bet)
    double jacIns = 0;        // accepted JAC-ins, each followed by 8 JAC games
    double netMedals = 0;     // expected change of the balance over the BIG
};

// One REG after its winning game: 8 games of 14 medals, no bet.
struct RegTheory
{
    double games = 0;
    double netMedals = 0;
};

struct MachineTheory
{
    std::array<SettingTheory, 6> settings; // settings 1 to 6 in order
    BigTheory big;
    RegTheory reg;
};

// The figures of every setting and of both bonuses. Cheap (microseconds); computed afresh each call.
MachineTheory machineTheory();

// The figures of one setting, 1 to 6. Throws AnalysisInputError for any other setting.
SettingTheory settingTheory(int setting);
