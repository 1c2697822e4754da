#include "ui/Unit1.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "platform/AtomicFileWriter.h"
#include "record/BatchFileName.h"
#include "record/SimFile.h"
#include "record/SimulationRun.h"
#include "report/GameRows.h"
#include "report/NumberText.h"
#include "ui/DesktopMemory.h"
#include "ui/FileErrorText.h"
#include "ui/PlatformText.h"
#include "ui/RowTextModel.h"
#include "ui/RunMemory.h"
#include "ui/Unit2.h"
#include "ui/WorkOffTheWindowThread.h"
#include "ui/analysis/AnalysisMenu.h"
#include "ui/help/HelpCommands.h"
#include "ui_Unit1.h"

namespace {

constexpr int kClientWidth = 606;
constexpr int kClientHeight = 697;
constexpr int kStatusBarHeight = 21;
constexpr int kMessagePanelWidth = 450;
constexpr int kClockPanelWidth = 50;
constexpr int kTimerIntervalMs = 100;
constexpr qint64 kProgressFrameMs = 16; // one frame at 60 Hz

const QString kPlayCountTooSmall = QStringLiteral("Play数は、1以上にしてください。");
const QString kSimCountTooSmall = QStringLiteral("Sim回数は、1以上にしてください。");
const QString kHiddenSettingHint = QStringLiteral("設定が確認できます。");
const QString kRunning = QStringLiteral("シミュレーション実行中・・・");
const QString kRunDone = QStringLiteral("シミュレーション完了");
const QString kSavingTo = QStringLiteral("シミュレーションファイルに保存中。");
const QString kSaved = QStringLiteral("シミュレーションファイルに保存完了");
const QString kBatchAborted = QStringLiteral("エラーにより強制終了しました。");
const QString kReading = QStringLiteral("シミュレーションファイルを読み込み中・・・");
const QString kReadDone = QStringLiteral("シミュレーションファイルの読み込み完了");
const QString kReadAborted = QStringLiteral("シミュレーションファイルの読み込み中断");
const QString kNotDizaruvadFile = QStringLiteral("このファイルは、Dizaruvadファイルではありません。");
const QString kNoGamesInFile = QStringLiteral("このファイルには、ゲームの記録がありません。");
const QString kReadFailed = QStringLiteral("シミュレーションファイルを読み込めませんでした。");
const QString kSaveFailed = QStringLiteral("シミュレーションファイルに保存できませんでした。");
const QString kSaveFailedStatus = QStringLiteral("シミュレーションファイルの保存に失敗しました");
const QString kNothingToSave = QStringLiteral("保存するシミュレーション結果がありません。");
const QString kOutOfMemory = QStringLiteral("メモリが足りなくなったため、処理を中断しました。");
const QString kRunBeyondMemory =
    QStringLiteral("Play数 %1 のシミュレーションには約 %2 MB のメモリが必要ですが、使えるメモリは約 %3 MB です。"
                   "Play数を減らしてください。");

// A command's input that it refuses; the text goes to the error box.
class InputError : public std::runtime_error
{
public:
    // What the message panel does when the command refuses: most refusals empty it, a count
    // that is no whole number leaves it as it was.
    enum class Panel { Emptied, Kept };

