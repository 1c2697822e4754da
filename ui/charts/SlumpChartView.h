// The slump graph `SlumpChart`: the medal balance after every record as the red `SlumpSeries`,
// and six marker series (`Cherry4`, `Cherry2`, `Yama`, `Sansyaku`, `BIG`, `REG`) that put a dot
// on the line at every normal game with their result, hidden until switched on.
//
// The chart holds only what the plot can show: the line is reduced per pixel column of the
// visible range and each shown marker series to one marker per pixel cell, both recomputed
// whenever the range or the plot's size changes; the full view's result is kept for the next
// time it is shown. The line and each marker series are drawn by graphics items of their own:
// a series would lay out and outline its points anew at every change (and a scatter series make
// one item per point), which would make every zoom slow. The series hold no points; they keep
// the axes, pens and legend entries. The run itself stays in the report.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QPointF>

#include "model/Slot.h"
#include "report/LineDecimation.h"
#include "ui/charts/ZoomChartView.h"

class QGraphicsItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class RunReport;

class SlumpChartView : public ZoomChartView
{
    Q_OBJECT

public:
    // The marker series in chart order, which is also their drawing and legend order.
    static constexpr std::array<NormalResultCode, 6> kMarkerOrder = {NormalCherry4,  NormalCherry2, NormalYama,
                                                                     NormalSansyaku, NormalBig,     NormalReg};
    // Diameter of a marker's circle, in pixels.
    static constexpr double kMarkerSize = 9;

    explicit SlumpChartView(QWidget* parent = nullptr);
    ~SlumpChartView() override;

    // Shows the run of report: the line and the markers, bottom axis 1 ... G, left axis fitted to
    // the balances. The report's game rows are read, not copied: they must stay unchanged until
    // the next showRun() or clearRun().
    void showRun(const RunReport& report);
    // showRun() in two steps, for a caller with more to fill meanwhile: startRun() sets the axes
    // and the markers and, for a long run on a machine with another core, starts reducing the
    // full view's line there; completeRun() reduces what is left of it alongside, waits for the
    // other core and draws the line. Whatever redraws the view in between takes the line first,
    // so the view never shows another run's line.
    void startRun(const RunReport& report);
    void completeRun();
    // Rows from which startRun() shares the line's reduction with another core: below, handing it
    // over costs about what it saves.
    static constexpr std::size_t kLineAsideFrom = std::size_t{1} << 18;
    // Removes every point and lets go of the report; the axes keep their range.
    void clearRun();

    // Shows or hides the marker series of a normal result (Cherry2, Cherry4, Yama, Sansyaku,
    // Big or Reg); the legend lists exactly the shown ones.
    void setMarkerVisible(NormalResultCode code, bool visible);
    bool isMarkerVisible(NormalResultCode code) const;

    // Bottom axis 1 ... G (0 ... 24 before any run), left axis fitted to the run's balances.
    void resetView() override;

    // The line's series: its name and pen; the line itself is drawn by lineItem().
    QLineSeries* slumpSeries() const { return slumpSeries_; }
    // The points of the line drawn for the current ranges, in chart values, ordered by X.
    std::span<const QPointF> shownLine() const { return shownLine_; }
    QGraphicsItem* lineItem() const;
    // The series of a marker result, with its name and colour; nullptr for other results.
    QScatterSeries* markerSeries(NormalResultCode code) const;
    // The markers drawn for the current ranges, in the order drawn; empty while hidden.
    std::span<const ChartPoint> shownMarkers(NormalResultCode code) const;
    // The item that draws them; nullptr for other results.
    QGraphicsItem* markerItem(NormalResultCode code) const;
    QValueAxis* axisX() const { return axisX_; }
    QValueAxis* axisY() const { return axisY_; }
    QString title() const;

signals:
    // The line was drawn anew for new ranges, a new plot size or a new run.
    void lineReplaced();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class LineItem;
    class MarkersItem;

    struct Marker
    {
        NormalResultCode code;
        QScatterSeries* series = nullptr;
        MarkersItem* item = nullptr;
        bool visible = false;
        bool pointsFound = false;
        MarkerSeries points;           // every marker of the run, found when first shown
        std::vector<ChartPoint> shown; // those drawn for the current ranges
        std::vector<ChartPoint> fullView;
        bool fullViewKept = false;
    };

    void refresh() override;
    void showRunRows(const RunReport& report);
    void startLineAside(const PlotWindow& window);
    void takeLineAside();
    void dropLineAside() noexcept;
    void showLine(const PlotWindow& window);
    void refreshMarker(Marker& marker, const PlotWindow& window, bool fullView);
    void forgetFullView();
    void placeLegend();
    PlotWindow plotWindow() const;
    Marker* markerOf(NormalResultCode code);
    const Marker* markerOf(NormalResultCode code) const;

    QLineSeries* slumpSeries_ = nullptr;
    LineItem* lineItem_ = nullptr;
    std::array<Marker, kMarkerOrder.size()> markers_;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QGraphicsSimpleTextItem* title_ = nullptr;

    GameRowSpan rows_; // the shown run's rows, where the markers are found
    SlumpLineIndex line_;
    std::int32_t gameCount_ = 0; // G of the shown run, 0 before any
    MarkerThinner thinner_;
    std::vector<ChartPoint> points_;
    std::vector<QPointF> shownLine_;

    // The full view as resetView() last set it, and what was drawn for it at `fullWindow_`.
    PlotWindow fullRanges_;
    PlotWindow fullWindow_;
    bool fullLineKept_ = false;
    std::vector<QPointF> fullLine_;

    // The full view's line while another thread reduces it, for the window it was started for.
    bool lineAsideWanted_ = false;
    std::shared_ptr<SharedLineReduction> lineAside_;
    PlotWindow lineAsideWindow_;
};
