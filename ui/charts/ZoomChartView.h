// A chart view that the mouse zooms and scrolls: dragging a rectangle with the left button zooms
// into it, dragging with the right button held scrolls, a double click goes back to the full view.
// Works on the two value axes it is given, so the chart's own data may live outside its series.
// Whenever the ranges or the plot's size change, the chart refreshes what it draws: once per user
// action, however many ranges the action changes.
#pragma once

#include <QChartView>
#include <QPoint>
#include <QRectF>

class QGraphicsRectItem;
class QValueAxis;

class ZoomChartView : public QChartView
{
    Q_OBJECT

public:
    explicit ZoomChartView(QChart* chart, QWidget* parent = nullptr);
    ~ZoomChartView() override;

    // The full view of what the chart shows.
    virtual void resetView() = 0;

    // Shows the values inside rect, given in view coordinates, on both axes.
    void zoomTo(const QRectF& rect);
    // Moves the shown ranges as if the plot were dragged by `pixels` (view coordinates).
    void scrollBy(QPointF pixels);
    // Shows [min, max] on an axis. The label spacing changes with the range, before it when
    // growing: the axis never holds a narrow spacing over a wide range, which asks for a tick at
    // every step of it.
    void setXRange(double min, double max);
    void setYRange(double min, double max);
    // Both at once. Each of these refreshes the chart once.
    void setRanges(double xMin, double xMax, double yMin, double yMax);

    // Smallest drag, in pixels along each side, that counts as a zoom rectangle.
    static constexpr int kMinimumZoomDrag = 5;
    // Smallest range a zoom shows on either axis.
    static constexpr double kSmallestSpan = 1e-3;
    // Least distance between axis labels, in pixels.
    static constexpr double kXLabelGap = 70;
    static constexpr double kYLabelGap = 22;

protected:
    // Redraws what the chart shows for the axes' ranges and the plot's size.
    virtual void refresh() = 0;

    // The axes that zoomTo and scrollBy change; a change of their ranges or of the plot area
    // refreshes the chart from then on.
    void setZoomAxes(QValueAxis* x, QValueAxis* y);

    // Refreshes now, or once when the outermost hold ends.
    void requestRefresh();

    // While one lives, changes only mark the chart for a refresh, which its end then makes once.
    class [[nodiscard]] RefreshHold
    {
    public:
        explicit RefreshHold(ZoomChartView& view);
        ~RefreshHold();
        RefreshHold(const RefreshHold&) = delete;
        RefreshHold& operator=(const RefreshHold&) = delete;

    private:
        ZoomChartView& view_;
    };

    // The plot's size in pixels; the view's size before the chart's first layout.
    QSizeF plotSize() const;
    // Label spacing for the axes' current ranges and the plot's size.
    void updateAxisTicks();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Drag { None, Zoom, Scroll };

    QRectF plotAreaInView() const;
    void setRange(QValueAxis* axis, double min, double max, double pixels, double labelGap);
    // Marks the chart for a refresh at the end of the hold.
    void startRangeChange();
    void showBand(const QRectF& rect);

    QValueAxis* zoomX_ = nullptr;
    QValueAxis* zoomY_ = nullptr;
    int holds_ = 0;
    bool refreshPending_ = false;
    bool refreshing_ = false;
    QGraphicsRectItem* band_ = nullptr;
    Drag drag_ = Drag::None;
    QPoint dragStart_;
    QPoint dragLast_;
};