    explicit InputError(const QString& text, Panel panel = Panel::Emptied)
        : std::runtime_error(text.toStdString())
        , text_(text)
        , panel_(panel)
    {
    }
    const QString& text() const { return text_; }
    Panel panel() const { return panel_; }

private:
    QString text_;
    Panel panel_;
};

// Marks the window busy for the life of one command.
class CommandScope
{
public:
    explicit CommandScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~CommandScope() { busy_ = false; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    bool& busy_;
};

std::int32_t wholeNumberFrom(const QString& text, InputError::Panel panel = InputError::Panel::Emptied)
{
    const std::string utf8 = text.toStdString();
    const std::optional<std::int32_t> value = parseWholeNumber(utf8);
    if (!value)
        throw InputError(QString::fromStdString(notWholeNumberMessage(utf8)), panel);
    return *value;
}

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString displayPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int megabytes(std::uint64_t bytes)
{
    const std::uint64_t mb = (bytes + (std::uint64_t{1} << 20) - 1) >> 20;
    return static_cast<int>(std::min<std::uint64_t>(mb, std::numeric_limits<int>::max()));
}

void setColumnWidths(QHeaderView* header, std::initializer_list<int> widths)
{
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(std::min(widths));
    int column = 0;
    for (const int width : widths)
        header->resizeSection(column++, width);
}

// The first local file among what a drag brings; empty when it brings none.
QString firstLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    return {};
}

// The file a drop would open: the first local file it brings, when the window is idle and the drop
// may be a copy; empty otherwise. Always a copy: a move, which a file manager may propose, would
// have it delete the file once the drop is taken.
QString droppableFile(const QDropEvent& event, bool busy)
{
    if (busy || !(event.possibleActions() & Qt::CopyAction))
        return {};
    return firstLocalFile(event.mimeData());
}

} // namespace

TMainForm::TMainForm(std::shared_ptr<UserDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TMainForm>())
    , dialogs_(std::make_shared<FolderRememberingDialogs>(dialogs ? std::move(dialogs)
                                                                  : std::make_shared<QtUserDialogs>()))
    , OpenDialog(FileDialogKind::Open, *dialogs_)
    , SaveDialog(FileDialogKind::Save, *dialogs_)
    , Timer1(new QTimer(this))
    , AboutBox(nullptr)
    , messagePanel_(new QLabel)
    , clockPanel_(new QLabel)
    , resultListModel_(nullptr)
    , bonusListModel_(nullptr)
    , availableMemory_(&availableMemoryBytes)
{
    installFontSubstitutions();
    ui->setupUi(this);
    setAcceptDrops(true);
    setUpComponents();
    bindHandlers();
    placeWindow();
    AboutBox = new TAboutBox(this);
    analysisMenu_ = AnalysisMenu::install(
        *this, {*ui->HelpMenu, *messagePanel_, *ui->SlumpChart, *ui->SlumpChart2, *ui->KoyakuChart}, dialogs_,
        history_);
    // The files opened or saved last, under 保存; made after the form's font was handed to its
    // controls, so it takes it like the other menus.
    recentMenu_ = new QMenu(QStringLiteral("最近使ったファイル(&R)"), this);
    recentMenu_->setObjectName(QStringLiteral("RecentFilesMenu"));
    recentMenu_->setFont(font());
    ui->FileMenu->insertMenu(ui->FileMenu->actions().value(ui->FileMenu->actions().indexOf(ui->FileSaveMenu) + 1),
                             recentMenu_);
    // Read again each time it opens: another window of the program may have changed the list.
    connect(recentMenu_, &QMenu::aboutToShow, this, &TMainForm::listRecentFiles);
    listRecentFiles();
    Timer1Timer();
    Timer1->start();
}

TMainForm::~TMainForm() = default;

void TMainForm::setAvailableMemorySource(MemorySource source)
{
    availableMemory_ = std::move(source);
}

