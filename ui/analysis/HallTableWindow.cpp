/*
 * A window that estimates each machine of a hall from its game, BIG and REG counts. Rows come from
 * a paste, a CSV file or typing, and the count cells are checked as they are edited. fillRow fills
 * the read-only result columns through estimateHallRow, using the shared prior and the setting
 * distributions for the chosen Play数. SettingDistributionsJob works those distributions out in the
 * background; its ready signal refills every row, and until then the balance and win columns stay
 * empty. updating_ keeps the window's own writes from being taken as edits, and sorting is off
 * while rows are written so that they do not move mid-fill.
 */
#include "ui/analysis/HallTableWindow.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/AnalysisErrors.h"
#include "model/MachineNumbers.h"
#include "report/NumberText.h"
#include "ui/FileErrorText.h"
#include "ui/UserDialogs.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/HallPaste.h"
#include "ui/analysis/PriorEditor.h"
#include "ui/analysis/SaveChosenFile.h"
#include "ui/analysis/SettingDistributionsJob.h"
#include "ui/analysis/WindowControls.h"

namespace {

// The numeric key kept beside a cell's text; SortableItem compares by it.
constexpr int kSortKeyRole = Qt::UserRole;
// The text a count cell held last, put back when a typed one is refused.
constexpr int kAcceptedTextRole = Qt::UserRole + 1;
using machine::kYenPerMedal;

const QString kPasteRefused =
    QStringLiteral("貼り付けられませんでした。次のセルを読めません(行は貼り付けたデータの行):");
const QString kCountRefused = QStringLiteral("%1行目の%2「%3」は、0以上の整数にしてください。");
const QString kPlayCountRange = QStringLiteral("Play数は、1以上%1以下にしてください。");
const QString kOpenFailed = QStringLiteral("CSVファイルを開けませんでした。");
const QString kSaveFailed = QStringLiteral("CSVファイルに保存できませんでした。");
const QString kIncompleteRows =
    QStringLiteral("保存できません。次の行のG数・BIG・REGがそろっていないか、BIG + REGがG数より多くなっています:\n%1");
const QString kTied = QStringLiteral("同率");

// 15 captions: 台番号, the three counts, six settings, then the five results.
QStringList captions()
{
    QStringList list = {QString::fromUtf8(kMachineCaption), QString::fromUtf8(kCountCaptions[0]),
                        QString::fromUtf8(kCountCaptions[1]), QString::fromUtf8(kCountCaptions[2])};
    for (int s = 1; s <= 6; ++s)
        list.append(QStringLiteral("設定%1").arg(s));
    list.append({QStringLiteral("最有力"), QStringLiteral("高設定(5・6)"), QStringLiteral("期待機械割"),
                 QStringLiteral("期待収支"), QStringLiteral("勝率")});
    return list;
}

// Sorts by the number a cell stands for, where it has one: rows with a number come before those
// without, and text (a 台番号 such as "A-12") sorts as text after them.
class SortableItem : public QTableWidgetItem
{
public:
    // Example: keys 12 and 3 sort as 3 then 12, where text order would put 12 first; "A-12" has no
    // key and sorts after both.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(kSortKeyRole), theirs = other.data(kSortKeyRole);
        if (mine.isValid() != theirs.isValid())
            return mine.isValid();
        if (mine.isValid())
            return mine.toDouble() < theirs.toDouble();
        return text().localeAwareCompare(other.text()) < 0;
    }
};

// A 台番号 gets a key only when it reads as a count, so "12" and "1,200" sort as numbers.
std::optional<double> numberKey(const QString& text)
{
    if (const std::optional<std::int64_t> count = countFromText(text))
        return static_cast<double>(*count);
    return std::nullopt;
}

// Why a hall's CSV was refused, in the window's words.
QString refusalReason(const HallCsvError& error)
{
    using enum HallCsvError::Problem;
    const QString column = QString::fromStdString(error.column);
    const QString cell = QString::fromStdString(error.cell);
    QString why;
    switch (error.problem) {
    case Empty:
        return QStringLiteral("ファイルが空です(games, big, reg の列を名付けた見出し行が要ります)。");
    case NoColumn:
        why = QStringLiteral("見出しに %1 の列がありません(games, big, reg の列が要ります)。").arg(column);
        break;
    case ColumnTwice:
        why = QStringLiteral("見出しに %1 の列が2つあります。").arg(column);
        break;
    case AddedColumn:
        why = QStringLiteral("見出しに %1 の列があります。").arg(column);
        break;
    case CellCount:
        why = QStringLiteral("セルが%1個で、見出しの列の数と合いません。").arg(cell);
        break;
    case EmptyCell:
        why = QStringLiteral("%1 のセルが空です。").arg(column);
        break;
    case NotACount:
        why = QStringLiteral("%1「%2」が0以上の整数ではありません。").arg(column, cell);
        break;
    case TooManyBonuses:
        why = QStringLiteral("BIG + REG がG数より多くなっています。");
        break;
    case BlankLine:
        why = QStringLiteral("行の間に空行があります。");
        break;
    }
    // Every problem but Empty is prefixed with its line in the file.
    return QStringLiteral("%1行目: ").arg(error.line) + why;
}

} // namespace

