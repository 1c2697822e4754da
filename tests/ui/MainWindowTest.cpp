// Drives the real main window: types into its boxes, clicks, answers its dialogs through the
// scripted dialogs, and reads its labels, status panels, lists and the files it writes.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPieSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QValueAxis>

#include "cli/CliCommands.h"
#include "model/Random.h"
#include "record/PlayRecord.h"
#include "record/SimFile.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTest.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/PlatformText.h"
#include "ui/Unit1.h"
#include "ui/VirtualListView.h"
#include "ui/charts/BonusChartView.h"
#include "ui/charts/KoyakuChartView.h"
#include "ui/charts/SlumpChartView.h"
#include "ui/help/DesktopShell.h"

namespace {

// Error text that several rows of refusedFileKeepsThePreviousRun_data expect word for word. The
// dialog error lists are compared exactly, so the window's message and this constant must change
// together.
const QString kNotDizaruvadFile = QStringLiteral("このファイルは、Dizaruvadファイルではありません。");

// Rebuilds the text of the per-game list's symbol column from one record, so singleRunIsDisplayed
// can compare every shown row with what its record implies. A code outside the table gives an
// empty string.
QString symbolOf(const PlayRecord& record)
{
    // Indexed by normalResultHistory. Index 5 is BIG and index 6 is REG, and singleRunIsDisplayed
    // relies on exactly those indices when it counts bonus wins and builds the expected bonus
    // rows.
    static const QStringList normal = {
        QStringLiteral("2枚チェリー"), QStringLiteral("4枚チェリー"), QStringLiteral("山"), QStringLiteral("三尺玉"),
        QStringLiteral("リプレイ"),    QStringLiteral("BIG"),         QStringLiteral("REG")};
    // Indexed by bonusResultHistory, and used only while the record is a bonus game. It has seven
    // entries, like the normal table.
    static const QStringList bonus = {QStringLiteral("2枚チェリー"),     QStringLiteral("4枚チェリー"),
                                      QStringLiteral("三尺玉"),          QStringLiteral("ゾルテ"),
                                      QStringLiteral("リプレイ(JACIN)"), QStringLiteral("リプレイ(JAC)"),
                                      QStringLiteral("リプレイはずし")};
    // Each record is read in two steps: its kind picks the table, and then the code comes from the
    // field that matches that kind. The other field is ignored, so a bonus game with
    // bonusResultHistory 4 gives "リプレイ(JACIN)" whatever its normalResultHistory is.
    const QStringList& texts = record.isBonusGame() ? bonus : normal;
    const int code = record.isBonusGame() ? record.bonusResultHistory : record.normalResultHistory;
    // The bounds check turns both negative codes and codes of 7 or more into an empty string. For
    // example, a normalResultHistory of 7 shows as a blank symbol instead of reading past the
    // table.
    return code >= 0 && code < texts.size() ? texts.at(code) : QString();
}

// Encodes a signed 32-bit value as four little-endian bytes, which is how the tests build file
// contents by hand. The cast to uint32 first makes the shift well defined for negatives: -3
// becomes 0xFFFFFFFD, written as FD FF FF FF.
QByteArray le32(std::int32_t value)
{
    // Starts from four zero bytes, each of which the loop then overwrites.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFFu);
    return bytes;
}

// Builds one record as 28 bytes: seven 4-byte fields in this fixed order. The byte-for-byte file
// comparisons in the save and open tests take this order as the file's record layout, so
// reordering these terms changes every expected file.
QByteArray recordBytes(const PlayRecord& record)
{
    return le32(record.gapHistory) + le32(record.medalHistory) + le32(record.gameHistory)
           + le32(record.bonusResultHistory) + le32(record.normalResultHistory) + le32(record.bonusGameHistory)
           + le32(record.jacGameHistory);
}

// Everything the display shows, for comparing before and after a refused command.
struct ShownRun
{
    // Text of ResultLabel, the summary of the run on display.
    QString summary;
    // Row count of the per-game list.
    int gameRows = 0;
    // The four column texts of the first row, then of the last row. The list is empty when no rows
    // are shown.
    QStringList firstAndLastRow;
    // Every cell of the bonus list, read row by row.
    QStringList bonusRows;
    // Every cell of the top-level rows of the small-win tree.
    QStringList smallWinRows;
    // Current value of the progress bar.
    int progress = 0;
    // Whether the Save action can be chosen.
    bool saveEnabled = false;
    // Text of Label3, the hint that shows while the setting is hidden.
    QString label3;
    // Text shown in the setting combo box.
    QString setting;
    // Text of the play-count edit box.
    QString plays;

    // Defaulted equality compares every field in turn. A single changed field therefore makes
    // display() == shownBefore fail, and any field added later is compared without further code.
    friend bool operator==(const ShownRun&, const ShownRun&) = default;
};

// Flattens a model into one list of display texts, row by row and then column by column within a
// row. An empty model gives an empty list.
QStringList modelTexts(const QAbstractItemModel* model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            texts.append(model->index(row, column).data().toString());
    return texts;
}

// Does for a tree widget what modelTexts does for a model, reading only top-level items. Child
// items are never read.
QStringList treeTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int column = 0; column < tree->columnCount(); ++column)
            texts.append(tree->topLevelItem(i)->text(column));
    return texts;
}

// The soft limit of one resource, restored when the object goes.
class ResourceLimit
{
public:
    // Saves the current limits, then lowers only the soft limit and keeps the hard one. applied()
    // reports whether setrlimit accepted the change; per POSIX, a soft value above the hard limit
    // is refused.
    ResourceLimit(int resource, rlim_t soft) : resource_(resource)
    {
        // The result of getrlimit is not checked. saved_ starts zeroed, so it holds zeros if the
        // call fails.
        getrlimit(resource_, &saved_);
        // The change is made on a copy, so saved_ keeps the old values for the destructor.
        rlimit changed = saved_;
        changed.rlim_cur = soft;
        // applied_ is true only when setrlimit returned 0.
        applied_ = setrlimit(resource_, &changed) == 0;
    }
    // The destructor restores the saved limits whether or not the change took effect. A scoped
    // object therefore lifts the limit before any later assertion in the test allocates or writes.
    ~ResourceLimit() { setrlimit(resource_, &saved_); }
    bool applied() const { return applied_; }

private:
    // The resource number, passed unchanged to getrlimit and setrlimit.
    int resource_;
    // The limits that were in force before the change.
    rlimit saved_{};
    // False until setrlimit succeeds in the constructor.
    bool applied_ = false;
};

// Reads this process's virtual memory size in bytes from the Linux /proc status file, and returns
// 0 if the file or its VmSize line cannot be read.
rlim_t virtualMemoryInUse()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

} // namespace

// The QTest class that drives the real window through the WindowTest fixture. Each private slot is
// one test function, and each slot ending in _data supplies the rows that the slot of the same
// name runs once per row.
class MainWindowTest : public WindowTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithTheFormsContents();
    void placesEveryControl_data();
    void placesEveryControl();
    void showsEveryCaption_data();
    void showsEveryCaption();
    void menusCarryTheirCaptions_data();
    void menusCarryTheirCaptions();
    void tabOrderFollowsTheForm();
    void everyControlTakesTheWindowsFont();
    void windowHasAFixedClientAreaWithoutMaximize();

    void singleRunIsDisplayed();
    void hiddenSettingIsRevealedOnRequest();
    void settingButtonBeforeAnyRunShowsOne();
    void refusedInputChangesNothing_data();
    void refusedInputChangesNothing();
    void runBeyondMemoryIsRefused_data();
    void runBeyondMemoryIsRefused();
    void allocationFailureDuringARunIsSurvived();
    void perGameListScrollsToItsEnd();
    void progressBarFollowsThePassAtMostOncePerFrame();
    void keyboardKeepsTheCurrentRowInSight_data();
    void keyboardKeepsTheCurrentRowInSight();

    void batchWritesOneFilePerRun();
    void batchFilesEqualTheCommandLines();
    void batchFileNamesTagTheFileNameOnly_data();
    void batchFileNamesTagTheFileNameOnly();
    void cancelledBatchRunsNothing();
    void batchWriteFailureKeepsEarlierFiles();
    void batchLeavesTheShownRunOnDisplay();
    void longRunShowsWhatItsFileShows();
    void batchAfterAShownRunNeedsAHistoryOfItsOwn();

    void saveThenOpenRoundTripsByteForByte();
    void openShowsTheFileButLeavesTheMachine();
    void refusedFileKeepsThePreviousRun_data();
    void refusedFileKeepsThePreviousRun();
    void unreadableFileIsReportedAndKeepsThePreviousRun_data();
    void unreadableFileIsReportedAndKeepsThePreviousRun();
    void cancelledDialogsDoNothing();
    void failedSaveIsReportedAndKeepsTheOldFile_data();
    void failedSaveIsReportedAndKeepsTheOldFile();

    void commandsWaitWhileARunWorks_data();
    void commandsWaitWhileARunWorks();
    void closingEndsALongRun_data();
    void closingEndsALongRun();
    void chartsFollowEveryDisplay();
    void checkBoxesSwitchTheMarkers();
    void fileWithAnyNumbersShowsEveryMarkerAndZooms();
    void helpMenuReachesTheDesktop();
    void aboutBoxOpensFromTheHelpMenu();
    void clockShowsTheDateAndTime();
    void exitClosesTheWindow();

private:
    // Takes a snapshot of every displayed value that a refused or cancelled command must leave as
    // it was. Tests compare snapshots from before and after with ShownRun's memberwise equality.
    ShownRun display() const;
};

// Runs before each test function. The window is opened with seed 12345 so every test starts from
// the same machine state. batchFilesEqualTheCommandLines depends on this value matching the --seed
// it passes to the command line.
void MainWindowTest::init()
{
    openWindow(12345u);
}

void MainWindowTest::cleanup()
{
    // Runs after each test function, so no window outlives the test that opened it.
    closeWindow();
}

