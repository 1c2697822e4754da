// The simulated pachislot machine: one game per Play(), outcome read from the public counters.
#pragma once

#include "RandomEngine.h"
#include "Rate_TBL.h"

// Result of a normal game, kept in Slot::normalResult.
enum NormalResultCode : int {
    NormalCherry2 = 0,
    NormalCherry4 = 1,
    NormalYama = 2,
    NormalSansyaku = 3,
    NormalReplay = 4,
    NormalBig = 5,
    NormalReg = 6,
    NormalMiss = 7,
};

// Result of a game inside a bonus, kept in Slot::bonusResult.
enum BonusResultCode : int {
    BonusCherry2 = 0,
    BonusCherry4 = 1,
    BonusSansyaku = 2,
    BonusMascot = 3,
    BonusJacIn = 4,
    BonusJac = 5,
    BonusJacInDodged = 6,
};

enum BonusKind : int {
    NoBonus = 0,
    BigBonus = 1,
    RegBonus = 2,
};

class Slot
{
public:
    static constexpr int kSettingCount = 6;

    // Asks for a machine that leaves the program's random source alone (see Slot(Unseeded)).
    struct Unseeded {};

    // Seeds the program's random source from the clock and builds the lottery tables; setting 1, counters 0.
    Slot();
    // Builds the lottery tables without touching any random source: for machines that play on an
    // engine of their own, on any thread.
    explicit Slot(Unseeded);

    // Stores the setting as given and clears the run's counters.
    void SetSetting(int setting);
    int GetSetting() const;
    // Clears the run's counters; the setting and the bonus state carry on.
    void Reset();
    // Plays one game, normal or inside a bonus, drawing from the program's random source.
    void Play();
    // Plays one game drawing from `random`.
    void Play(RandomEngine& random);

    int setting = 1;
    int inJac = 0;
    int bonusOver = 0;
    Rate_TBL<int> koyakuTable;
    Rate_TBL<int> bonusTables[kSettingCount];
    Rate_TBL<int> bigGameTable;
    int gamesSinceBonus = 0;
    int totalGames = 0;
    int medals = 0;
    int bonusKind = NoBonus;
    int bigCount = 0;
    int regCount = 0;
    int normalResult = 0;
    int bonusResult = 0;
    int bonusGames = 0;
    int jacGames = 0;
    int jacInCount = 0;

private:
    void ClearRunCounters();
    int PlayNormalGame(RandomEngine& random);
    void PlayBonusGame(RandomEngine& random);
    int DrawNormalFlag(int setting, RandomEngine& random);
    int DrawBigGameFlag(RandomEngine& random);
};