HallTableWindow::HallTableWindow(UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , dialogs_(dialogs)
    , prior_(new PriorEditor(dialogs))
    , playCount_(new QLineEdit(QStringLiteral("2000")))
    , table_(new CopyableTable(0, captions()))
    , status_(new QLabel)
    , job_(new SettingDistributionsJob(this))
    , csvFileName_(QStringLiteral("*.csv"))
{
    setObjectName(QStringLiteral("HallTableWindow"));
    setWindowTitle(QStringLiteral("台データ一括推測"));
    // The window's font follows the main window's, as a form of the same program.
    setAttribute(Qt::WA_WindowPropagation);
    playCount_->setObjectName(QStringLiteral("HallPlayNumEdit"));
    table_->setObjectName(QStringLiteral("HallTable"));
    status_->setObjectName(QStringLiteral("HallStatus"));
    status_->setWordWrap(true);
    playCount_->setFixedWidth(73);
    playCount_->setAlignment(Qt::AlignRight);

    // Editing is allowed here, unlike CopyableTable's default; setCell takes it away from the
    // result cells.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // Items the table makes on its own, as when a player types into a cell without one, sort by
    // number as well.
    table_->setItemPrototype(new SortableItem);
    // No order until the player clicks a column's caption.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Lets eventFilter catch the paste key on the table before the table handles it.
    table_->installEventFilter(this);

    auto* priorBox = new QGroupBox(QStringLiteral("事前の重み(全台共通)"));
    auto* priorLayout = new QHBoxLayout(priorBox);
    priorLayout->addWidget(prior_);

    auto* playLabel = new QLabel(QStringLiteral("Play数(&P)"));
    playLabel->setBuddy(playCount_);
    auto* top = new QHBoxLayout;
    top->addWidget(priorBox, 1);
    auto* playLayout = new QHBoxLayout;
    playLayout->addWidget(playLabel);
    playLayout->addWidget(playCount_);
    auto* playBox = new QGroupBox(QStringLiteral("次に打つゲーム数"));
    playBox->setLayout(playLayout);
    top->addWidget(playBox);

    auto button = [this](const QString& text, const char* name, void (HallTableWindow::*slot)()) {
        auto* b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* commands = new QHBoxLayout;
    commands->addWidget(button(QStringLiteral("開く..."), "HallOpenButton", &HallTableWindow::openCsv));
    commands->addWidget(button(QStringLiteral("保存..."), "HallSaveButton", &HallTableWindow::saveCsv));
    commands->addSpacing(12);
    commands->addWidget(button(QStringLiteral("貼り付け"), "HallPasteButton", &HallTableWindow::paste));
    commands->addWidget(button(QStringLiteral("行を追加"), "HallAddRowButton", &HallTableWindow::addRow));
    commands->addWidget(
        button(QStringLiteral("行を削除"), "HallRemoveRowButton", &HallTableWindow::removeSelectedRows));
    commands->addStretch(1);

    auto* hint = new QLabel(QStringLiteral(
        "表計算ソフトやWebページからコピーした行をCtrl+Vで貼り付けられます(タブ・カンマ区切り、見出し行可)。"
        "期待収支と勝率は、次にPlay数ゲーム打ったときの収支の期待値(1枚20円)と収支がプラスになる確率です。"));
    hint->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(commands);
    layout->addWidget(table_, 1);
    layout->addWidget(hint);
    layout->addWidget(status_);
    addCloseControls(*this, *layout);

    connect(prior_, &PriorEditor::priorChanged, this, &HallTableWindow::updateAll);
    // Only distributions for the current Play数 refill the table; a result for a count the player
    // has since changed is ignored.
    connect(job_, &SettingDistributionsJob::ready, this, [this](std::int64_t games) {
        if (games == nextGames_)
            updateAll();
    });
    connect(job_, &SettingDistributionsJob::outOfMemory, this, [this](std::int64_t games) {
        // showStatus rewrites the whole line first, so the memory note comes after it and lasts
        // until the next status update.
        showStatus();
        status_->setText(
            status_->text()
            + QStringLiteral("\nメモリが足りないため、この先%1Gの期待収支と勝率を計算できませんでした。").arg(games));
    });
    connect(playCount_, &QLineEdit::editingFinished, this, &HallTableWindow::takePlayCount);
    connect(table_, &QTableWidget::itemChanged, this, &HallTableWindow::cellChanged);
    resize(1060, 520);
    showStatus();
}

void HallTableWindow::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+V left by a button or a label: the rows go to the table. A box that takes text pastes
    // into itself and never passes the key on.
    if (event == QKeySequence::Paste) {
        paste();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HallTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The paste key on the table is answered here and consumed, so the table itself never gets it.
    if (watched == table_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event) == QKeySequence::Paste) {
        paste();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool HallTableWindow::isWorking() const
{
    return job_->isWorking();
}

void HallTableWindow::takePlayCount()
{
    // The raw text goes into the refusal message, while the parse uses the half-width form, so
    // "２０００" is accepted.
    const std::string text = playCount_->text().toStdString();
    const std::optional<std::int32_t> value =
        parseWholeNumber(analysistext::halfWidth(playCount_->text()).toStdString());
    QString refusal;
    if (!value)
        refusal = QString::fromStdString(notWholeNumberMessage(text));
    else if (*value < 1 || *value > kMaxDistributionGames)
        refusal = kPlayCountRange.arg(kMaxDistributionGames);
    if (!refusal.isEmpty()) {
        // A refused entry is put back to the last accepted count before the message is shown.
        playCount_->setText(QString::number(nextGames_));
        dialogs_.showError(this, refusal);
        return;
    }
    // Rewritten in plain digits, so "２０００" shows as 2000.
    playCount_->setText(QString::number(*value));
    // An unchanged count refills nothing.
    if (*value == nextGames_)
        return;
    nextGames_ = *value;
    updateAll();
}

void HallTableWindow::setCell(int row, int column, const QString& text, std::optional<double> sortKey, bool editable)
{
    QTableWidgetItem* item = table_->item(row, column);
    if (!item) {
        item = new SortableItem;
        table_->setItem(row, column, item);
    }
    item->setText(text);
    item->setTextAlignment(Qt::AlignVCenter | (column == MachineColumn ? Qt::AlignLeft : Qt::AlignRight));
    // An empty QVariant means no key, which SortableItem sorts after every number.
    item->setData(kSortKeyRole, sortKey ? QVariant(*sortKey) : QVariant());
    // Only editable cells remember their text, for cellChanged to put back when an edit is
    // refused.
    if (editable)
        item->setData(kAcceptedTextRole, text);
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
}

void HallTableWindow::appendMachines(const std::vector<HallMachine>& machines)
{
    // Keeps cellChanged from reacting to each cell written; updateAll then fills every row and
    // turns sorting back on.
    updating_ = true;
    table_->setSortingEnabled(false);
    for (const HallMachine& m : machines) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString machine = QString::fromStdString(m.machine);
        setCell(row, MachineColumn, machine, numberKey(machine), true);
        const std::int64_t counts[] = {m.counts.games, m.counts.big, m.counts.reg};
        for (int c = 0; c < 3; ++c)
            setCell(row, GamesColumn + c, QString::number(counts[c]), static_cast<double>(counts[c]), true);
    }
    updating_ = false;
    updateAll();
}

void HallTableWindow::paste()
{
    const PastedRows pasted = readPastedRows(QApplication::clipboard()->text());
    if (!pasted.problems.isEmpty()) {
        dialogs_.showError(this, kPasteRefused + QLatin1Char('\n') + pasted.problems.join(QLatin1Char('\n')));
        return;
    }
    // Pasted rows are added after the existing ones; no row already in the table is replaced.
    appendMachines(pasted.machines);
}

void HallTableWindow::addRow()
{
    updating_ = true;
    table_->setSortingEnabled(false);
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int c = MachineColumn; c <= RegColumn; ++c)
        setCell(row, c, QString(), std::nullopt, true);
    // Taken before updateRow turns sorting on: the row may move then, and the item moves with it.
    QTableWidgetItem* machine = table_->item(row, MachineColumn);
    updating_ = false;
    // The new row has no counts, so updateRow only blanks its results, and the status lists it as
    // not estimated.
    updateRow(row);
    // The order may have put the new row elsewhere.
    table_->setCurrentItem(machine);
}

void HallTableWindow::removeSelectedRows()
{
    // A set, so each row is removed once however many of its cells are selected; removing from the
    // highest index down keeps the lower indices valid.
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    // Without a selection, the current cell's row is removed.
    if (rows.empty() && table_->currentRow() >= 0)
        rows.insert(table_->currentRow());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        table_->removeRow(*row);
    showStatus();
}

void HallTableWindow::cellChanged(QTableWidgetItem* item)
{
    // Ignores the window's own writes and any change in the result columns.
    if (updating_ || item->column() > RegColumn)
        return;
    const QString text = item->text();
    if (item->column() == MachineColumn) {
        updating_ = true;
        // Any text is taken as a 台番号; only its sort key follows it.
        item->setData(kSortKeyRole, numberKey(text) ? QVariant(*numberKey(text)) : QVariant());
        item->setData(kAcceptedTextRole, text);
        updating_ = false;
        return;
    }
    const std::optional<std::int64_t> count = countFromText(text);
    updating_ = true;
    // Example: "12a" is refused and the cell gets its last accepted text back, while a cleared
    // cell is accepted and blanks the row's results.
    if (!text.trimmed().isEmpty() && !count) {
        item->setText(item->data(kAcceptedTextRole).toString());
        updating_ = false;
        dialogs_.showError(this, kCountRefused.arg(item->row() + 1)
                                     .arg(table_->horizontalHeaderItem(item->column())->text(), text.trimmed()));
        return;
    }
    // A count typed as "1,234" or in full width is rewritten as "1234".
    const QString shown = count ? QString::number(*count) : QString();
    item->setText(shown);
    item->setData(kAcceptedTextRole, shown);
    item->setData(kSortKeyRole, count ? QVariant(static_cast<double>(*count)) : QVariant());
    updating_ = false;
    updateRow(item->row());
}

std::vector<HallMachine> HallTableWindow::machines() const
{
    std::vector<HallMachine> result;
    for (int row = 0; row < table_->rowCount(); ++row) {
        HallMachine m;
        std::optional<std::int64_t> counts[3];
        for (int c = 0; c < 3; ++c)
            if (const QTableWidgetItem* item = table_->item(row, GamesColumn + c))
                counts[c] = countFromText(item->text());
        // Same test as fillRow, so only rows that have estimates are returned.
        if (!counts[0] || !counts[1] || !counts[2] || *counts[1] > *counts[0] - *counts[2])
            continue;
        if (const QTableWidgetItem* item = table_->item(row, MachineColumn))
            m.machine = item->text().toStdString();
        m.counts = {*counts[0], *counts[1], *counts[2]};
        result.push_back(m);
    }
    return result;
}

void HallTableWindow::updateAll()
{
    // Rows stay where they are while they are worked out, then take their places in the order.
    updating_ = true;
    // With sorting off, writing a cell of the sort column cannot move rows under the loop's index.
    table_->setSortingEnabled(false);
    for (int row = 0; row < table_->rowCount(); ++row)
        fillRow(row);
    table_->setSortingEnabled(true);
    updating_ = false;
    showStatus();
}

void HallTableWindow::updateRow(int row)
{
    updating_ = true;
    table_->setSortingEnabled(false);
    fillRow(row);
    table_->setSortingEnabled(true);
    updating_ = false;
    showStatus();
}

void HallTableWindow::fillRow(int row)
{
    std::optional<BonusCounts> counts;
    std::optional<std::int64_t> values[3];
    for (int c = 0; c < 3; ++c)
        if (const QTableWidgetItem* item = table_->item(row, GamesColumn + c))
            values[c] = countFromText(item->text());
    // A row is estimated only when all three counts read and BIG ≤ G数 − REG.
    if (values[0] && values[1] && values[2] && *values[1] <= *values[0] - *values[2])
        counts = BonusCounts{*values[0], *values[1], *values[2]};
    if (!counts) {
        for (int c = FirstSettingColumn; c < ColumnCount; ++c)
            setCell(row, c, QString(), std::nullopt, false);
    } else {
        const HallRowEstimate e = estimateHallRow(*counts, prior_->prior(), job_->distributions(nextGames_));
        for (int s = 0; s < 6; ++s) {
            const double p = e.setting.posterior[static_cast<std::size_t>(s)];
            setCell(row, FirstSettingColumn + s, analysistext::percent(p, 2), p, false);
        }
        const std::optional<int> top = mostLikelySetting(e.setting);
        // A tie shows 同率 and gets key 0, so it sorts before settings 1 to 6.
        setCell(row, MostLikelyColumn, top ? QString::number(*top) : kTied, top ? std::optional<double>(*top) : 0.0,
                false);
        if (!top) {
            QStringList tied;
            for (int s : e.setting.topSettings)
                tied.append(QString::number(s));
            table_->item(row, MostLikelyColumn)
                ->setToolTip(QStringLiteral("設定%1が同率").arg(tied.join(QStringLiteral("・"))));
        } else {
            // The item is reused, so a row that is no longer tied loses its old tooltip.
            table_->item(row, MostLikelyColumn)->setToolTip(QString());
        }
        setCell(row, HighSettingsColumn, analysistext::percent(e.highSettings, 2), e.highSettings, false);
        setCell(row, PayoutRateColumn, analysistext::percent(e.setting.expectedPayoutRate, 2),
                e.setting.expectedPayoutRate, false);
        if (e.next) {
            // The mean is in medals; at 20 yen a medal, -61.5 medals shows as "-1230.00円".
            const double yen = e.next->mean * kYenPerMedal;
            setCell(row, BalanceColumn, analysistext::yen(yen), yen, false);
            setCell(row, ProfitColumn, analysistext::percent(e.next->probabilityOfProfit, 2),
                    e.next->probabilityOfProfit, false);
        } else {
            // Being worked out, or out of memory: the status line says which.
            setCell(row, BalanceColumn, QString(), std::nullopt, false);
            setCell(row, ProfitColumn, QString(), std::nullopt, false);
        }
    }
}

void HallTableWindow::showStatus()
{
    QStringList problems;
    int shown = 0;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* first = table_->item(row, FirstSettingColumn);
        // A row counts as estimated when its first setting cell holds text, which fillRow writes
        // only for usable counts.
        if (first && !first->text().isEmpty()) {
            ++shown;
            continue;
        }
        // Row numbers start at 1 and follow the order the table shows.
        problems.append(QString::number(row + 1));
    }
    QString text = QStringLiteral("%1台　Play数 %2G　事前の重み %3")
                       .arg(shown)
                       .arg(nextGames_)
                       .arg(PriorEditor::priorText(prior_->prior()));
    if (!problems.isEmpty())
        text +=
            QStringLiteral("\nG数・BIG・REGがそろっていないか、BIG + REGがG数より多い行(%1行目)は推測していません。")
                .arg(problems.join(QStringLiteral("・")));
    if (job_->isWorking())
        text += QStringLiteral("\nこの先%1Gの期待収支と勝率を計算しています・・・").arg(nextGames_);
    status_->setText(text);
}

