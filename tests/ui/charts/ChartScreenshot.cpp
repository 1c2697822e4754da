// Draws the three charts of a seeded run of 10^5 games, every marker series shown, laid out as in
// the main window, into the picture named on the command line (default charts.png). Two more
// arguments zoom the slump graph to that range of games; "nomarkers" after them hides the markers.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "model/Random.h"
#include "record/SimulationRun.h"
#include "report/RunReport.h"
#include "ui/charts/BonusChartView.h"
#include "ui/charts/KoyakuChartView.h"
#include "ui/charts/SlumpChartView.h"

namespace {

const QString kHint =
    QStringLiteral("・マウスで範囲指定して拡大できます。右クリックでドラッグしてスクロールできます。");

void addHint(QWidget* chart, int x, int y)
{
    auto* hint = new QLabel(kHint, chart);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(11);
    hint->setFont(font);
    hint->setGeometry(x, y, 383, 11);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐ明朝"), {QStringLiteral("IPAPMincho")});
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), {QStringLiteral("IPAGothic")});
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("charts.png");

    Slot slot;
    SeedRandom(20240611);
    PlayHistory history;
    runSimulation(slot, history, 100000, SettingChoice::chosen(6));
    const RunReport report(std::move(history));

    QWidget window;
    window.resize(605, 4 + 149 + 213 - 1 + 4 + 173 + 4);
    auto* bonus = new BonusChartView(&window);
    bonus->setGeometry(4, 4, 597, 149);
    addHint(bonus, 124, 8);
    auto* slump = new SlumpChartView(&window);
    slump->setGeometry(4, 152, 597, 213);
    addHint(slump, 124, 12);
    auto* pie = new KoyakuChartView(&window);
    pie->setGeometry(4, 369, 260, 173);

    window.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    bonus->showRun(report);
    slump->showRun(report);
    pie->showRun(report);
    const bool markers = !(argc > 4 && QString::fromLocal8Bit(argv[4]) == QStringLiteral("nomarkers"));
    for (NormalResultCode code : SlumpChartView::kMarkerOrder)
        slump->setMarkerVisible(code, markers);
    if (argc > 3) {
        const double from = QString::fromLocal8Bit(argv[2]).toDouble();
        const double to = QString::fromLocal8Bit(argv[3]).toDouble();
        slump->setXRange(from, to);
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    return window.grab().save(path) ? 0 : 1;
}
