/*
 * Turns analysis figures into the texts the windows show (odds, percents, signed numbers, yen) and
 * folds full-width input to ASCII. Each formatter gives the shared "-" where a figure has nothing
 * to show.
 */
#include "ui/analysis/AnalysisText.h"

#include <cmath>

namespace analysistext {

namespace {
const QString kNone = QStringLiteral("-");
}

QString odds(double probability)
{
    // The negated test also catches NaN, which fails every comparison, so 1/x is never taken of
    // zero, a negative or NaN.
    if (!(probability > 0) || !std::isfinite(probability))
        return kNone;
    return QStringLiteral("1/") + QString::number(1.0 / probability, 'f', 2);
}

QString observedOdds(std::int64_t count, std::int64_t games)
{
    if (count <= 0 || games <= 0)
        return kNone;
    return QStringLiteral("1/") + QString::number(static_cast<double>(games) / static_cast<double>(count), 'f', 2);
}

QString percent(double ratio, int decimals)
{
    if (std::isnan(ratio))
        return kNone;
    return QString::number(ratio * 100.0, 'f', decimals) + QLatin1Char('%');
}

QString integer(std::int64_t value)
{
    return QString::number(value);
}

QString signedFixed(double value, int decimals)
{
    if (std::isnan(value))
        return kNone;
    QString text = QString::number(value, 'f', decimals);
    // A value that rounds to zero is shown without a sign.
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0.0)
        text.remove(0, 1);
    // Tested on the rounded text: 0.04 at one decimal gives "0.0" with no sign, and 0.06 gives
    // "+0.1".
    if (value > 0 && text.toDouble() != 0.0)
        text.prepend(QLatin1Char('+'));
    return text;
}

QString yen(std::int64_t value)
{
    return QString::number(value) + QStringLiteral("円");
}

QString yen(double value)
{
    if (std::isnan(value))
        return kNone;
    QString text = QString::number(value, 'f', 2);
    // A mean such as -0.004 rounds to "-0.00" and is shown as "0.00円".
    if (text == QStringLiteral("-0.00"))
        text = QStringLiteral("0.00");
    return text + QStringLiteral("円");
}

QString halfWidth(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC);
}

} // namespace analysistext
