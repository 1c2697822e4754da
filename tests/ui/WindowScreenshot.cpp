// Takes a picture of the main window after a run of a given Play数, for the README:
//   window_screenshot <output.png> [Play数] [設定] [page of the tabs, 0 to 2]
// Every marker of the slump graph is switched on.
// Run it on a display (Xvfb) to see the window as the window manager frames it, or on the
// offscreen platform for the client area alone.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "model/Random.h"
#include "ui/PlatformText.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Dizaruvad"));
    if (argc < 2)
        return 2;
    installFontSubstitutions();
    TMainForm window;
    window.show();
    SeedRandom(20240101u);
    window.findChild<QLineEdit*>(QStringLiteral("PlayNumEdit"))->setText(argc > 2 ? argv[2] : "10000");
    window.findChild<QComboBox*>(QStringLiteral("FlevelComboBox"))->setEditText(argc > 3 ? argv[3] : "6");
    window.findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
    for (QCheckBox* box : window.findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->findChildren<QCheckBox*>())
        box->setChecked(true);
    if (argc > 4)
        window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))
            ->setCurrentIndex(QString::fromLocal8Bit(argv[4]).toInt());
    QApplication::processEvents();
    window.Timer1Timer();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