ShownRun MainWindowTest::display() const
{
    ShownRun shown;
    shown.summary = part<QLabel>("ResultLabel")->text();
    const QAbstractItemModel* model = part<VirtualListView>("ResultListView")->model();
    shown.gameRows = model->rowCount();
    // Reads row 0 and the last row. With no rows the last index is -1, and the gameRows > 0
    // condition skips both rows. With one row, row 0 is read twice.
    for (const int row : {0, shown.gameRows - 1})
        for (int column = 0; column < 4 && shown.gameRows > 0; ++column)
            shown.firstAndLastRow.append(model->index(row, column).data().toString());
    shown.bonusRows = modelTexts(part<VirtualListView>("BListView")->model());
    shown.smallWinRows = treeTexts(part<QTreeWidget>("KoyakuListView"));
    shown.progress = part<QProgressBar>("ProgressBar1")->value();
    shown.saveEnabled = action("FileSaveMenu")->isEnabled();
    shown.label3 = part<QLabel>("Label3")->text();
    shown.setting = part<QComboBox>("FlevelComboBox")->currentText();
    shown.plays = part<QLineEdit>("PlayNumEdit")->text();
    return shown;
}

// Checks the window as first opened, before any run, against the form it reproduces.
void MainWindowTest::startsWithTheFormsContents()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Dizaruvad"));
    QCOMPARE(window->objectName(), QStringLiteral("MainForm"));
    auto* setting = part<QComboBox>("FlevelComboBox");
    QVERIFY(setting->isEditable());
    QStringList items;
    for (int i = 0; i < setting->count(); ++i)
        items.append(setting->itemText(i));
    // The combo box is editable and lists the settings 1 to 6 and then "?". Choosing "?" runs a
    // hidden setting, as hiddenSettingIsRevealedOnRequest shows.
    QCOMPARE(items, QStringList({"1", "2", "3", "4", "5", "6", "?"}));

    auto* label3 = part<QLabel>("Label3");
    // For the right-aligned label, the test checks the right edge (x plus width = 149) rather than
    // the left edge, because the label sizes itself to its text.
    QCOMPARE(label3->geometry().x() + label3->geometry().width(), 149);
    QVERIFY(label3->alignment() & Qt::AlignRight);
    // The hint label is drawn in pure red.
    QCOMPARE(label3->palette().color(label3->foregroundRole()), QColor(255, 0, 0));

    auto* progress = part<QProgressBar>("ProgressBar1");
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);

    auto* pages = part<QTabWidget>("PageControl1");
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("PLAY情報"));
    QCOMPARE(pages->tabText(1), QStringLiteral("ボーナス情報"));
    QCOMPARE(pages->tabText(2), QStringLiteral("小役出現率"));
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("TabSheet1"));
    QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("TabSheet2"));
    QCOMPARE(pages->widget(2)->objectName(), QStringLiteral("TabSheet4"));

    // Every marker check box starts unchecked, and checkBoxesSwitchTheMarkers relies on that
    // starting state.
    for (QCheckBox* box : part<QGroupBox>("GroupBox1")->findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));

    // Describes each header section as "caption:width", so a single comparison covers both
    // captions and column widths.
    const auto columns = [](QHeaderView* header) {
        QStringList shown;
        for (int i = 0; i < header->count(); ++i)
            shown.append(header->model()->headerData(i, Qt::Horizontal).toString() + QLatin1Char(':')
                         + QString::number(header->sectionSize(i)));
        return shown;
    };
    QCOMPARE(columns(part<VirtualListView>("ResultListView")->header()),
             QStringList({"PLAY数:70", "PLAY数2:70", "絵柄:100", "メダル数:70"}));
    // The bonus list's symbol column is one pixel wide, but its texts are still read by the tests
    // that compare bonus rows.
    QCOMPARE(columns(part<VirtualListView>("BListView")->header()),
             QStringList({"PLAY数:70", "PLAY数2:70", "絵柄:1", "獲得メダル:70"}));
    QCOMPARE(columns(part<QTreeWidget>("KoyakuListView")->header()),
             QStringList({"絵柄:70", "出現回数:70", "出現率:70", "出現率(1/X):80"}));

    const ShownRun shown = display();
    QCOMPARE(shown.gameRows, 0);
    QVERIFY(shown.bonusRows.isEmpty());
    QVERIFY(shown.smallWinRows.isEmpty());
    QVERIFY(shown.summary.isEmpty());
    QVERIFY(!shown.saveEnabled);
    // The status bar's message panel is empty until a command has run.
    QVERIFY(message().isEmpty());

    // Timer1 ticks every 100 ms from the start. clockShowsTheDateAndTime calls its handler
    // directly rather than waiting for a tick.
    auto* timer = part<QTimer>("Timer1");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 100);

    // Every control is expected to inherit this family and the 12-pixel size, except two labels
    // that use 11 pixels.
    QCOMPARE(window->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(window->font().pixelSize(), 12);
    QCOMPARE(part<QLabel>("Label4")->font().pixelSize(), 11);
    QCOMPARE(part<QLabel>("Label5")->font().pixelSize(), 11);
}

// Each row's tag is the object name of a control. placesEveryControl looks the control up by that
// tag, so a tag must match an objectName exactly.
void MainWindowTest::placesEveryControl_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // a width of 0 leaves the size unchecked (labels size themselves)

    QTest::newRow("Label1") << "ClientArea" << QRect(8, 12, 0, 0);
    QTest::newRow("PlayNumEdit") << "ClientArea" << QRect(48, 8, 73, 20);
    QTest::newRow("Label2") << "ClientArea" << QRect(128, 12, 0, 0);
    QTest::newRow("FlevelComboBox") << "ClientArea" << QRect(156, 8, 57, 20);
    QTest::newRow("Label6") << "ClientArea" << QRect(224, 12, 0, 0);
    QTest::newRow("SimNumEdit") << "ClientArea" << QRect(272, 8, 61, 20);
    QTest::newRow("FlevelButton") << "ClientArea" << QRect(156, 32, 57, 21);
    QTest::newRow("StartButton") << "ClientArea" << QRect(272, 32, 63, 21);
    QTest::newRow("ProgressBar1") << "ClientArea" << QRect(4, 56, 329, 16);
    QTest::newRow("GroupBox2") << "ClientArea" << QRect(340, 4, 261, 69);
    QTest::newRow("ResultLabel") << "GroupBox2" << QRect(8, 12, 0, 0);
    QTest::newRow("PageControl1") << "ClientArea" << QRect(4, 76, 597, 209);
    QTest::newRow("ResultListView") << "TabSheet1" << QRect(4, 4, 373, 173);
    QTest::newRow("BListView") << "TabSheet2" << QRect(4, 5, 433, 172);
    QTest::newRow("KoyakuListView") << "TabSheet4" << QRect(4, 5, 305, 133);
    QTest::newRow("KoyakuChart") << "TabSheet4" << QRect(324, 4, 260, 173);
    QTest::newRow("SlumpChart2") << "ClientArea" << QRect(4, 284, 597, 149);
    QTest::newRow("Label5") << "SlumpChart2" << QRect(124, 8, 383, 11);
    QTest::newRow("SlumpChart") << "ClientArea" << QRect(4, 432, 597, 213);
    QTest::newRow("Label4") << "SlumpChart" << QRect(124, 12, 383, 11);
    // GroupBox1 ends at 644 + 29 = 673, inside the 676-pixel client area that
    // windowHasAFixedClientAreaWithoutMaximize checks.
    QTest::newRow("GroupBox1") << "ClientArea" << QRect(4, 644, 597, 29);
    QTest::newRow("BIGCheckBox") << "GroupBox1" << QRect(88, 8, 89, 17);
    QTest::newRow("REGCheckBox") << "GroupBox1" << QRect(160, 8, 65, 17);
    QTest::newRow("Che2CheckBox") << "GroupBox1" << QRect(228, 8, 89, 17);
    QTest::newRow("Che4CheckBox") << "GroupBox1" << QRect(316, 8, 89, 17);
    QTest::newRow("YamaCheckBox") << "GroupBox1" << QRect(404, 8, 89, 17);
    QTest::newRow("SansyakuCheckBox") << "GroupBox1" << QRect(472, 8, 89, 17);
}

// Checks the parent by object name and always checks the top-left corner. It checks the size only
// for rows whose width is above 0.
void MainWindowTest::placesEveryControl()
{
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    const QWidget* control = part<QWidget>(QTest::currentDataTag());
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry().topLeft(), geometry.topLeft());
    if (geometry.width() > 0)
        QCOMPARE(control->geometry().size(), geometry.size());
}

// Each row pairs a control's object name with the text it first shows.
void MainWindowTest::showsEveryCaption_data()
{
    QTest::addColumn<QString>("caption");

    QTest::newRow("Label1") << "Play数";
    QTest::newRow("PlayNumEdit") << "1";
    QTest::newRow("Label2") << "設定";
    QTest::newRow("FlevelComboBox") << "1";
    QTest::newRow("Label6") << "Sim回数";
    QTest::newRow("SimNumEdit") << "1";
    QTest::newRow("FlevelButton") << "設定確認";
    // Label3 starts blank; only a hidden-setting run fills it.
    QTest::newRow("Label3") << "";
    QTest::newRow("StartButton") << "開始";
    QTest::newRow("GroupBox2") << "シミュレーション結果";
    QTest::newRow("ResultLabel") << "";
    QTest::newRow("GroupBox1") << "小役出現表示";
    QTest::newRow("BIGCheckBox") << "BIG";
    QTest::newRow("REGCheckBox") << "REG";
    QTest::newRow("Che2CheckBox") << "2枚チェリー";
    QTest::newRow("Che4CheckBox") << "4枚チェリー";
    QTest::newRow("YamaCheckBox") << "山";
    QTest::newRow("SansyakuCheckBox") << "三尺玉";
    QTest::newRow("Label4") << "・マウスで範囲指定して拡大できます。右クリックでドラッグしてスクロールできます。";
    QTest::newRow("Label5") << "・マウスで範囲指定して拡大できます。右クリックでドラッグしてスクロールできます。";
}

// Reads the control's visible text according to its type. Check boxes and push buttons both match
// QAbstractButton. A control of any other type leaves the text empty, which passes only a row
// whose caption is empty.
void MainWindowTest::showsEveryCaption()
{
    QFETCH(QString, caption);
    const QObject* control = part<QWidget>(QTest::currentDataTag());
    QString shown;
    if (const auto* label = qobject_cast<const QLabel*>(control))
        shown = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        shown = button->text();
    else if (const auto* box = qobject_cast<const QGroupBox*>(control))
        shown = box->title();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        shown = edit->text();
    else if (const auto* combo = qobject_cast<const QComboBox*>(control))
        shown = combo->currentText();
    QCOMPARE(shown, caption);
}

