// The main window: run control, single runs and batches, the display of a run, and the Open and
// Save commands for simulation files. Its components come from Unit1.ui.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>

#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "report/RunReport.h"
#include "ui/FileDialog.h"
#include "ui/UserDialogs.h"

class AnalysisMenu;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QTimer;
class RowTextModel;
class TAboutBox;
struct RunControl;
struct SettingChoice;

namespace Ui {
class TMainForm;
}

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    // Memory the program can still take, in bytes; nothing when unknown.
    using MemorySource = std::function<std::optional<std::uint64_t>()>;

    // dialogs answers the error box and the file dialogs; the real Qt dialogs when null. Its file
    // dialogs start in the folder used last (FolderRememberingDialogs).
    explicit TMainForm(std::shared_ptr<UserDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Replaces the system's memory figure that a run is checked against before it starts.
    void setAvailableMemorySource(MemorySource source);

    // The machine and the record of its latest run (or of the file opened last), read-only.
    const Slot& slot() const { return slot_; }
    const PlayHistory& playHistory() const { return *history_; }

    // The texts of row `row` of the per-game list, column by column: "PLAY数", "PLAY数2",
    // "絵柄", "メダル数". The list's model asks for them while it paints.
    QString ResultListViewData(int row, int column) const;
    // The texts of bonus row `row`: "PLAY数", "PLAY数2", "絵柄", "獲得メダル".
    QString bonusRowText(int row, int column) const;

    // Opens the .sim file at path as ファイル → 開く opens the file its dialog chose: the same
    // checks, error texts and messages. The command line, a drop and the recent files come this
    // way. Refused, as 開く is, while a command works (a run plays): false then.
    bool openFile(const QString& path);

public slots:
    void FileStartMenuClick();
    void StartButtonClic();
    void FlevelButtonClick();
    void Timer1Timer();
    void FileOpenMenuClick();
    void FileSaveMenuClick();
    void FileExitMenuClick();

    void BIGCheckBoxClick();
    void REGCheckBoxClick();
    void Che2CheckBoxClick();
    void Che4CheckBoxClick();
    void YamaCheckBoxClick();
    void SansyakuCheckBoxClick();

    void HelpAboutMenuClick();
    void HelpManMenuClick();
    void JWord1Click();
    void N3Click();
    void N4Click();

protected:
    // A run that plays when the window closes is stopped: it ends within a few milliseconds and is
    // neither shown nor written.
    void closeEvent(QCloseEvent* event) override;
    // A file dropped on the window is opened; a drag that brings no local file, or comes while a
    // command works, is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setUpComponents();
    void bindHandlers();
    void placeWindow();

    // Plays one run on a worker thread, the window answering meanwhile; false when the window
    // closed and stopped it. The progress bar counts the games of runsInAll runs, runsBefore of
    // them played.
    bool RunSimulation(std::int32_t runsBefore = 0, std::int32_t runsInAll = 1);
    void RunBatchSimulation();
    // Reads the file at path and shows its run, or says why it cannot.
    void readFileAndShow(const QString& path);
    // Lists the recent files in ファイル → 最近使ったファイル, as the settings keep them now.
    void listRecentFiles();
    void ShowResults();
    void clearResults();

    std::int32_t playCountFromEdit() const;
    SettingChoice settingChoiceFromBox() const;
    void refuseRunBeyondMemory(std::int32_t plays, bool displayed) const;
    bool historyShown() const;
    void forgetRun();

    void setMessage(const QString& text);
    QString message() const;
    void showError(const QString& text);

    std::unique_ptr<Ui::TMainForm> ui;
    std::shared_ptr<UserDialogs> dialogs_;
    FileDialog OpenDialog;
    FileDialog SaveDialog;
    QTimer* Timer1;
    // Created hidden with the window; shown modally by the Help menu.
    TAboutBox* AboutBox;
    QLabel* messagePanel_;
    QLabel* clockPanel_;
    RowTextModel* resultListModel_;
    RowTextModel* bonusListModel_;
    MemorySource availableMemory_;
    AnalysisMenu* analysisMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;

    Slot slot_;
    // The play history of the latest run or file. The report shares the one on display: a single
    // run plays into it once the display has let go of it, a batch into a history of its own.
    std::shared_ptr<PlayHistory> history_ = std::make_shared<PlayHistory>();
    // What the display shows, read from the history it shares.
    RunReport report_;
    // The report's tally of a single run, made while the run plays; null otherwise.
    std::unique_ptr<RunReportFollower> followingPass_;
    // Whether the display is empty, as clearResults() leaves it: so in a fresh window, and from a
    // clearResults() until the next ShowResults().
    bool resultsCleared_ = true;

    // Set while a command works, so that the commands chosen while a run plays do not start a
    // second one inside it.
    bool busy_ = false;
    // The run playing on the worker thread, for a close to stop; null between runs.
    RunControl* playingRun_ = nullptr;
};