void TMainForm::setUpComponents()
{
    // The form's fonts are given in pixels, so they keep their size at any screen density.
    QFont formFont = font();
    formFont.setPixelSize(12);
    QFont hintFont = formFont;
    hintFont.setPixelSize(11);
    for (QLabel* hint : {ui->Label4, ui->Label5})
        hint->setFont(hintFont);
    applyFormFont(this, formFont, {ui->Label4, ui->Label5});

    resultListModel_ = new RowTextModel(
        {QStringLiteral("PLAY数"), QStringLiteral("PLAY数2"), QStringLiteral("絵柄"), QStringLiteral("メダル数")},
        [this](int row, int column) { return ResultListViewData(row, column); }, this);
    ui->ResultListView->setModel(resultListModel_);
    setColumnWidths(ui->ResultListView->header(), {70, 70, 100, 70});
    // A run of millions of games wins tens of thousands of bonuses: this list is virtual too.
    bonusListModel_ = new RowTextModel(
        {QStringLiteral("PLAY数"), QStringLiteral("PLAY数2"), QStringLiteral("絵柄"), QStringLiteral("獲得メダル")},
        [this](int row, int column) { return bonusRowText(row, column); }, this);
    ui->BListView->setModel(bonusListModel_);
    setColumnWidths(ui->BListView->header(), {70, 70, 1, 70});
    setColumnWidths(ui->KoyakuListView->header(), {70, 70, 70, 80});

    messagePanel_->setObjectName(QStringLiteral("MessagePanel"));
    messagePanel_->setFixedWidth(kMessagePanelWidth);
    messagePanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    clockPanel_->setObjectName(QStringLiteral("ClockPanel"));
    clockPanel_->setMinimumWidth(kClockPanelWidth);
    clockPanel_->setAlignment(Qt::AlignCenter);
    clockPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ui->StatusBar1->setFixedHeight(kStatusBarHeight);
    ui->StatusBar1->addWidget(messagePanel_);
    // The last panel reaches the window's right edge.
    ui->StatusBar1->addWidget(clockPanel_, 1);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerIntervalMs);

    // The form lists its controls in tab order, so the order they are created in is the focus
    // chain; Qt 6.4's setTabOrder() breaks the chain around compound widgets (the editable
    // combo box, the page control), so the form sets no tab stops of its own.
    ui->PlayNumEdit->setFocus();
}

void TMainForm::bindHandlers()
{
    connect(ui->FileOpenMenu, &QAction::triggered, this, &TMainForm::FileOpenMenuClick);
    connect(ui->FileSaveMenu, &QAction::triggered, this, &TMainForm::FileSaveMenuClick);
    connect(ui->FileStartMenu, &QAction::triggered, this, &TMainForm::FileStartMenuClick);
    connect(ui->FileExitMenu, &QAction::triggered, this, &TMainForm::FileExitMenuClick);
    // The desktop's keys for these commands. Quit is spelt out: some keyboard schemes have none.
    ui->FileOpenMenu->setShortcut(QKeySequence::Open);
    ui->FileSaveMenu->setShortcut(QKeySequence::Save);
    ui->FileExitMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(ui->StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClic);
    connect(ui->FlevelButton, &QPushButton::clicked, this, &TMainForm::FlevelButtonClick);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    connect(ui->BIGCheckBox, &QCheckBox::toggled, this, &TMainForm::BIGCheckBoxClick);
    connect(ui->REGCheckBox, &QCheckBox::toggled, this, &TMainForm::REGCheckBoxClick);
    connect(ui->Che2CheckBox, &QCheckBox::toggled, this, &TMainForm::Che2CheckBoxClick);
    connect(ui->Che4CheckBox, &QCheckBox::toggled, this, &TMainForm::Che4CheckBoxClick);
    connect(ui->YamaCheckBox, &QCheckBox::toggled, this, &TMainForm::YamaCheckBoxClick);
    connect(ui->SansyakuCheckBox, &QCheckBox::toggled, this, &TMainForm::SansyakuCheckBoxClick);

    connect(ui->HelpAboutMenu, &QAction::triggered, this, &TMainForm::HelpAboutMenuClick);
    connect(ui->HelpManMenu, &QAction::triggered, this, &TMainForm::HelpManMenuClick);
    connect(ui->JWord1, &QAction::triggered, this, &TMainForm::JWord1Click);
    connect(ui->N3, &QAction::triggered, this, &TMainForm::N3Click);
    connect(ui->N4, &QAction::triggered, this, &TMainForm::N4Click);
}

void TMainForm::placeWindow()
{
    // A single-line border: minimize and close, no maximize, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The client area holds the controls and the status bar; the menu bar comes on top of it.
    const int height = ui->MainMenu->sizeHint().height() + kClientHeight;
    setFixedSize(kClientWidth, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.center() - QPoint(kClientWidth / 2, height / 2));
    }
}

void TMainForm::StartButtonClic()
{
    FileStartMenuClick();
}