// The position counts separators as well, so it is the index in the menu's full action list. The
// Help rows skip index 3, which is the separator.
void MainWindowTest::menusCarryTheirCaptions_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("shortcut");

    QTest::newRow("FileOpenMenu") << "FileMenu" << 0 << "開く(&O)" << true << "Ctrl+O";
    QTest::newRow("FileSaveMenu") << "FileMenu" << 1 << "保存(&S)" << false << "Ctrl+S";
    // 最近使ったファイル comes between 保存 and the separator.
    QTest::newRow("FileStartMenu") << "FileMenu" << 4 << "開始(&G)" << true << "";
    QTest::newRow("FileExitMenu") << "FileMenu" << 5 << "終了(&X)" << true << "Ctrl+Q";
    QTest::newRow("HelpAboutMenu") << "HelpMenu" << 0 << "バージョン情報(&A)" << true << "";
    QTest::newRow("HelpManMenu") << "HelpMenu" << 1 << "取扱説明書(&C)" << true << "";
    QTest::newRow("JWord1") << "HelpMenu" << 2 << "JWordのインストール" << true << "";
    // Index 3 of the Help menu is its separator, so N3 and N4 sit at 4 and 5.
    QTest::newRow("N3") << "HelpMenu" << 4 << "ホームページ" << true << "";
    QTest::newRow("N4") << "HelpMenu" << 5 << "広告" << true << "";
}

// Each row also checks the menu's title and its separator at index 3, so both menus are checked on
// every row.
void MainWindowTest::menusCarryTheirCaptions()
{
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(QString, shortcut);

    const QMenu* owner = part<QMenu>(qPrintable(menu));
    QCOMPARE(owner->title(),
             menu == QStringLiteral("FileMenu") ? QStringLiteral("ファイル(&F)") : QStringLiteral("ヘルプ(&H)"));
    // Both menus are expected to carry their separator at index 3.
    const int separator = 3;
    QVERIFY(owner->actions().at(separator)->isSeparator());
    const QAction* item = owner->actions().at(position);
    QCOMPARE(item->objectName(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->isEnabled(), enabled);
    // PortableText gives an empty string for an action with no shortcut, which the rows without a
    // key expect.
    QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), shortcut);
    // The analysis menu sits between the two.
    QCOMPARE(part<QMenuBar>("MainMenu")->actions(),
             QList<QAction*>({part<QMenu>("FileMenu")->menuAction(), part<QMenu>("AnalysisMenu")->menuAction(),
                              part<QMenu>("HelpMenu")->menuAction()}));
}

// The check runs after a run, so it covers the window as it stands once results are shown.
void MainWindowTest::everyControlTakesTheWindowsFont()
{
    // Only the two hint labels of the charts have a font of their own.
    const QStringList hints = {QStringLiteral("Label4"), QStringLiteral("Label5")};
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    QStringList wrong;
    // findChildren searches all descendants, so unnamed inner widgets are checked too. They appear
    // in the report with an empty name and their class.
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Only the two chart hint labels are expected at 11 pixels; every other widget is expected
        // at 12.
        const int size = hints.contains(widget->objectName()) ? 11 : 12;
        const QFont font = widget->font();
        if (font.family() != QStringLiteral("ＭＳ Ｐゴシック") || font.pixelSize() != size)
            wrong << QStringLiteral("%1 (%2): %3 %4px")
                         .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()),
                              font.family())
                         .arg(font.pixelSize());
    }
    // Every mismatch is collected first, so a single failure lists all the wrong widgets.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
}

