/*
 * Builds the row of six weight boxes and the reset button, holds the accepted weights in prior_
 * and keeps them in the program settings. Finishing an edit in any box calls takeEdits, which
 * reads all six boxes and either refuses them through the error box or hands them to setPrior; the
 * reset button hands it all ones. setPrior always redraws the boxes but saves and emits
 * priorChanged only when the weights differ. savedPrior reads the stored list back with the same
 * parsing as the boxes.
 */
#include "ui/analysis/PriorEditor.h"

#include <cmath>
#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "ui/DesktopMemory.h"
#include "ui/UserDialogs.h"
#include "ui/analysis/AnalysisText.h"

namespace {

const QString kSettingsKey = QStringLiteral("analysis/prior");
const QString kNotANumber = QStringLiteral("設定%1の重み「%2」は数値ではありません。0以上の数値にしてください。");
const QString kNegative = QStringLiteral("設定%1の重みは、0以上にしてください。");
const QString kAllZero = QStringLiteral("設定の重みがすべて0です。少なくとも1つは0より大きくしてください。");

constexpr SettingPrior kUniform = {1, 1, 1, 1, 1, 1};

QString weightText(double weight)
{
    // Shortest text that reads back to the same double, so 1 shows as "1" and 0.5 as "0.5".
    return QString::number(weight, 'g', QLocale::FloatingPointShortest);
}

// A weight as typed: full-width digits taken as the same digits. Nothing for a text that is not a
// finite number.
std::optional<double> weightOf(const QString& text)
{
    bool ok = false;
    // Text that parses but gives a value that is not finite is refused along with text that does
    // not parse.
    const double value = analysistext::halfWidth(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// True only when every weight is finite and at least 0 and their sum is above 0: {0,0,0,0,0,2}
// passes, six zeros do not.
bool makesPrior(const SettingPrior& weights)
{
    double sum = 0;
    for (double w : weights) {
        if (!std::isfinite(w) || w < 0)
            return false;
        sum += w;
    }
    return sum > 0;
}

} // namespace

PriorEditor::PriorEditor(UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , dialogs_(dialogs)
    , uniform_(new QPushButton(QStringLiteral("均等に戻す")))
    , prior_(savedPrior())
{
    setObjectName(QStringLiteral("PriorEditor"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int s = 1; s <= 6; ++s) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("PriorEdit%1").arg(s));
        edit->setFixedWidth(48);
        edit->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(QStringLiteral("設定%1").arg(s));
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addSpacing(4);
        edits_[static_cast<std::size_t>(s - 1)] = edit;
        connect(edit, &QLineEdit::editingFinished, this, &PriorEditor::takeEdits);
    }
    uniform_->setObjectName(QStringLiteral("PriorUniformButton"));
    uniform_->setAutoDefault(false);
    layout->addWidget(uniform_);
    layout->addStretch(1);
    connect(uniform_, &QPushButton::clicked, this, [this] { setPrior(kUniform); });
    showPrior();
}

void PriorEditor::setPrior(const SettingPrior& prior)
{
    // Compared before prior_ is overwritten; the boxes are redrawn either way, so a box typed as
    // "1.0" goes back to "1" without a save or signal.
    const bool changed = prior != prior_;
    prior_ = prior;
    showPrior();
    if (!changed)
        return;
    savePrior(prior_);
    emit priorChanged(prior_);
}

void PriorEditor::showPrior()
{
    for (std::size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(weightText(prior_[i]));
}

void PriorEditor::takeEdits()
{
    SettingPrior weights{};
    QString refusal;
    // Stops at the first bad box, so only that one is reported, numbered from 1.
    for (std::size_t i = 0; i < edits_.size() && refusal.isEmpty(); ++i) {
        const QString text = edits_[i]->text();
        const std::optional<double> weight = weightOf(text);
        if (!weight)
            refusal = kNotANumber.arg(i + 1).arg(text.trimmed());
        else if (*weight < 0)
            refusal = kNegative.arg(i + 1);
        else
            weights[i] = *weight;
    }
    // The all-zero check comes only after every box has parsed.
    if (refusal.isEmpty() && !makesPrior(weights))
        refusal = kAllZero;
    if (!refusal.isEmpty()) {
        // The good weights come back first: the box losing focus to the error box finds nothing new.
        showPrior();
        dialogs_.showError(this, refusal);
        return;
    }
    setPrior(weights);
}

SettingPrior PriorEditor::savedPrior()
{
    const QString text =
        programSettings().value(kSettingsKey).toString();
    const QStringList items = text.split(QLatin1Char(','));
    // A missing or malformed stored list falls back to uniform rather than failing.
    if (items.size() != 6)
        return kUniform;
    SettingPrior prior{};
    for (std::size_t i = 0; i < prior.size(); ++i) {
        const std::optional<double> weight = weightOf(items[static_cast<qsizetype>(i)]);
        if (!weight)
            return kUniform;
        prior[i] = *weight;
    }
    // Stored weights that are negative or all zero also fall back to uniform.
    return makesPrior(prior) ? prior : kUniform;
}

void PriorEditor::savePrior(const SettingPrior& prior)
{
    programSettings().setValue(kSettingsKey, priorText(prior));
}

QString PriorEditor::priorText(const SettingPrior& prior)
{
    QStringList items;
    for (double w : prior)
        items.append(weightText(w));
    return items.join(QLatin1Char(','));
}