void TMainForm::FileStartMenuClick()
{
    if (busy_)
        return;
    const CommandScope scope(busy_);

    // Every input is tested before anything changes: Play数, then Sim回数, then 設定.
    std::int32_t plays = 0;
    std::int32_t runs = 0;
    try {
        plays = playCountFromEdit();
        runs = wholeNumberFrom(ui->SimNumEdit->text(), InputError::Panel::Kept);
        if (runs < 1)
            throw InputError(kSimCountTooSmall);
        settingChoiceFromBox();
        refuseRunBeyondMemory(plays, runs == 1);
    } catch (const InputError& error) {
        showError(error.text());
        if (error.panel() == InputError::Panel::Emptied)
            setMessage(QString());
        return;
    }

    ui->StartButton->setEnabled(false);
    setMessage(kRunning);
    // A failure ends the command with the window usable: the error shown, the start button
    // enabled again. Files a batch wrote before stay.
    const QString failureMessage = runs == 1 ? QString() : kBatchAborted;
    try {
        if (runs == 1) {
            // The report tallies the run's records while it plays.
            followingPass_ = std::make_unique<RunReportFollower>();
            if (RunSimulation()) {
                ShowResults();
                setMessage(kRunDone);
            } else {
                forgetRun(); // stopped by a close: nothing to show
            }
        } else {
            RunBatchSimulation();
        }
    } catch (const InputError& error) {
        showError(error.text());
        setMessage(failureMessage);
    } catch (const std::bad_alloc&) {
        forgetRun();
        showError(kOutOfMemory);
        setMessage(failureMessage);
    } catch (const std::exception& error) {
        forgetRun();
        showError(QString::fromUtf8(error.what()));
        setMessage(failureMessage);
    }
    followingPass_.reset();
    ui->StartButton->setEnabled(true);
}

void TMainForm::FlevelButtonClick()
{
    ui->FlevelComboBox->setEditText(QString::number(slot_.GetSetting()));
}

void TMainForm::Timer1Timer()
{
    clockPanel_->setText(dateTimeText(QDateTime::currentDateTime()));
}

void TMainForm::FileExitMenuClick()
{
    close();
}

std::int32_t TMainForm::playCountFromEdit() const
{
    const std::int32_t plays = wholeNumberFrom(ui->PlayNumEdit->text(), InputError::Panel::Kept);
    if (plays < 1)
        throw InputError(kPlayCountTooSmall);
    return plays;
}

SettingChoice TMainForm::settingChoiceFromBox() const
{
    const QString text = ui->FlevelComboBox->currentText();
    if (text == QStringLiteral("?"))
        return SettingChoice::drawn();
    return SettingChoice::chosen(wholeNumberFrom(text));
}

void TMainForm::refuseRunBeyondMemory(std::int32_t plays, bool displayed) const
{
    // A batch cannot play into the history on display, which the display goes on reading.
    const std::size_t capacity = !displayed && historyShown() ? 0 : history_->capacity();
    const std::uint64_t needed = bytesNeededForRun(expectedRecordCountAtMost(plays), capacity);
    // A run that fits in the history's room needs no look at the system's memory.
    if (needed == 0 || !availableMemory_)
        return;
    const std::optional<std::uint64_t> available = availableMemory_();
    if (!available)
        return;
    if (needed > *available)
        throw InputError(kRunBeyondMemory.arg(plays).arg(megabytes(needed)).arg(megabytes(*available)));
}

bool TMainForm::historyShown() const
{
    return report_.history() == history_;
}

void TMainForm::forgetRun()
{
    // The run is lost; its memory goes back to the system unless the display still reads it.
    followingPass_.reset();
    history_ = std::make_shared<PlayHistory>();
}