// Walks the focus chain from PlayNumEdit until it comes back. Only listed names are kept, and only
// where each first appears, so unlisted widgets in the chain, such as parts inside the views, do
// not change the order found.
void MainWindowTest::tabOrderFollowsTheForm()
{
    const QStringList expected = {"PlayNumEdit",    "FlevelComboBox",   "StartButton",    "PageControl1",
                                  "ResultListView", "BListView",        "KoyakuListView", "FlevelButton",
                                  "BIGCheckBox",    "REGCheckBox",      "Che2CheckBox",   "Che4CheckBox",
                                  "YamaCheckBox",   "SansyakuCheckBox", "SimNumEdit"};
    QStringList order;
    QWidget* first = part<QWidget>("PlayNumEdit");
    QWidget* widget = first;
    // A do-while loop records PlayNumEdit before the loop condition compares against it.
    do {
        if (expected.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != first);
    QCOMPARE(order, expected);
}

void MainWindowTest::windowHasAFixedClientAreaWithoutMaximize()
{
    // Equal minimum and maximum sizes make the window fixed-size.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);

    const int menuHeight = part<QMenuBar>("MainMenu")->height();
    // The window height is the menu bar plus 697 pixels: a 676-pixel client area and a 21-pixel
    // status bar.
    QCOMPARE(window->size(), QSize(606, menuHeight + 697));
    QCOMPARE(window->centralWidget()->geometry(), QRect(0, menuHeight, 606, 676));
    QCOMPARE(part<QStatusBar>("StatusBar1")->geometry(), QRect(0, menuHeight + 676, 606, 21));
    // The message panel has a fixed 450-pixel width. The clock panel is checked only for a minimum
    // width.
    QCOMPARE(part<QLabel>("MessagePanel")->width(), 450);
    QVERIFY(part<QLabel>("ClockPanel")->width() >= 50);
    QCOMPARE(part<QLabel>("ClockPanel")->alignment(), Qt::AlignCenter);
}

void MainWindowTest::singleRunIsDisplayed()
{
    // 3000 plays at setting 6 with seed 12345. The assertions below depend on this run winning
    // both bonuses.
    runOnce(QStringLiteral("3000"), QStringLiteral("6"));

    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    QVERIFY(action("FileSaveMenu")->isEnabled());
    QCOMPARE(part<QLabel>("Label3")->text(), QString());
    // The bar reaches its maximum of 100 when a single run finishes.
    QCOMPARE(part<QProgressBar>("ProgressBar1")->value(), 100);
    QCOMPARE(window->slot().GetSetting(), 6);

    const std::vector<PlayRecord> records = recordsOf(window->playHistory());
    // The last record's gameHistory equals the play count. The record list also holds bonus games,
    // so it can be longer than 3000.
    QCOMPARE(records.back().gameHistory, 3000);

    // Every row of the per-game list comes from its record.
    const QAbstractItemModel* rows = part<VirtualListView>("ResultListView")->model();
    // The list has one row per record, bonus games included.
    QCOMPARE(rows->rowCount(), static_cast<int>(records.size()));
    for (int i = 0; i < rows->rowCount(); ++i) {
        const PlayRecord& record = records[static_cast<std::size_t>(i)];
        const bool bonus = record.isBonusGame();
        // Bonus-game rows show bonusGameHistory and jacGameHistory in the first two columns;
        // normal-game rows show gameHistory and gapHistory.
        const QStringList expected = {QString::number(bonus ? record.bonusGameHistory : record.gameHistory),
                                      QString::number(bonus ? record.jacGameHistory : record.gapHistory),
                                      symbolOf(record), QString::number(record.medalHistory)};
        QStringList shown;
        for (int column = 0; column < 4; ++column)
            shown.append(rows->index(i, column).data().toString());
        QCOMPARE(shown, expected);
    }

    // One bonus row per normal game that won a bonus; small wins counted over normal games.
    QStringList winners;
    // Counts per normal result code 0 to 6, taken over normal games only.
    std::int64_t counts[7] = {};
    for (const PlayRecord& record : records) {
        if (record.isBonusGame())
            continue;
        // Codes outside 0 to 6 are left out of the counts, in the same way symbolOf blanks them.
        if (record.normalResultHistory >= 0 && record.normalResultHistory < 7)
            ++counts[record.normalResultHistory];
        // Codes 5 (BIG) and 6 (REG) each add one expected bonus row made of the game number, the
        // gap and the symbol.
        if (record.normalResultHistory == 5 || record.normalResultHistory == 6)
            winners << QString::number(record.gameHistory) << QString::number(record.gapHistory) << symbolOf(record);
    }
    // Both counts must be above zero, because the probability line below divides 3000 by each of
    // them.
    QVERIFY2(counts[5] > 0 && counts[6] > 0, "the fixed seed is expected to win both bonuses");
    const QAbstractItemModel* bonuses = part<VirtualListView>("BListView")->model();
    QStringList shownWinners;
    for (int i = 0; i < bonuses->rowCount(); ++i)
        shownWinners << bonuses->index(i, 0).data().toString() << bonuses->index(i, 1).data().toString()
                     << bonuses->index(i, 2).data().toString();
    QCOMPARE(shownWinners, winners);
    // The gain column is only checked for being filled in row 0; its values are not recomputed
    // here.
    QVERIFY(!bonuses->index(0, 3).data().toString().isEmpty());
    // Scrolled down a line for every bonus row with its gain.
    QCOMPARE(part<VirtualListView>("BListView")->firstVisibleRow(),
             std::max(0, bonuses->rowCount() - part<VirtualListView>("BListView")->fullyVisibleRowCount()));

    const QTreeWidget* smallWins = part<QTreeWidget>("KoyakuListView");
    // Five small-win rows stand for codes 0 to 4. BIG and REG are left out of the tree.
    QCOMPARE(smallWins->topLevelItemCount(), 5);
    const QStringList captions = {"2枚チェリー", "4チェリー", "山", "三尺玉", "リプレイ"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(smallWins->topLevelItem(i)->text(0), captions.at(i));
        // Column 1 holds the count of that code over normal games.
        QCOMPARE(smallWins->topLevelItem(i)->text(1), QString::number(counts[i]));
    }

    const QStringList summary = part<QLabel>("ResultLabel")->text().split(QLatin1Char('\n'));
    QCOMPARE(summary.size(), 3);
    // The first summary line gives the counts of code 5 and code 6.
    QCOMPARE(summary.at(0), QStringLiteral("BIG回数:%1　BEG回数:%2").arg(counts[5]).arg(counts[6]));
    // The probabilities use integer division. For example, 11 BIG wins in 3000 games give 3000 /
    // 11 = 272, shown as "1/272".
    QCOMPARE(summary.at(1), QStringLiteral("BIG確率:1/%1  REG確率:1/%2").arg(3000 / counts[5]).arg(3000 / counts[6]));
    // The balance is 20 yen per medal of the final medal count, so -150 medals shows "収支:-3000円".
    QCOMPARE(summary.at(2), QStringLiteral("収支:%1円").arg(20 * records.back().medalHistory));
}

void MainWindowTest::hiddenSettingIsRevealedOnRequest()
{
    // "?" hides the setting. The machine draws one from 1 to 6, and Label3 says it can be
    // revealed.
    runOnce(QStringLiteral("200"), QStringLiteral("?"));
    QCOMPARE(part<QLabel>("Label3")->text(), QStringLiteral("設定が確認できます。"));
    QCOMPARE(part<QComboBox>("FlevelComboBox")->currentText(), QStringLiteral("?"));
    const int drawn = window->slot().GetSetting();
    QVERIFY(drawn >= 1 && drawn <= 6);

    // FlevelButton writes the drawn setting into the combo box and leaves the hint in place.
    QTest::mouseClick(part<QPushButton>("FlevelButton"), Qt::LeftButton);
    QCOMPARE(part<QComboBox>("FlevelComboBox")->currentText(), QString::number(drawn));
    QCOMPARE(part<QLabel>("Label3")->text(), QStringLiteral("設定が確認できます。"));

    // The revealed setting is run openly next time.
    part<QLineEdit>("PlayNumEdit")->setText(QStringLiteral("100"));
    // With the combo box now holding a number, the next run uses that setting openly, which clears
    // Label3 and keeps the machine's setting.
    start();
    QCOMPARE(message(), QStringLiteral("シミュレーション完了"));
    QCOMPARE(part<QLabel>("Label3")->text(), QString());
    QCOMPARE(window->slot().GetSetting(), drawn);
}

void MainWindowTest::settingButtonBeforeAnyRunShowsOne()
{
    part<QComboBox>("FlevelComboBox")->setEditText(QStringLiteral("?"));
    QTest::mouseClick(part<QPushButton>("FlevelButton"), Qt::LeftButton);
    // With no run yet, the button shows the setting of a freshly made machine, 1, even though "?"
    // was typed.
    QCOMPARE(part<QComboBox>("FlevelComboBox")->currentText(), QStringLiteral("1"));
}

// Each row holds the three inputs, the single error dialog text expected, and what the message
// panel must show afterwards.
void MainWindowTest::refusedInputChangesNothing_data()
{
    QTest::addColumn<QString>("plays");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("panel");

    const QString playsTooSmall = QStringLiteral("Play数は、1以上にしてください。");
    const QString runsTooSmall = QStringLiteral("Sim回数は、1以上にしてください。");
    // A count below 1 and a refused 設定 empty the message panel; a count that is no whole
    // number leaves it as it was.
    const QString kept = QStringLiteral("シミュレーション完了");
    // A play count below 1 is named in its own message. Such a refusal empties the message panel.
    QTest::newRow("Play数 0") << "0"
                              << "1"
                              << "1" << playsTooSmall << QString();
    QTest::newRow("Play数 negative") << "-5"
                                     << "1"
                                     << "1" << playsTooSmall << QString();
    // The play count is checked first. With both the play count and the run count wrong, only the
    // play-count error is reported.
    QTest::newRow("Play数 0, Sim回数 not a number") << "0"
                                                    << "1"
                                                    << "abc" << playsTooSmall << QString();
    QTest::newRow("Play数 not a number") << "abc"
                                         << "1"
                                         << "1"
                                         << "'abc' は整数ではありません" << kept;
    QTest::newRow("Play数 empty") << ""
                                  << "1"
                                  << "1"
                                  << "'' は整数ではありません" << kept;
    // 2147483648 is one more than the largest 32-bit int, so it is refused as "not an integer"
    // rather than as too large.
    QTest::newRow("Play数 beyond 32 bits") << "2147483648"
                                           << "1"
                                           << "1"
                                           << "'2147483648' は整数ではありません" << kept;
    QTest::newRow("Sim回数 0") << "100"
                               << "1"
                               << "0" << runsTooSmall << QString();
    QTest::newRow("Sim回数 not a number") << "100"
                                          << "1"
                                          << "x"
                                          << "'x' は整数ではありません" << kept;
    QTest::newRow("Sim回数 empty") << "100"
                                   << "1"
                                   << ""
                                   << "'' は整数ではありません" << kept;
    // A setting that is not a whole number empties the panel, unlike a play count or run count
    // that is not a number.
    QTest::newRow("設定 not a number") << "100"
                                       << "7x"
                                       << "1"
                                       << "'7x' は整数ではありません" << QString();
    QTest::newRow("設定 empty") << "100"
                                << ""
                                << "1"
                                << "'' は整数ではありません" << QString();
    // Only "?" exactly means a hidden setting. With a trailing blank, "? " is refused as text that
    // is not an integer.
    QTest::newRow("設定 question mark with a blank") << "100"
                                                     << "? "
                                                     << "2"
                                                     << "'? ' は整数ではありません" << QString();
}

void MainWindowTest::refusedInputChangesNothing()
{
    QFETCH(QString, plays);
    QFETCH(QString, setting);
    QFETCH(QString, runs);
    QFETCH(QString, error);
    QFETCH(QString, panel);

    // A hidden-setting run comes first, so that a refused command which still changed anything
    // would show in the records, the setting or Label3.
    runOnce(QStringLiteral("200"), QStringLiteral("?"));
    const std::vector<PlayRecord> before = recordsOf(window->playHistory());
    const int settingBefore = window->slot().GetSetting();
    setInputs(plays, setting, runs);
    // The snapshot is taken after the inputs are typed, so the inputs themselves are part of what
    // must stay unchanged.
    const ShownRun shownBefore = display();

    start();

    // Exactly one error dialog, with exactly this text.
    QCOMPARE(dialogs->errors, QStringList{error});
    QCOMPARE(message(), panel);
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    // A refused command opens no file dialog, not even for a batch.
    QVERIFY(dialogs->requests.empty());
    QVERIFY(recordsOf(window->playHistory()) == before);
    QCOMPARE(window->slot().GetSetting(), settingBefore);
    QVERIFY(display() == shownBefore);
}

// The memory check is tried both for a single run and for a batch.
void MainWindowTest::runBeyondMemoryIsRefused_data()
{
    QTest::addColumn<QString>("runs");
    QTest::newRow("single run") << "1";
    QTest::newRow("batch") << "2";
}

void MainWindowTest::runBeyondMemoryIsRefused()
{
    QFETCH(QString, runs);
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    const std::vector<PlayRecord> before = recordsOf(window->playHistory());
    // For this test's window, the available memory is reported as 1 MiB, which is too little for a
    // million plays.
    window->setAvailableMemorySource([] { return std::optional<std::uint64_t>(std::uint64_t{1} << 20); });
    setInputs(QStringLiteral("1000000"), QStringLiteral("1"), runs);
    const ShownRun shownBefore = display();

    start();

    QCOMPARE(dialogs->errors.size(), 1);
    // Only the start of the message is fixed: it names the play count that was asked for.
    QVERIFY2(dialogs->errors.front().startsWith(QStringLiteral("Play数 1000000 のシミュレーションには")),
             qPrintable(dialogs->errors.front()));
    // A refusal for lack of memory leaves the message panel empty.
    QCOMPARE(message(), QString());
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    QVERIFY(dialogs->requests.empty());
    QVERIFY(recordsOf(window->playHistory()) == before);
    QVERIFY(display() == shownBefore);
}

// The pre-check is told 2^50 bytes are free, so the run starts. The process's address space is
// then capped so the allocation itself fails during the run, and the window has to recover.
void MainWindowTest::allocationFailureDuringARunIsSurvived()
{
#if defined(__SANITIZE_ADDRESS__)
    // Under an address sanitizer the limit below would fail before the window runs, so the test is
    // skipped there.
    QSKIP("AddressSanitizer reserves more address space than the limit below allows");
#endif
    window->setAvailableMemorySource([] { return std::optional<std::uint64_t>(std::uint64_t{1} << 50); });
    // 200,000,000 plays in a single run, far more than the cap leaves room for.
    setInputs(QStringLiteral("200000000"), QStringLiteral("1"), QStringLiteral("1"));
    {
        // Room for the window, not for the run's record.
        const ResourceLimit limit(RLIMIT_AS, virtualMemoryInUse() + (rlim_t{512} << 20));
        // If the kernel refused the cap, the test stops here instead of playing 200 million games
        // without a limit.
        QVERIFY(limit.applied());
        // The run happens inside the scope, so the cap is lifted before anything after it
        // allocates.
        start();
    }
    // The window reports the memory failure as exactly one error.
    QCOMPARE(dialogs->errors, QStringList{QStringLiteral("メモリが足りなくなったため、処理を中断しました。")});
    QCOMPARE(message(), QString());
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());

    // The lost run leaves nothing to save.
    window->FileSaveMenuClick();
    // Saving after the lost run reports that there is nothing to save, and no file dialog is
    // opened.
    QCOMPARE(dialogs->errors.size(), 2);
    QCOMPARE(dialogs->errors.back(), QStringLiteral("保存するシミュレーション結果がありません。"));
    QVERIFY(dialogs->requests.empty());

    // A normal run afterwards still works and replaces the history.
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    QCOMPARE(window->playHistory().back().gameHistory, 100);
}

void MainWindowTest::perGameListScrollsToItsEnd()
{
    // 20000 plays makes the list far taller than its view.
    runOnce(QStringLiteral("20000"), QStringLiteral("4"));
    auto* list = part<VirtualListView>("ResultListView");
    const int rows = list->model()->rowCount();
    QCOMPARE(rows, static_cast<int>(window->playHistory().size()));

    list->scrollToBottom();
    // After scrolling to the bottom, the first visible row plus the fully visible rows reach
    // exactly the row count.
    QCOMPARE(list->firstVisibleRow() + list->fullyVisibleRowCount(), rows);
    const int lastShown = list->fullyVisibleRowCount() - 1;
    // The point lies one pixel inside the last fully visible row. For example, with 10 rows
    // visible at 16 pixels each, y = 9 × 16 + 1 = 145.
    const QModelIndex last = list->indexAt(QPoint(2, lastShown * list->rowHeight() + 1));
    QCOMPARE(last.row(), rows - 1);
    // Column 0 of the last row shows the full play count.
    QCOMPARE(last.data().toString(), QString::number(20000));
    QCOMPARE(list->model()->index(rows - 1, 3).data().toString(),
             QString::number(window->playHistory().back().medalHistory));
}

