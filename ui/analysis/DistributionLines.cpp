/*
 * Works out one scale for several exact balance distributions drawn together, then samples each
 * distribution along it into chart points. distributionLineScale is called first, over all the
 * distributions. distributionLine then uses its low, high, group, window and scale, so every line
 * has the same x points and the same y meaning. Heights come from a running sum, at two look-ups a
 * point.
 */
#include "ui/analysis/DistributionLines.h"
#include "model/MachineNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using machine::kYenPerMedal;
// Most points a line is drawn with: neighbouring balances are averaged in groups beyond that.
constexpr std::int64_t kMostPoints = 800;
// The lines show the balances where some distribution reaches this share of its peak.
constexpr double kShownShare = 1e-3;
// The y axis: the chance of a balance within this many yen around a point, in percent.
constexpr std::int64_t kYenPerHeightUnit = 1000;

} // namespace

const std::array<QColor, 6> kSettingLineColors = {QColor(0, 90, 200),  QColor(0, 150, 150), QColor(40, 150, 40),
                                                  QColor(200, 150, 0), QColor(230, 90, 0),  QColor(200, 0, 60)};

const char* distributionLineHeightTitle()
{
    return "確率(%、前後500円以内)";
}

DistributionLineScale distributionLineScale(std::span<const BalanceDistribution> distributions)
{
    DistributionLineScale scale;
    if (distributions.empty())
        return scale;
    // Started inverted, the last balance as low and the first as high, so the first threshold
    // balances found set both ends.
    scale.low = distributions.front().last();
    scale.high = distributions.front().first;
    for (const BalanceDistribution& d : distributions) {
        if (d.probabilities.empty())
            continue;
        const double peak = *std::max_element(d.probabilities.begin(), d.probabilities.end());
        for (std::size_t i = 0; i < d.probabilities.size(); ++i) {
            // Measured against each distribution's own peak: with a peak of 0.02, balances at the
            // ends under 0.00002 are left off.
            if (d.probabilities[i] >= kShownShare * peak) {
                scale.low = std::min(scale.low, d.first + static_cast<std::int64_t>(i));
                break;
            }
        }
        for (std::size_t i = d.probabilities.size(); i-- > 0;) {
            if (d.probabilities[i] >= kShownShare * peak) {
                scale.high = std::max(scale.high, d.first + static_cast<std::int64_t>(i));
                break;
            }
        }
    }
    // Rounded up: a stretch of 2000 medals gives (2000 + 800) / 800 = 3, a point every 3 medals,
    // 667 points in all.
    scale.group = std::max<std::int64_t>(1, (scale.high - scale.low + kMostPoints) / kMostPoints);
    const std::int64_t unitMedals = kYenPerHeightUnit / kYenPerMedal;
    scale.window = std::max(scale.group, unitMedals);
    // At 20 yen a medal, 1000 yen is 50 medals. A window of 50 medals gives a scale of 100 and one
    // of 100 medals a scale of 50, so the height is the window's probability per 50 medals, in
    // percent.
    scale.scale = 100.0 * static_cast<double>(unitMedals) / static_cast<double>(scale.window);
    scale.tenThousands = std::max(std::abs(scale.low), std::abs(scale.high)) * kYenPerMedal >= 1'000'000;
    return scale;
}

QList<QPointF> distributionLine(const BalanceDistribution& d, const DistributionLineScale& scale)
{
    // cumulative[k] is the probability of the first k balances, so a window's probability is the
    // difference of two entries.
    std::vector<double> cumulative(d.probabilities.size() + 1, 0.0);
    for (std::size_t i = 0; i < d.probabilities.size(); ++i)
        cumulative[i + 1] = cumulative[i] + d.probabilities[i];
    // P(balance < limit).
    const auto below = [&](std::int64_t limit) {
        // Clamped, so a window running past either end of the distribution counts only the
        // balances inside it.
        return cumulative[static_cast<std::size_t>(
            std::clamp<std::int64_t>(limit - d.first, 0, static_cast<std::int64_t>(d.probabilities.size())))];
    };
    QList<QPointF> points;
    for (std::int64_t centre = scale.low; centre <= scale.high; centre += scale.group) {
        const std::int64_t from = centre - scale.window / 2;
        const double value = (below(from + scale.window) - below(from)) * scale.scale;
        points.append(QPointF(static_cast<double>(centre * kYenPerMedal) / scale.yenPerUnit(), value));
    }
    return points;
}