bool TMainForm::RunSimulation(std::int32_t runsBefore, std::int32_t runsInAll)
{
    // Both inputs are read afresh at every run, since a batch lets the user type between runs;
    // a text that cannot be run is refused before the history is touched.
    const std::int32_t plays = playCountFromEdit();
    const SettingChoice choice = settingChoiceFromBox();
    analysisMenu_->forgetShownRun();
    chooseSetting(slot_, choice);
    ui->Label3->setText(choice.hidden ? kHiddenSettingHint : QString());
    // A single run is shown next, and the display lets go of the history so that the run can
    // reuse its memory. (A batch made a history of its own before its first run.)
    if (historyShown()) {
        clearResults();
        report_.clear();
    }
    history_->clear();

    // The window answers while the run plays; the busy flag keeps the commands chosen meanwhile
    // from starting, and the bar shows the games played (of the whole batch, in a batch).
    RunControl control;
    bool completed = false;
    playingRun_ = &control;
    try {
        workOffTheWindowThread(
            [&] { completed = playRun(slot_, *history_, plays, followingPass_.get(), &control); },
            [&] {
                const std::int64_t played = std::int64_t{runsBefore} * plays
                                            + control.gamesPlayed.load(std::memory_order_relaxed);
                ui->ProgressBar1->setValue(static_cast<int>(played * 100 / (std::int64_t{runsInAll} * plays)));
            });
    } catch (...) {
        playingRun_ = nullptr;
        throw;
    }
    playingRun_ = nullptr;
    return completed;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (playingRun_)
        playingRun_->stopRequested.store(true, std::memory_order_relaxed);
    QMainWindow::closeEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppableFile(*event, busy_).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QString path = droppableFile(*event, busy_);
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Read once the drop has returned to the program it came from, which an error box would
    // otherwise hold up.
    QMetaObject::invokeMethod(
        this, [this, path] { openFile(path); }, Qt::QueuedConnection);
}

void TMainForm::listRecentFiles()
{
    // Later: the entry chosen may be the one whose signal opens the file and lists them anew.
    for (QAction* old : recentMenu_->actions()) {
        recentMenu_->removeAction(old);
        old->deleteLater();
    }
    const QStringList files = recentFiles();
    int number = 0;
    for (const QString& file : files) {
        QString shown = file;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(++number).arg(shown));
        entry->setData(file);
        connect(entry, &QAction::triggered, this, [this, file] { openFile(file); });
    }
    recentMenu_->menuAction()->setEnabled(!files.isEmpty());
}

void TMainForm::RunBatchSimulation()
{
    if (!SaveDialog.execute(this)) {
        setMessage(QString());
        return;
    }
    const std::int32_t count = wholeNumberFrom(ui->SimNumEdit->text());
    const std::string base = localPath(SaveDialog.fileName());
    // The display keeps showing its run while the batch plays.
    if (historyShown())
        history_ = std::make_shared<PlayHistory>();
    for (std::int32_t i = 1; i <= count; ++i) {
        ui->StartButton->setEnabled(false);
        if (!RunSimulation(i - 1, count)) {
            forgetRun(); // stopped by a close: the run in hand is not written
            return;
        }
        const int setting = slot_.GetSetting();
        const int games = slot_.totalGames;
        const std::string path = batchFileName(base, setting, games, i);
        const int progressBefore = static_cast<int>(std::int64_t{100} * (i - 1) / count);
        setMessage(kSavingTo + displayPath(path));
        ui->ProgressBar1->setValue(static_cast<int>(std::int64_t{100} * i / count));
        try {
            writeSimFile(path, setting, games, *history_);
        } catch (const FileWriteError&) {
            // The run in hand is not written and no later run is made; earlier files stay.
            ui->ProgressBar1->setValue(progressBefore);
            setMessage(kBatchAborted);
            return;
        }
    }
    setMessage(kSaved);
    ui->StartButton->setEnabled(true);
}

void TMainForm::clearResults()
{
    // The charts read the report's rows: let go of them before the report changes.
    ui->SlumpChart->clearRun();
    ui->SlumpChart2->clearRun();
    ui->KoyakuChart->clearRun();
    resultListModel_->setRowCount(0);
    bonusListModel_->setRowCount(0);
    ui->KoyakuListView->clear();
    ui->ResultLabel->clear();
    resultsCleared_ = true;
}