namespace {

// Notes the value a progress bar shows at each of its paints, and any paint that shows a text.
class PaintLog : public QObject
{
public:
    // Installs itself as an event filter on the bar it watches. It must outlive the paints it
    // records.
    explicit PaintLog(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only paint events of the watched bar are logged.
        if (watched == bar_ && event->type() == QEvent::Paint) {
            // The value is recorded at the moment of each paint.
            values.append(bar_->value());
            // A text is recorded only when the bar would draw one; the test expects none.
            if (bar_->isTextVisible())
                texts.append(bar_->text());
        }
        // Returning false lets every paint reach the bar, so logging never changes what is drawn.
        return false;
    }
    QList<int> values;
    QStringList texts;

private:
    QProgressBar* bar_;
};

} // namespace

void MainWindowTest::progressBarFollowsThePassAtMostOncePerFrame()
{
    // Paints reach a window only once it is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* bar = part<QProgressBar>("ProgressBar1");
    // Records every value the bar takes, including ones that are never painted.
    QSignalSpy positions(bar, &QProgressBar::valueChanged);
    PaintLog paints(bar);
    setInputs(QStringLiteral("300000"), QStringLiteral("6"), QStringLiteral("1"));
    // The run is timed so the number of positions can be bounded by the frames it spanned.
    QElapsedTimer clock;
    clock.start();
    start();
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(message(), QStringLiteral("シミュレーション完了"));

    // Two passes, each forward: the games played, then the display's pass up to the last position.
    QList<int> taken;
    for (const QList<QVariant>& arguments : positions)
        taken.append(arguments.front().toInt());
    QVERIFY(!taken.isEmpty());
    // The last position is always the full bar, 100.
    QCOMPARE(taken.back(), 100);
    // is_sorted_until finds where the first non-decreasing pass ends, and the rest must be
    // non-decreasing too. For example, {30,70,100,20,60,100} splits at 20. {25,50,100} has no
    // second pass, and the second check is then trivially true.
    const auto displayPass = std::is_sorted_until(taken.begin(), taken.end());
    QVERIFY(std::is_sorted(displayPass, taken.end()));
    // At most one position per 16 ms frame, and the display pass's first and last.
    QVERIFY2(taken.size() <= 3 + elapsed / 16,
             qPrintable(QStringLiteral("%1 positions in %2 ms").arg(taken.size()).arg(elapsed)));
    // Paints come later from the event loop, so the test waits until a paint shows 100.
    QTRY_VERIFY(!paints.values.isEmpty() && paints.values.back() == 100);
    // The bar shows no text, at any paint or after.
    QCOMPARE(paints.texts, QStringList());
    QVERIFY(!bar->isTextVisible());
}

// Each row names the list view and the tab page that holds it. The page is made current before
// keys are sent.
void MainWindowTest::keyboardKeepsTheCurrentRowInSight_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("page");
    QTest::newRow("per-game list") << "ResultListView" << 0;
    QTest::newRow("bonus list") << "BListView" << 1;
}

void MainWindowTest::keyboardKeepsTheCurrentRowInSight()
{
    QFETCH(QString, list);
    QFETCH(int, page);
    runOnce(QStringLiteral("20000"), QStringLiteral("6"));
    part<QTabWidget>("PageControl1")->setCurrentIndex(page);
    auto* view = part<VirtualListView>(qPrintable(list));
    const int rows = view->model()->rowCount();
    const int visible = view->fullyVisibleRowCount();
    QVERIFY2(rows > 3 * visible, qPrintable(QString::number(rows)));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    view->scrollToTop();

    // Checks three things: the current row is the one expected, it lies in the range [first
    // visible, first visible + visible), and the selection is exactly that one row.
    const auto expectInSight = [&](int row, const char* key) {
        QCOMPARE(view->currentIndex().row(), row);
        QVERIFY2(view->firstVisibleRow() <= row && row < view->firstVisibleRow() + visible,
                 qPrintable(QStringLiteral("%1: row %2, rows %3 to %4 in sight")
                                .arg(QLatin1String(key))
                                .arg(row)
                                .arg(view->firstVisibleRow())
                                .arg(view->firstVisibleRow() + visible - 1)));
        // The row the keys reached is the one selected, not one the view happens to show there.
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().row(), row);
    };

    // visible + 2 Down presses from row 0 end on row visible + 2.
    for (int i = 1; i <= visible + 2; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    expectInSight(visible + 2, "Down");
    // PageDown moves one page of visible rows. With 10 visible, row 12 becomes row 22.
    QTest::keyClick(view, Qt::Key_PageDown);
    expectInSight(2 * visible + 2, "PageDown");
    QTest::keyClick(view, Qt::Key_End);
    expectInSight(rows - 1, "End");
    // From the last row, PageUp moves up one page, to rows - 1 - visible.
    QTest::keyClick(view, Qt::Key_PageUp);
    expectInSight(rows - 1 - visible, "PageUp");
    // visible + 1 Up presses end on rows - 2 - 2·visible. For example, with 200 rows and 10
    // visible: 199, then 189, then 178.
    for (int i = 1; i <= visible + 1; ++i)
        QTest::keyClick(view, Qt::Key_Up);
    expectInSight(rows - 2 - 2 * visible, "Up");
    QTest::keyClick(view, Qt::Key_Home);
    expectInSight(0, "Home");
}

void MainWindowTest::batchWritesOneFilePerRun()
{
    // Captures each value the bar takes during the batch.
    QSignalSpy progress(part<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged);
    setInputs(QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("3"));
    // The save dialog will return run.sim. The batch tags this name with the setting, the play
    // count and the run number.
    dialogs->choose(path(QStringLiteral("run.sim")));

    start();

    QCOMPARE(message(), QStringLiteral("シミュレーションファイルに保存完了"));
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    // A batch asks for a file name once, and with a save dialog.
    QCOMPARE(dialogs->requests.size(), std::size_t{1});
    QCOMPARE(dialogs->requests.front().kind, FileDialogKind::Save);
    QList<int> positions;
    for (const QList<QVariant>& signal : progress)
        positions.append(signal.at(0).toInt());
    // One position per finished run: 100·1/3 = 33, then 66, then 100.
    QCOMPARE(positions, QList<int>({33, 66, 100}));

    for (int i = 1; i <= 3; ++i) {
        // Each file's header holds setting 2 and 100 plays, and its last record is game 100.
        const SimFileContents file = readSimFile(path(QStringLiteral("run2_100_%1.sim").arg(i)).toStdString());
        QCOMPARE(file.setting, 2);
        QCOMPARE(file.playCount, 100);
        QCOMPARE(file.history.back().gameHistory, 100);
        // Only the last run stays in the window's history, and it matches the third file.
        if (i == 3)
            QVERIFY(recordsOf(file.history) == recordsOf(window->playHistory()));
    }
    // Three files in all; run.sim itself is never written.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 3);

    // A batch displays nothing.
    const ShownRun shown = display();
    QCOMPARE(shown.gameRows, 0);
    QVERIFY(shown.summary.isEmpty());
    QVERIFY(!shown.saveEnabled);
}

void MainWindowTest::batchLeavesTheShownRunOnDisplay()
{
    // What the display draws from the records it shows: every row, the line at the full view and
    // zoomed, and the markers of a series.
    auto* slump = part<SlumpChartView>("SlumpChart");
    // Collects what the display draws: every per-game cell, then the slump line and the 4-cherry
    // markers, first at the full view and then zoomed into a 40×30 rectangle at the plot's center.
    // The view is reset afterwards so later reads start from the full view.
    const auto drawn = [&] {
        QStringList texts = modelTexts(part<VirtualListView>("ResultListView")->model());
        const QRectF zoom(slump->chart()->plotArea().center(), QSizeF(40, 30));
        for (const bool zoomed : {false, true}) {
            if (zoomed)
                slump->zoomTo(zoom);
            for (const QPointF& point : slump->shownLine())
                texts.append(QStringLiteral("%1,%2").arg(point.x()).arg(point.y()));
            for (const ChartPoint& point : slump->shownMarkers(NormalCherry4))
                texts.append(QStringLiteral("%1:%2").arg(point.x).arg(point.y));
        }
        slump->resetView();
        return texts;
    };
    // The 4-cherry markers are switched on before the run, so drawn() has markers to compare.
    part<QCheckBox>("Che4CheckBox")->click();
    runOnce(QStringLiteral("2000"), QStringLiteral("6"));
    const ShownRun shown = display();
    const QStringList before = drawn();

    // A batch of two runs of 3000 plays at setting 1, after a shown run of 2000 at setting 6.
    setInputs(QStringLiteral("3000"), QStringLiteral("1"), QStringLiteral("2"));
    dialogs->choose(path(QStringLiteral("b.sim")));
    start();
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルに保存完了"));
    // The history now holds the batch's last run, while the display keeps the earlier run.
    QCOMPARE(window->playHistory().back().gameHistory, 3000);

    const ShownRun after = display();
    QCOMPARE(after.summary, shown.summary);
    QCOMPARE(after.gameRows, shown.gameRows);
    QCOMPARE(after.bonusRows, shown.bonusRows);
    QCOMPARE(after.smallWinRows, shown.smallWinRows);
    QCOMPARE(drawn(), before);

    // The next single run is shown in its turn.
    runOnce(QStringLiteral("500"), QStringLiteral("2"));
    QCOMPARE(display().gameRows, static_cast<int>(window->playHistory().size()));
    // The slump chart's x-axis now ends at the new run's 500 games.
    QCOMPARE(slump->axisX()->max(), 500.0);
}

void MainWindowTest::longRunShowsWhatItsFileShows()
{
    // A long run's report is read while the run plays; opening the run's file reads it afresh.
    const auto display = [this] {
        QStringList shown = part<QLabel>("ResultLabel")->text().split(QLatin1Char('\n'));
        const QAbstractItemModel* bonuses = part<VirtualListView>("BListView")->model();
        for (int i = 0; i < bonuses->rowCount(); ++i)
            for (int column = 0; column < 4; ++column)
                shown << bonuses->index(i, column).data().toString();
        const QTreeWidget* smallWins = part<QTreeWidget>("KoyakuListView");
        for (int i = 0; i < smallWins->topLevelItemCount(); ++i)
            for (int column = 0; column < 4; ++column)
                shown << smallWins->topLevelItem(i)->text(column);
        for (const QPointF& point : part<SlumpChartView>("SlumpChart")->shownLine())
            shown << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
        return shown;
    };
    // 300000 plays at setting 6. The report shown is the one built while the run played.
    runOnce(QStringLiteral("300000"), QStringLiteral("6"));
    const QStringList played = display();
    // More than 4003 texts, so the comparison below covers a large report.
    QVERIFY(played.size() > 3 + 4 * 1000);

    // Saved, then replaced by a short run, then reopened. The reopened file's display must equal
    // the one built while playing.
    dialogs->choose(path(QStringLiteral("long.sim")));
    action("FileSaveMenu")->trigger();
    runOnce(QStringLiteral("300"), QStringLiteral("3"));
    dialogs->choose(path(QStringLiteral("long.sim")));
    action("FileOpenMenu")->trigger();
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルの読み込み完了"));
    QCOMPARE(display(), played);
}