void HallTableWindow::openCsv()
{
    const std::optional<QString> chosen = dialogs_.chooseFile(this, FileDialogKind::Open, csvFileName_, kCsvFilter);
    // A cancelled dialog changes nothing.
    if (!chosen || chosen->isEmpty())
        return;
    // Kept even when reading fails, so the next dialog starts at this file.
    csvFileName_ = *chosen;
    std::vector<HallMachine> read;
    try {
        // The file is read in full before the table is touched, so a refused file leaves the rows
        // as they were.
        read = readHallCsvFile(QFile::encodeName(*chosen).toStdString());
    } catch (const AnalysisFileError& error) {
        dialogs_.showError(this, kOpenFailed + QStringLiteral("\nファイル: ") + *chosen + QStringLiteral("\n理由: ")
                                     + fileErrorReason(error.systemError(), false));
        return;
    } catch (const HallCsvError& error) {
        dialogs_.showError(this, kOpenFailed + QStringLiteral("\nファイル: ") + *chosen + QStringLiteral("\n理由: ")
                                     + refusalReason(error));
        return;
    } catch (const AnalysisInputError& error) {
        // A quoted cell left open or followed by text: the reader's own words.
        dialogs_.showError(this, kOpenFailed + QStringLiteral("\nファイル: ") + *chosen + QStringLiteral("\n理由: ")
                                     + QString::fromUtf8(error.what()));
        return;
    }
    // The file's machines take the table's place.
    table_->setRowCount(0);
    appendMachines(read);
}

void HallTableWindow::saveCsv()
{
    QStringList incomplete;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* first = table_->item(row, FirstSettingColumn);
        // Same test as showStatus: a row without estimates has counts that cannot be saved.
        if (!first || first->text().isEmpty())
            incomplete.append(QStringLiteral("%1行目").arg(row + 1));
    }
    if (!incomplete.isEmpty()) {
        dialogs_.showError(this, kIncompleteRows.arg(incomplete.join(QStringLiteral("、"))));
        return;
    }
    // machines() runs inside the write, after the check above, so it returns every row of the
    // table.
    saveChosenFile(dialogs_, this, csvFileName_, kCsvFilter, kSaveFailed,
                   [this](const std::string& path) { writeHallCsvFile(path, machines()); });
}
