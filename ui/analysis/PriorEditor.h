// The prior of the setting estimates: one weight per setting 1 to 6 (all 1, uniform, until the
// player changes them), typed in a row of boxes labelled 設定1 … 設定6. A bad weight (not a
// number, negative, or every weight zero) is refused through the error box and the last good
// weights come back. The weights are kept between starts in the program's settings; every window
// that shows estimates can hold one of these and read prior().
#pragma once

#include <array>

#include <QWidget>

#include "analysis/SettingEstimate.h"

class QLineEdit;
class QPushButton;
class UserDialogs;

class PriorEditor : public QWidget
{
    Q_OBJECT

public:
    // Starts with the weights saved last (uniform when none are, or they do not make a prior).
    explicit PriorEditor(UserDialogs& dialogs, QWidget* parent = nullptr);

    const SettingPrior& prior() const { return prior_; }
    // Shows, saves and announces weights already known to make a prior.
    void setPrior(const SettingPrior& prior);

    QLineEdit* weightEdit(int setting) const { return edits_[static_cast<std::size_t>(setting - 1)]; }
    QPushButton* uniformButton() const { return uniform_; }

    // The weights kept in the settings ("analysis/prior", "p1,…,p6" as --prior takes them); uniform
    // when none are kept or they do not make a prior.
    static SettingPrior savedPrior();
    static void savePrior(const SettingPrior& prior);
    // "1,1,1,1,0.5,0.25": the weights as dizaruvad-cli's --prior takes them.
    static QString priorText(const SettingPrior& prior);

signals:
    void priorChanged(const SettingPrior& prior);

private:
    // Takes the six boxes' weights, or refuses them and shows the last good ones again.
    void takeEdits();
    void showPrior();

    UserDialogs& dialogs_;
    std::array<QLineEdit*, 6> edits_{};
    QPushButton* uniform_;
    SettingPrior prior_;
};
