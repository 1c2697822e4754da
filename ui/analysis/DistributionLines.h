// Lines of exact balance distributions as the analysis windows draw them: the stretch of balances
// worth showing, and a smooth line of a distribution over it in yen.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <QColor>
#include <QList>
#include <QPointF>

#include "analysis/BalanceDistribution.h"

// The line colours of settings 1 to 6.
extern const std::array<QColor, 6> kSettingLineColors;

// Where and how lines of some distributions are drawn together.
struct DistributionLineScale
{
    // Balances in medals from low to high: where some distribution reaches 10^-3 of its peak.
    std::int64_t low = 0;
    std::int64_t high = 0;
    // A point every `group` medals: at most about 800 points a line.
    std::int64_t group = 1;
    // Each point's height is the chance of a balance within `window` medals around it, in percent
    // of 1000 yen's worth of balances (the average over the stretch where points stand further
    // apart): a balance's own probability swings between neighbours at short runs, a window's
    // does not, and it never exceeds 100 %.
    std::int64_t window = 1;
    double scale = 1;
    // Balances of seven digits and more are shown in 万円, so that axis labels stay short.
    bool tenThousands = false;

    // "円" or "万円", and the yen per unit of the x axis.
    const char* unit() const { return tenThousands ? "万円" : "円"; }
    double yenPerUnit() const { return tenThousands ? 10000.0 : 1.0; }
};

// The y axis's meaning, for its title: "確率(%、前後500円以内)".
const char* distributionLineHeightTitle();

DistributionLineScale distributionLineScale(std::span<const BalanceDistribution> distributions);

// The line of one distribution: x the balance in the scale's unit, y the percent described above.
QList<QPointF> distributionLine(const BalanceDistribution& distribution, const DistributionLineScale& scale);