void MainWindowTest::batchAfterAShownRunNeedsAHistoryOfItsOwn()
{
    runOnce(QStringLiteral("20000"), QStringLiteral("6"));
    const ShownRun shown = display();
    // Room for no new record: a repeat plays into the history on display, a batch cannot.
    window->setAvailableMemorySource([] { return std::optional<std::uint64_t>(100000); });

    setInputs(QStringLiteral("20000"), QStringLiteral("6"), QStringLiteral("2"));
    start();
    // A batch of 20000-play runs is refused by the memory check, without opening a file dialog.
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY2(dialogs->errors.front().startsWith(QStringLiteral("Play数 20000 のシミュレーションには")),
             qPrintable(dialogs->errors.front()));
    QVERIFY(dialogs->requests.empty());
    QCOMPARE(display().summary, shown.summary);

    // A repeat single run of the same size is not refused, so the error count stays at one.
    runOnce(QStringLiteral("20000"), QStringLiteral("6"));
    QCOMPARE(dialogs->errors.size(), 1);
    QCOMPARE(display().gameRows, static_cast<int>(window->playHistory().size()));
}

void MainWindowTest::batchFilesEqualTheCommandLines()
{
    // The window's machine was seeded with 12345 right after it was made, as the command line
    // seeds its own with --seed.
    setInputs(QStringLiteral("700"), QStringLiteral("?"), QStringLiteral("3"));
    dialogs->choose(path(QStringLiteral("window.sim")));
    start();
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルに保存完了"));

    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> arguments = {"run",
                                                "--games",
                                                "700",
                                                "--setting",
                                                "?",
                                                "--runs",
                                                "3",
                                                "--seed",
                                                "12345",
                                                "--out",
                                                path(QStringLiteral("cli.sim")).toStdString()};
    // The command line finishes with status 0 and writes its own three files.
    QCOMPARE(runCli(arguments, out, err), 0);

    // Both lists are sorted by name, so the i-th window file pairs with the i-th command-line
    // file.
    const QStringList windowFiles = QDir(dir->path()).entryList({QStringLiteral("window*")}, QDir::Files, QDir::Name);
    const QStringList cliFiles = QDir(dir->path()).entryList({QStringLiteral("cli*")}, QDir::Files, QDir::Name);
    QCOMPARE(windowFiles.size(), 3);
    QCOMPARE(cliFiles.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // mid(6) drops "window" and mid(3) drops "cli". The rest of each name must match.
        QCOMPARE(windowFiles.at(i).mid(6), cliFiles.at(i).mid(3)); // same setting, games and number
        // The files must match byte for byte.
        QCOMPARE(fileBytes(path(windowFiles.at(i))), fileBytes(path(cliFiles.at(i))));
    }
}

void MainWindowTest::batchFileNamesTagTheFileNameOnly_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("written");

    // The tag "4_50_n" (setting, plays, run number) goes before the first dot of the file name.
    QTest::newRow("name with extension") << "run.sim" << QStringList{"run4_50_1.sim", "run4_50_2.sim"};
    // A dot in a folder name is not used; only the file name is tagged.
    QTest::newRow("dot in a folder name")
        << "my.runs/run.sim" << QStringList{"my.runs/run4_50_1.sim", "my.runs/run4_50_2.sim"};
    // With two dots the tag goes before the first one, so run.old.sim becomes run4_50_1.old.sim.
    QTest::newRow("two dots") << "run.old.sim" << QStringList{"run4_50_1.old.sim", "run4_50_2.old.sim"};
    // A name with no dot gets the tag in front of it: run becomes 4_50_1run.
    QTest::newRow("no dot") << "run" << QStringList{"4_50_1run", "4_50_2run"};
    QTest::newRow("Japanese names") << "結果.d/ラン.sim"
                                    << QStringList{"結果.d/ラン4_50_1.sim", "結果.d/ラン4_50_2.sim"};
}

void MainWindowTest::batchFileNamesTagTheFileNameOnly()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, written);
    // Both folders are made for every row, so the folder rows can write into them.
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("my.runs")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("結果.d")));
    setInputs(QStringLiteral("50"), QStringLiteral("4"), QStringLiteral("2"));
    dialogs->choose(path(chosen));

    start();

    QCOMPARE(message(), QStringLiteral("シミュレーションファイルに保存完了"));
    for (const QString& name : written)
        QVERIFY2(QFile::exists(path(name)), qPrintable(name));
}

void MainWindowTest::cancelledBatchRunsNothing()
{
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    const std::vector<PlayRecord> before = recordsOf(window->playHistory());
    setInputs(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("2"));
    // The next file dialog returns a cancel.
    dialogs->cancel();

    start();

    // A cancelled batch runs no games, shows no error, leaves the panel empty and writes no file.
    QCOMPARE(message(), QString());
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(recordsOf(window->playHistory()) == before);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
}

void MainWindowTest::batchWriteFailureKeepsEarlierFiles()
{
    // The second run's name is taken by a folder, which no file can replace.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("run2_100_2.sim")));
    setInputs(QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("3"));
    dialogs->choose(path(QStringLiteral("run.sim")));

    start();

    QCOMPARE(message(), QStringLiteral("エラーにより強制終了しました。"));
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    // The bar stops at 33, the position after the first run.
    QCOMPARE(part<QProgressBar>("ProgressBar1")->value(), 33);
    const SimFileContents first = readSimFile(path(QStringLiteral("run2_100_1.sim")).toStdString());
    QCOMPARE(first.history.back().gameHistory, 100);
    // The third run is never written once the second fails.
    QVERIFY(!QFile::exists(path(QStringLiteral("run2_100_3.sim"))));
    // The history holds the second run, the one that could not be written.
    QCOMPARE(window->playHistory().back().gameHistory, 100);
    QVERIFY(recordsOf(window->playHistory()) != recordsOf(first.history));
}

void MainWindowTest::saveThenOpenRoundTripsByteForByte()
{
    // A hidden-setting run, so the saved header must carry the setting that was drawn.
    runOnce(QStringLiteral("500"), QStringLiteral("?"));
    const int drawn = window->slot().GetSetting();
    const std::vector<PlayRecord> played = recordsOf(window->playHistory());

    dialogs->choose(path(QStringLiteral("a.sim")));
    action("FileSaveMenu")->trigger();
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルに保存完了"));
    // The header is three 4-byte values: 3, the drawn setting, then 500. The records follow at 28
    // bytes each.
    QByteArray expected = le32(3) + le32(drawn) + le32(500);
    for (const PlayRecord& record : played)
        expected += recordBytes(record);
    QCOMPARE(fileBytes(path(QStringLiteral("a.sim"))), expected);

    // Another run, then the file brings the first one back.
    runOnce(QStringLiteral("300"), QStringLiteral("3"));
    dialogs->choose(path(QStringLiteral("a.sim")));
    action("FileOpenMenu")->trigger();
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルの読み込み完了"));
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    // Opening brings back the first run's records, its setting and its play count.
    QVERIFY(recordsOf(window->playHistory()) == played);
    QCOMPARE(part<QComboBox>("FlevelComboBox")->currentText(), QString::number(drawn));
    QCOMPARE(part<QLineEdit>("PlayNumEdit")->text(), QStringLiteral("500"));
    QCOMPARE(part<VirtualListView>("ResultListView")->model()->rowCount(), static_cast<int>(played.size()));

    // Saved again without a run in between: the same bytes, twice.
    runOnce(QStringLiteral("500"), QString::number(drawn));
    dialogs->choose(path(QStringLiteral("a.sim")));
    action("FileOpenMenu")->trigger();
    for (const QString& name : {QStringLiteral("b.sim"), QStringLiteral("c.sim")}) {
        dialogs->choose(path(name));
        action("FileSaveMenu")->trigger();
        QCOMPARE(fileBytes(path(name)), expected);
    }
}

void MainWindowTest::openShowsTheFileButLeavesTheMachine()
{
    runOnce(QStringLiteral("300"), QStringLiteral("5"));
    dialogs->choose(path(QStringLiteral("x.sim")));
    action("FileSaveMenu")->trigger();
    const QByteArray saved = fileBytes(path(QStringLiteral("x.sim")));

    // A fresh window: setting 1, no games played.
    window = std::make_unique<TMainForm>(dialogs);
    window->show();
    dialogs->choose(path(QStringLiteral("x.sim")));
    action("FileOpenMenu")->trigger();

    QCOMPARE(part<QComboBox>("FlevelComboBox")->currentText(), QStringLiteral("5"));
    QCOMPARE(part<QLineEdit>("PlayNumEdit")->text(), QStringLiteral("300"));
    // An opened file can be saved.
    QVERIFY(action("FileSaveMenu")->isEnabled());
    QTest::mouseClick(part<QPushButton>("FlevelButton"), Qt::LeftButton);
    // The machine's setting stays at 1, whatever the opened file showed.
    QCOMPARE(part<QComboBox>("FlevelComboBox")->currentText(), QStringLiteral("1"));

    // Save takes its header from the machine, which the Open left alone.
    dialogs->choose(path(QStringLiteral("y.sim")));
    action("FileSaveMenu")->trigger();
    // The header comes from the machine (3, 1, 0). Everything after the first 12 bytes is the
    // record data from x.sim.
    QCOMPARE(fileBytes(path(QStringLiteral("y.sim"))), le32(3) + le32(1) + le32(0) + saved.mid(12));
}