void TMainForm::ShowResults()
{
    analysisMenu_->forgetShownRun();
    // A run cleared the display before it played, and a fresh window shows nothing yet.
    if (!resultsCleared_)
        clearResults();
    resultsCleared_ = false; // from here on the display may show parts of the run
    try {
        // A new position may repaint the bar at once, and a hundred repaints cost more than a short
        // pass: the bar takes the first position, then one a frame at most, and always the last.
        QElapsedTimer sinceShown;
        const auto showProgress = [this, &sinceShown](int percent) {
            if (percent < 100 && sinceShown.isValid() && sinceShown.elapsed() < kProgressFrameMs)
                return;
            ui->ProgressBar1->setValue(percent);
            sinceShown.start();
        };
        if (followingPass_) {
            // The pass followed the run that played into this history.
            const std::unique_ptr<RunReportFollower> followed = std::move(followingPass_);
            report_.rebuild(history_, std::move(*followed), showProgress);
        } else {
            report_.rebuild(history_, showProgress);
        }
    } catch (const std::bad_alloc&) {
        report_ = RunReport();
        throw;
    }

    // Another core starts on a long run's slump line while the rest of the display is filled.
    ui->SlumpChart->startRun(report_);

    // Qt's models count rows in int; a longer run shows its first rows only.
    const std::size_t records = std::min<std::size_t>(report_.recordCount(), std::numeric_limits<int>::max());
    resultListModel_->setRowCount(static_cast<int>(records));

    const std::span<const BonusRow> bonuses = report_.bonusRows();
    const int bonusRows = static_cast<int>(std::min<std::size_t>(bonuses.size(), std::numeric_limits<int>::max()));
    bonusListModel_->setRowCount(bonusRows);
    // The list moves down one line for every bonus row whose gain has been filled in, which
    // leaves the latest bonuses in sight. Only the last row can still miss its gain.
    const bool lastRowOpen = !bonuses.empty() && !bonuses.back().gain;
    ui->BListView->verticalScrollBar()->setValue(bonusRows - (lastRowOpen ? 1 : 0));

    for (const SmallWinRow& row : report_.smallWinRows()) {
        ui->KoyakuListView->addTopLevelItem(new QTreeWidgetItem(
            {fromUtf8(row.caption), fromUtf8(row.count), fromUtf8(row.rate), fromUtf8(row.inverseRate)}));
    }

    ui->SlumpChart2->showRun(report_);
    ui->KoyakuChart->showRun(report_);
    ui->SlumpChart->completeRun();

    ui->ResultLabel->setText(fromUtf8(report_.summaryText()));
    ui->FileSaveMenu->setEnabled(true);
    analysisMenu_->runShown({report_.gameCount(), report_.bigCount(), report_.regCount()});
}

QString TMainForm::ResultListViewData(int row, int column) const
{
    const GameRowSpan rows = report_.gameRows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return {};
    const GameRowTexts texts(rows[static_cast<std::size_t>(row)]);
    return fromUtf8(texts.column(static_cast<std::size_t>(column)));
}

QString TMainForm::bonusRowText(int row, int column) const
{
    const std::span<const BonusRow> rows = report_.bonusRows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || column < 0 || column > 3)
        return {};
    return fromUtf8(bonusRowTexts(rows[static_cast<std::size_t>(row)])[static_cast<std::size_t>(column)]);
}

void TMainForm::FileOpenMenuClick()
{
    if (busy_)
        return;
    const CommandScope scope(busy_);
    if (!OpenDialog.execute(this))
        return;
    readFileAndShow(OpenDialog.fileName());
}

bool TMainForm::openFile(const QString& path)
{
    if (busy_)
        return false;
    const CommandScope scope(busy_);
    readFileAndShow(path);
    return true;
}

