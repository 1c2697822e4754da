#include "Slot.h"

#include <ctime>

#include "Random.h"

namespace {

constexpr int kBet = 3;
constexpr int kJacGamePayout = 14;
constexpr int kBonusWinPayout = 15;
constexpr int kJacGamesPerSet = 8;
constexpr int kMaxBigSmallWinGames = 30;
constexpr int kMaxJacIns = 3;
// From this small-win game on, a JAC-in is always accepted; before it, a third one is dodged.
constexpr int kLastDodgeGame = 20;

// Payout of each normal result code, after the bet.
constexpr int kNormalPayout[] = {2, 4, 6, 10, 0, kBonusWinPayout, kBonusWinPayout, 0};
// Payout of BIG small-win results 0 to 3 (cherry 2, cherry 4, Sansyaku, Mascot), after the bet.
constexpr int kBigGamePayout[] = {2, 4, 10, 15};

void fill(Rate_TBL<int>& table, std::initializer_list<int> weights)
{
    table.clear();
    for (int weight : weights)
        table.push_back(weight);
}

} // namespace

Slot::Slot() : Slot(Unseeded{})
{
    SeedRandom(static_cast<unsigned int>(std::time(nullptr)));
}

Slot::Slot(Unseeded)
{
    // Small-win lottery of normal games: cherry, Yama, Sansyaku, Replay; the rest is a miss.
    fill(koyakuTable, {1024, 768, 5860, 8980});
    // Bonus lottery of settings 1 to 6: BIG, REG; the rest goes on to the small-win lottery.
    fill(bonusTables[0], {152, 100});
    fill(bonusTables[1], {164, 100});
    fill(bonusTables[2], {180, 108});
    fill(bonusTables[3], {204, 108});
    fill(bonusTables[4], {224, 128});
    fill(bonusTables[5], {272, 136});
    // BIG small-win games: cherry, Sansyaku, Mascot, JAC-in; covers all 65536 lottery values.
    fill(bigGameTable, {40, 64, 54432, 11000});
}

void Slot::SetSetting(int newSetting)
{
    setting = newSetting;
    ClearRunCounters();
}

int Slot::GetSetting() const
{
    return setting;
}

void Slot::Reset()
{
    ClearRunCounters();
}

void Slot::ClearRunCounters()
{
    gamesSinceBonus = 0;
    totalGames = 0;
    medals = 0;
    bigCount = 0;
    regCount = 0;
}

void Slot::Play()
{
    Play(GlobalRandom());
}

void Slot::Play(RandomEngine& random)
{
    if (bonusOver) {
        bonusGames = 0;
        jacGames = 0;
        gamesSinceBonus = 0;
        jacInCount = 0;
        bonusKind = NoBonus;
        bonusOver = 0;
    }

    if (bonusKind == NoBonus) {
        ++gamesSinceBonus;
        ++totalGames;
        PlayNormalGame(random);
        return;
    }

    if (bonusGames == 0) {
        bonusGames = 1;
        if (bonusKind == BigBonus) {
            inJac = 0;
        } else {
            inJac = 1;
            jacGames = 1;
        }
    } else if (inJac) {
        ++jacGames;
    } else {
        ++bonusGames;
    }
    PlayBonusGame(random);
}

int Slot::PlayNormalGame(RandomEngine& random)
{
    if (normalResult != NormalReplay)
        medals -= kBet;

    const int result = DrawNormalFlag(setting, random);
    normalResult = result;
    medals += kNormalPayout[result];
    if (result == NormalBig) {
        bonusKind = BigBonus;
        ++bigCount;
    } else if (result == NormalReg) {
        bonusKind = RegBonus;
        ++regCount;
    }
    return result;
}

void Slot::PlayBonusGame(RandomEngine& random)
{
    if (bonusKind != BigBonus) {
        medals += kJacGamePayout;
        bonusResult = BonusJacIn;
        if (jacGames == kJacGamesPerSet)
            bonusOver = 1;
        return;
    }

    if (inJac) {
        medals += kJacGamePayout;
        bonusResult = BonusJac;
        if (jacGames == kJacGamesPerSet || jacGames == 2 * kJacGamesPerSet
            || jacGames == kMaxJacIns * kJacGamesPerSet) {
            inJac = 0;
            if (jacGames == kMaxJacIns * kJacGamesPerSet || bonusGames == kMaxBigSmallWinGames)
                bonusOver = 1;
        }
        return;
    }

    medals -= kBet;
    const int result = DrawBigGameFlag(random);
    bonusResult = result;
    if (result < BonusJacIn) {
        medals += kBigGamePayout[result];
    } else if (result == BonusJacIn) {
        if (bonusGames <= kLastDodgeGame && jacInCount >= kMaxJacIns - 1) {
            bonusResult = BonusJacInDodged;
        } else {
            medals += kBonusWinPayout;
            inJac = 1;
            ++jacInCount;
        }
    }
    if (bonusGames == kMaxBigSmallWinGames && bonusResult != BonusJacIn)
        bonusOver = 1;
}

int Slot::DrawNormalFlag(int currentSetting, RandomEngine& random)
{
    const int bonusValue = random.lotteryValue();
    // A setting outside 1 to 6 has no bonus table: its games draw the bonus value as every
    // game does, never win a bonus, and go on to the small-win lottery.
    if (currentSetting >= 1 && currentSetting <= kSettingCount) {
        const int bonus = bonusTables[currentSetting - 1].Draw(bonusValue);
        if (bonus == 0)
            return NormalBig;
        if (bonus == 1)
            return NormalReg;
    }

    switch (koyakuTable.Draw(random.lotteryValue())) {
    case 0:
        return random.coinFlip() == 1 ? NormalCherry4 : NormalCherry2;
    case 1:
        return NormalYama;
    case 2:
        return NormalSansyaku;
    case 3:
        return NormalReplay;
    default:
        return NormalMiss;
    }
}

int Slot::DrawBigGameFlag(RandomEngine& random)
{
    const int index = bigGameTable.Draw(random.lotteryValue());
    if (index == 0)
        return random.coinFlip() == 1 ? BonusCherry4 : BonusCherry2;
    return index + 1;
}