void MainWindowTest::refusedFileKeepsThePreviousRun_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("error");

    // A valid header: 3, setting 1, 10 plays.
    const QByteArray header = le32(3) + le32(1) + le32(10);
    const PlayRecord normalGame{1, -3, 1, 0, 7, 0, 0};
    const PlayRecord bonusGame{0, 10, 0, 4, 6, 1, 1};
    // A whole header with no game after it is a Dizaruvad file with nothing to show.
    const QString noGames = QStringLiteral("このファイルには、ゲームの記録がありません。");
    QTest::newRow("text file") << QByteArray("hello, world\n") << kNotDizaruvadFile;
    // A first value of 2 instead of 3 is refused.
    QTest::newRow("format number 2") << le32(2) + le32(1) + le32(10) + recordBytes(normalGame) << kNotDizaruvadFile;
    QTest::newRow("shorter than 4 bytes") << QByteArray("\x03\x00", 2) << kNotDizaruvadFile;
    // Eight bytes, short of the 12-byte header.
    QTest::newRow("header cut short") << le32(3) + le32(1) << kNotDizaruvadFile;
    // A full header with no records gives the "no games" error, not the "not a file of this kind"
    // error.
    QTest::newRow("header only") << header << noGames;
    // 20 of a record's 28 bytes still counts as no records at all.
    QTest::newRow("no complete record") << header + recordBytes(normalGame).left(20) << noGames;
    QTest::newRow("last game count below 1") << header + recordBytes(bonusGame) << kNotDizaruvadFile;
    QTest::newRow("empty file") << QByteArray() << kNotDizaruvadFile;
}

void MainWindowTest::refusedFileKeepsThePreviousRun()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, error);
    // bad.sim is written before the run, so opening it is the only step that could change the
    // display.
    writeBytes(path(QStringLiteral("bad.sim")), contents);
    runOnce(QStringLiteral("200"), QStringLiteral("3"));
    const std::vector<PlayRecord> before = recordsOf(window->playHistory());
    const ShownRun shownBefore = display();

    dialogs->choose(path(QStringLiteral("bad.sim")));
    action("FileOpenMenu")->trigger();

    QCOMPARE(dialogs->errors, QStringList{error});
    // Both a refused file and an unreadable one leave this message in the panel.
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルの読み込み中断"));
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    QVERIFY(recordsOf(window->playHistory()) == before);
    QVERIFY(display() == shownBefore);
}

void MainWindowTest::unreadableFileIsReportedAndKeepsThePreviousRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing.sim"
                                  << "ファイルがありません。";
    QTest::newRow("a folder") << "folder.sim"
                              << "ファイルではなくフォルダです。";
}

void MainWindowTest::unreadableFileIsReportedAndKeepsThePreviousRun()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // folder.sim is made on every row, so the "missing" row opens a name that does not exist.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder.sim")));
    runOnce(QStringLiteral("200"), QStringLiteral("3"));
    const std::vector<PlayRecord> before = recordsOf(window->playHistory());
    const ShownRun shownBefore = display();

    dialogs->choose(path(name));
    action("FileOpenMenu")->trigger();

    // All in Japanese: what failed, the file, why.
    QCOMPARE(dialogs->errors, QStringList{QStringLiteral("シミュレーションファイルを読み込めませんでした。\nファイル: ")
                                          + path(name) + QStringLiteral("\n理由: ") + reason});
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルの読み込み中断"));
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    QVERIFY(recordsOf(window->playHistory()) == before);
    QVERIFY(display() == shownBefore);
}

void MainWindowTest::cancelledDialogsDoNothing()
{
    runOnce(QStringLiteral("200"), QStringLiteral("2"));
    dialogs->choose(path(QStringLiteral("kept.sim")));
    action("FileSaveMenu")->trigger();
    const QByteArray kept = fileBytes(path(QStringLiteral("kept.sim")));
    // The first save offers the initial name and the filter for .sim files.
    QCOMPARE(dialogs->requests.back().fileName, FileDialog::kInitialFileName);
    QCOMPARE(dialogs->requests.back().filter, QStringLiteral("Dizaruvadファイル (*.sim)"));

    runOnce(QStringLiteral("300"), QStringLiteral("2"));
    const std::vector<PlayRecord> before = recordsOf(window->playHistory());
    const ShownRun shownBefore = display();

    dialogs->cancel();
    action("FileSaveMenu")->trigger();
    // The dialog offered the name chosen last; the cancel kept that file as it was.
    QCOMPARE(dialogs->requests.back().fileName, path(QStringLiteral("kept.sim")));
    QCOMPARE(fileBytes(path(QStringLiteral("kept.sim"))), kept);

    dialogs->cancel();
    action("FileOpenMenu")->trigger();
    QCOMPARE(dialogs->requests.back().kind, FileDialogKind::Open);
    // The open dialog still offers the initial name, not the path used for saving.
    QCOMPARE(dialogs->requests.back().fileName, FileDialog::kInitialFileName);

    // The panel still shows the completion of the last run.
    QCOMPARE(message(), QStringLiteral("シミュレーション完了"));
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(recordsOf(window->playHistory()) == before);
    QVERIFY(display() == shownBefore);
}

void MainWindowTest::failedSaveIsReportedAndKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("limitFileSize");

    // The reason expected on the third line of the error.
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing folder") << "missing/x.sim" << false << "保存先のフォルダがありません。";
    QTest::newRow("a folder in the way") << "folder.sim" << false << "ファイルではなくフォルダです。";
    // kept.sim is the target, with a 4096-byte file size limit. A 2000-play run needs well over
    // 2000 × 28 bytes.
    QTest::newRow("file size limit reached") << "kept.sim" << true << "ファイルが大きすぎます。";
    QTest::newRow("disk full") << "/dev/full" << false << "ディスクの空き容量が足りません。";
}

void MainWindowTest::failedSaveIsReportedAndKeepsTheOldFile()
{
    QFETCH(QString, target);
    QFETCH(bool, limitFileSize);
    QFETCH(QString, reason);
    // The old file has 40 bytes: a 12-byte header and one 28-byte record.
    const QByteArray old = le32(3) + le32(1) + le32(1) + recordBytes({1, -3, 1, 0, 7, 0, 0});
    writeBytes(path(QStringLiteral("kept.sim")), old);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder.sim")));
    runOnce(QStringLiteral("2000"), QStringLiteral("1"));

    dialogs->choose(path(target));
    {
        // A file larger than the limit stops growing, as on a full disk.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // RLIM_INFINITY leaves file size unlimited for the other rows.
        const ResourceLimit limit(RLIMIT_FSIZE, limitFileSize ? rlim_t{4096} : RLIM_INFINITY);
        action("FileSaveMenu")->trigger();
        std::signal(SIGXFSZ, previousHandler);
    }

    QCOMPARE(dialogs->errors, QStringList{QStringLiteral("シミュレーションファイルに保存できませんでした。\nファイル: ")
                                          + path(target) + QStringLiteral("\n理由: ") + reason});
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルの保存に失敗しました"));
    // kept.sim keeps its old bytes, even in the row where it was the file being saved.
    QCOMPARE(fileBytes(path(QStringLiteral("kept.sim"))), old);
    // No partial or extra file is left in the folder.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.sim")});
}

void MainWindowTest::commandsWaitWhileARunWorks_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("開始(&G)") << "FileStartMenu";
    QTest::newRow("開く(&O)") << "FileOpenMenu";
    QTest::newRow("保存(&S)") << "FileSaveMenu";
    // This tag calls the button's slot directly instead of triggering an action.
    QTest::newRow("start button") << "StartButtonClic";
}

void MainWindowTest::commandsWaitWhileARunWorks()
{
    QFETCH(QString, command);
    runOnce(QStringLiteral("100"), QStringLiteral("1"));

    // Chosen while the next run passes over pending events, before its games.
    bool chosenWhileWorking = false;
    // The queued lambda runs when the second run processes pending events. It records whether
    // Start was disabled at that moment, then tries the command.
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            chosenWhileWorking = !part<QPushButton>("StartButton")->isEnabled();
            if (command == QStringLiteral("StartButtonClic"))
                window->StartButtonClic();
            else
                action(qPrintable(command))->trigger();
        },
        Qt::QueuedConnection);
    runOnce(QStringLiteral("300"), QStringLiteral("1"));

    // The command came while the run was working.
    QVERIFY(chosenWhileWorking);
    // It opened no dialog.
    QVERIFY(dialogs->requests.empty());
    const std::vector<PlayRecord> records = recordsOf(window->playHistory());
    int normalGames = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        normalGames += records[i].isBonusGame() ? 0 : 1;
        if (i > 0)
            QVERIFY(records[i].gameHistory >= records[i - 1].gameHistory);
    }
    // The history holds exactly the 300 normal games that were asked for.
    QCOMPARE(normalGames, 300);
    QCOMPARE(part<VirtualListView>("ResultListView")->model()->rowCount(), static_cast<int>(records.size()));
}

void MainWindowTest::closingEndsALongRun_data()
{
    QTest::addColumn<QString>("runs");
    QTest::newRow("single run") << "1";
    QTest::newRow("batch") << "3";
}