void TMainForm::readFileAndShow(const QString& path)
{
    ui->StartButton->setEnabled(false);
    setMessage(kReading);
    try {
        SimFileContents contents = readSimFile(localPath(path), {0, availableMemory_});
        history_ = std::make_shared<PlayHistory>(std::move(contents.history));
        ui->FlevelComboBox->setEditText(QString::number(contents.setting));
        ui->PlayNumEdit->setText(QString::number(contents.playCount));
        ShowResults();
        setMessage(kReadDone);
        rememberRecentFile(path);
    } catch (const SimFileError& error) {
        // A file that cannot be read as a run leaves the recent files; one that found the memory
        // short stays.
        if (error.kind() != SimFileError::Kind::NotEnoughMemory)
            forgetRecentFile(path);
        switch (error.kind()) {
        case SimFileError::Kind::CannotOpen:
        case SimFileError::Kind::ReadFailed:
            // The user chose this file: say why nothing was loaded.
            showError(kReadFailed + QLatin1Char('\n') + fileErrorDetails(error));
            setMessage(kReadAborted);
            break;
        case SimFileError::Kind::NotEnoughMemory:
            showError(kOutOfMemory);
            setMessage(kReadAborted);
            break;
        case SimFileError::Kind::NoCompleteRecord:
            // A Dizaruvad file all the same: its header is whole, no game follows it.
            showError(kNoGamesInFile);
            setMessage(kReadAborted);
            break;
        default:
            showError(kNotDizaruvadFile);
            setMessage(kReadAborted);
            break;
        }
    } catch (const std::bad_alloc&) {
        showError(kOutOfMemory);
        setMessage(kReadAborted);
    }
    listRecentFiles();
    ui->StartButton->setEnabled(true);
}

void TMainForm::FileSaveMenuClick()
{
    if (busy_)
        return;
    const CommandScope scope(busy_);
    // A run cut short by a lack of memory leaves no history; a file of none could not be opened.
    if (history_->empty()) {
        showError(kNothingToSave);
        return;
    }
    const int setting = slot_.GetSetting();
    const int games = slot_.totalGames;
    if (!SaveDialog.execute(this))
        return;
    try {
        writeSimFile(localPath(SaveDialog.fileName()), setting, games, *history_);
        setMessage(kSaved);
        rememberRecentFile(SaveDialog.fileName());
        listRecentFiles();
    } catch (const FileWriteError& error) {
        showError(kSaveFailed + QLatin1Char('\n') + fileErrorDetails(error));
        setMessage(kSaveFailedStatus);
    }
}

void TMainForm::BIGCheckBoxClick()
{
    ui->SlumpChart->setMarkerVisible(NormalBig, ui->BIGCheckBox->isChecked());
}

void TMainForm::REGCheckBoxClick()
{
    ui->SlumpChart->setMarkerVisible(NormalReg, ui->REGCheckBox->isChecked());
}

void TMainForm::Che2CheckBoxClick()
{
    ui->SlumpChart->setMarkerVisible(NormalCherry2, ui->Che2CheckBox->isChecked());
}

void TMainForm::Che4CheckBoxClick()
{
    ui->SlumpChart->setMarkerVisible(NormalCherry4, ui->Che4CheckBox->isChecked());
}

void TMainForm::YamaCheckBoxClick()
{
    ui->SlumpChart->setMarkerVisible(NormalYama, ui->YamaCheckBox->isChecked());
}

void TMainForm::SansyakuCheckBoxClick()
{
    ui->SlumpChart->setMarkerVisible(NormalSansyaku, ui->SansyakuCheckBox->isChecked());
}

void TMainForm::HelpAboutMenuClick()
{
    AboutBox->exec();
}

void TMainForm::HelpManMenuClick()
{
    openManual();
}

void TMainForm::JWord1Click()
{
    installJWord();
}

void TMainForm::N3Click()
{
    openHomePage();
}

void TMainForm::N4Click()
{
    openAdPage();
}

void TMainForm::setMessage(const QString& text)
{
    messagePanel_->setText(text);
}

QString TMainForm::message() const
{
    return messagePanel_->text();
}

void TMainForm::showError(const QString& text)
{
    dialogs_->showError(this, text);
}