void MainWindowTest::closingEndsALongRun()
{
    QFETCH(QString, runs);
    // Long enough to be playing when the window closes, in any build: the window is closed as soon
    // as its bar shows games played, which it can only do while it answers during the run.
    constexpr std::int32_t kPlays = 10000000;
    setInputs(QString::number(kPlays), QStringLiteral("1"), runs);
    // A batch needs a file name before it starts.
    if (runs != QStringLiteral("1"))
        dialogs->choose(path(QStringLiteral("run.sim")));
    auto* bar = part<QProgressBar>("ProgressBar1");
    int ticksWhileRunning = 0;
    bool closed = false;
    QString messageWhileRunning;
    bool startEnabledWhileRunning = true;
    QTimer watch;
    // Every 1 ms the timer records the panel and Start's state, and closes the window once the bar
    // has moved past 0.
    connect(&watch, &QTimer::timeout, window.get(), [&] {
        ++ticksWhileRunning;
        messageWhileRunning = message();
        startEnabledWhileRunning = part<QPushButton>("StartButton")->isEnabled();
        if (!closed && bar->value() > 0) {
            closed = true;
            window->close();
        }
    });
    watch.start(1);
    start();
    watch.stop();

    QVERIFY(closed);
    // Several ticks show that the window answered events during the run.
    QVERIFY(ticksWhileRunning > 1);
    QCOMPARE(messageWhileRunning, QStringLiteral("シミュレーション実行中・・・"));
    QVERIFY(!startEnabledWhileRunning);
    QVERIFY(!window->isVisible());
    // Stopped early, and nothing kept: no history, no file, no temporary file, no error.
    QVERIFY(window->slot().totalGames < kPlays);
    // Nothing is kept after the close: no history, no error, and no file, hidden files included.
    QCOMPARE(window->playHistory().size(), std::size_t{0});
    QVERIFY(dialogs->errors.isEmpty());
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// A desktop that records what the Help menu hands it.
class RecordingDesktop : public DesktopShell
{
public:
    // Records the URL as text instead of opening it.
    void openUrl(const QUrl& url) override { targets << url.toString(); }
    void startProgram(const QString& program, const QStringList& arguments) override
    {
        // Records the program and its arguments joined by blanks.
        targets << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    }
    QStringList targets;
};

void MainWindowTest::chartsFollowEveryDisplay()
{
    auto* slump = part<SlumpChartView>("SlumpChart");
    QCOMPARE(slump->axisX()->min(), 0.0);
    // Before any run, the x-axis spans 0 to 24.
    QCOMPARE(slump->axisX()->max(), 24.0);

    runOnce(QStringLiteral("3000"), QStringLiteral("6"));
    // After a run, the x-axis spans 1 to the play count.
    QCOMPARE(slump->axisX()->min(), 1.0);
    QCOMPARE(slump->axisX()->max(), 3000.0);
    QVERIFY(!slump->shownLine().empty());

    const QAbstractItemModel* bonuses = part<VirtualListView>("BListView")->model();
    // One bar per bonus row. Its height matches column 1, and it is marked big when the symbol is
    // BIG.
    const auto bars = part<BonusChartView>("SlumpChart2")->bars();
    QCOMPARE(static_cast<int>(bars.size()), bonuses->rowCount());
    for (int i = 0; i < bonuses->rowCount(); ++i) {
        QCOMPARE(QString::number(bars[static_cast<std::size_t>(i)].height), bonuses->index(i, 1).data().toString());
        QCOMPARE(bars[static_cast<std::size_t>(i)].isBig,
                 bonuses->index(i, 2).data().toString() == QStringLiteral("BIG"));
    }

    const QPieSeries* pie = part<KoyakuChartView>("KoyakuChart")->koyakuSeries();
    const QTreeWidget* smallWins = part<QTreeWidget>("KoyakuListView");
    // Five pie slices, whose values equal the small-win counts.
    QCOMPARE(pie->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(QString::number(pie->slices().at(i)->value()), smallWins->topLevelItem(i)->text(1));

    // A zoom is undone by the next display, which also shows the new run's range.
    slump->zoomTo(QRectF(slump->chart()->plotArea().center(), QSizeF(20, 20)));
    QVERIFY(slump->axisX()->max() < 3000.0);
    // The next run undoes the zoom and shows its own range of 1 to 500.
    runOnce(QStringLiteral("500"), QStringLiteral("1"));
    QCOMPARE(slump->axisX()->min(), 1.0);
    QCOMPARE(slump->axisX()->max(), 500.0);
}

void MainWindowTest::checkBoxesSwitchTheMarkers()
{
    runOnce(QStringLiteral("3000"), QStringLiteral("6"));
    auto* slump = part<SlumpChartView>("SlumpChart");
    // Pairs each check box with the marker code it switches.
    const struct
    {
        const char* box;
        NormalResultCode code;
    } boxes[] = {{"BIGCheckBox", NormalBig},      {"REGCheckBox", NormalReg},   {"Che2CheckBox", NormalCherry2},
                 {"Che4CheckBox", NormalCherry4}, {"YamaCheckBox", NormalYama}, {"SansyakuCheckBox", NormalSansyaku}};
    for (const auto& box : boxes) {
        QVERIFY(!slump->isMarkerVisible(box.code));
        // Each click turns on only that box's markers.
        part<QCheckBox>(box.box)->click();
        QVERIFY2(slump->isMarkerVisible(box.code), box.box);
    }
    // Markers switched on stay on for the next display.
    runOnce(QStringLiteral("1000"), QStringLiteral("2"));
    for (const auto& box : boxes) {
        QVERIFY(slump->isMarkerVisible(box.code));
        part<QCheckBox>(box.box)->click();
        QVERIFY2(!slump->isMarkerVisible(box.code), box.box);
    }
}

void MainWindowTest::fileWithAnyNumbersShowsEveryMarkerAndZooms()
{
    // Games 100, 150, 160, -2000000000, 200, each once with every marker's result, and balances
    // and bar heights at the ends of the 32-bit range, as a file may hold them.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::vector<std::int32_t> extremes = {kMax, kMin, 0, -1, 1, kMax - 1};
    std::vector<PlayRecord> records;
    for (const std::int32_t game : {100, 150, 160, -2000000000, 200}) {
        for (std::size_t i = 0; i < SlumpChartView::kMarkerOrder.size(); ++i) {
            // Gap and medal cycle through the extremes. The first record takes kMax, the next
            // kMin, and so on.
            const std::int32_t value = extremes[(records.size() + i) % extremes.size()];
            records.push_back({value, value, game, 0, SlumpChartView::kMarkerOrder[i], 0, 0});
        }
    }
    // A bonus-game record is inserted at index 5, among game 100's records.
    records.insert(records.begin() + 5, PlayRecord{0, kMin, 100, 4, 6, 1, 1}); // a bonus game after a BIG
    // Header: format 3, setting 6, 200 plays.
    QByteArray contents = le32(3) + le32(6) + le32(200);
    for (const PlayRecord& record : records)
        contents += recordBytes(record);
    writeBytes(path(QStringLiteral("crafted.sim")), contents);
    dialogs->choose(path(QStringLiteral("crafted.sim")));
    action("FileOpenMenu")->trigger();
    QCOMPARE(message(), QStringLiteral("シミュレーションファイルの読み込み完了"));

    auto* slump = part<SlumpChartView>("SlumpChart");
    auto* bonus = part<BonusChartView>("SlumpChart2");
    for (const char* box :
         {"BIGCheckBox", "REGCheckBox", "Che2CheckBox", "Che4CheckBox", "YamaCheckBox", "SansyakuCheckBox"}) {
        part<QCheckBox>(box)->click();
        // Grabbing forces a paint, so every marker is drawn with the extreme values.
        QVERIFY(!window->grab().isNull());
    }
    for (NormalResultCode code : SlumpChartView::kMarkerOrder)
        QVERIFY(slump->isMarkerVisible(code));
    // The x-axis spans 1 to 200 even with the negative game number in the file.
    QCOMPARE(slump->axisX()->min(), 1.0);
    QCOMPARE(slump->axisX()->max(), 200.0);

    // Zoomed and scrolled with the mouse, then back to the full view, in both charts.
    for (ZoomChartView* chart : {static_cast<ZoomChartView*>(slump), static_cast<ZoomChartView*>(bonus)}) {
        // The plot area in the view's coordinates, so the mouse events land inside it.
        const QRectF plot = chart->mapFromScene(chart->chart()->mapToScene(chart->chart()->plotArea())).boundingRect();
        // Turns fractions of the plot into points. (0.5, 0.5) is the plot's center.
        const auto at = [&plot](double x, double y) {
            return QPointF(plot.left() + x * plot.width(), plot.top() + y * plot.height()).toPoint();
        };
        // Three left-button drags, each from one corner point to the other.
        for (const auto& [from, to] : {std::pair{0.05, 0.95}, std::pair{0.3, 0.35}, std::pair{0.1, 0.9}}) {
            QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, at(from, from));
            QTest::mouseMove(chart->viewport(), at(to, to));
            QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, at(to, to));
            QVERIFY(!window->grab().isNull());
        }
        // A right-button drag, which scrolls.
        QTest::mousePress(chart->viewport(), Qt::RightButton, {}, at(0.5, 0.5));
        QTest::mouseMove(chart->viewport(), at(0.9, 0.1));
        QTest::mouseRelease(chart->viewport(), Qt::RightButton, {}, at(0.95, 0.05));
        QVERIFY(!window->grab().isNull());
        // A double-click returns to the full view, which the axis checks below require.
        QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, at(0.5, 0.5));
        QVERIFY(!window->grab().isNull());
    }
    QCOMPARE(slump->axisX()->min(), 1.0);
    QCOMPARE(slump->axisX()->max(), 200.0);
    // The bonus chart holds 10 bars for this file.
    QCOMPARE(bonus->bars().size(), std::size_t{10});
}

void MainWindowTest::helpMenuReachesTheDesktop()
{
    RecordingDesktop desktop;
    // The recording desktop stands in for the real one for this scope.
    const ScopedDesktopShell scoped(desktop);
    for (const char* name : {"HelpManMenu", "JWord1", "N3", "N4"})
        action(name)->trigger();
    // One target per menu item, in the order they were triggered.
    QCOMPARE(desktop.targets.size(), 4);
    QVERIFY(desktop.targets.at(0).endsWith(QStringLiteral("/kelvra.hlp")));
    QVERIFY(desktop.targets.at(1).endsWith(QStringLiteral("/jwv_for_QZ271864.exe QZ271864 1")));
    QVERIFY(desktop.targets.at(2).endsWith(QStringLiteral("/nolvo/")));
    QVERIFY(desktop.targets.at(3).endsWith(QStringLiteral("/nolvo/ad.html")));
}

void MainWindowTest::aboutBoxOpensFromTheHelpMenu()
{
    for (int i = 0; i < 2; ++i) {
        QString caption;
        // A zero-delay timer runs inside the modal loop that trigger starts. It reads the dialog's
        // title and closes it, so trigger can return.
        QTimer::singleShot(0, [&caption] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            caption = box->windowTitle();
            box->close();
        });
        // The box opens twice, so it must open again after being closed.
        action("HelpAboutMenu")->trigger();
        QCOMPARE(caption, QStringLiteral("バージョン情報"));
    }
}

void MainWindowTest::clockShowsTheDateAndTime()
{
    const QDateTime before = QDateTime::currentDateTime();
    // Calls the timer's handler directly instead of waiting for a tick.
    window->Timer1Timer();
    const QDateTime after = QDateTime::currentDateTime();
    const QString shown = part<QLabel>("ClockPanel")->text();
    // Either time matches, in case a second passed during the call.
    QVERIFY2(shown == dateTimeText(before) || shown == dateTimeText(after), qPrintable(shown));
}

void MainWindowTest::exitClosesTheWindow()
{
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    action("FileExitMenu")->trigger();
    // Exit hides the window without any error.
    QVERIFY(!window->isVisible());
    QVERIFY(dialogs->errors.isEmpty());
}

WINDOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
