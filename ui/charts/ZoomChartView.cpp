/*
 * Turns mouse drags on a chart into new ranges for two value axes: a left drag draws a band and
 * zooms to it, a right drag scrolls, and a left double click calls resetView(). Every range change
 * goes through setRange(), which also picks a tick interval for the plot's size in pixels.
 * RefreshHold counts nested holds in holds_; while any is held, requestRefresh() only marks
 * refreshPending_, and the last hold to end makes one refresh. A refresh first lays the chart out
 * and then calls the virtual refresh(), with refreshing_ turning away the calls that the layout
 * itself sets off.
 */
#include "ui/charts/ZoomChartView.h"

#include <cmath>

#include <QChart>
#include <QChildEvent>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>

#include "ui/charts/ChartStyle.h"

ZoomChartView::ZoomChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent)
{
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setToolTip(QStringLiteral("ダブルクリックで全体表示に戻ります。"));

    // Kept above the chart's items and hidden until a zoom drag starts; the scene takes ownership
    // of it.
    band_ = new QGraphicsRectItem;
    band_->setPen(QPen(Qt::black, 1));
    band_->setBrush(Qt::NoBrush);
    band_->setZValue(1000);
    band_->hide();
    scene()->addItem(band_);
}

ZoomChartView::~ZoomChartView()
{
    // The chart, its axes and its items go after this object's own part, and their signals may
    // still fire then: they must no longer reach refresh(), whose override is gone already.
    if (zoomX_)
        disconnect(zoomX_, nullptr, this, nullptr);
    if (zoomY_)
        disconnect(zoomY_, nullptr, this, nullptr);
    disconnect(chart(), nullptr, this, nullptr);
}

void ZoomChartView::setZoomAxes(QValueAxis* x, QValueAxis* y)
{
    zoomX_ = x;
    zoomY_ = y;
    // Each range change, and each change of the plot area, asks for a refresh.
    connect(x, &QValueAxis::rangeChanged, this, &ZoomChartView::requestRefresh);
    connect(y, &QValueAxis::rangeChanged, this, &ZoomChartView::requestRefresh);
    connect(chart(), &QChart::plotAreaChanged, this, &ZoomChartView::requestRefresh);
}

void ZoomChartView::requestRefresh()
{
    if (holds_ > 0) {
        refreshPending_ = true;
        return;
    }
    // refreshing_ is already set while the chart is being laid out.
    if (refreshing_)
        return; // the plot area changing while the chart is laid out below
    refreshing_ = true;
    refreshPending_ = false;
    // New ranges may change the room the axis labels take, and with it the plot's size: lay the
    // chart out now, so that the refresh is made once, for the size the chart is painted at.
    if (QGraphicsLayout* layout = chart()->layout())
        layout->activate();
    refresh();
    refreshing_ = false;
}

ZoomChartView::RefreshHold::RefreshHold(ZoomChartView& view) : view_(view)
{
    ++view_.holds_;
}

ZoomChartView::RefreshHold::~RefreshHold()
{
    // Only the outermost hold, once it ends, makes the single pending refresh.
    if (--view_.holds_ == 0 && view_.refreshPending_)
        view_.requestRefresh();
}

QRectF ZoomChartView::plotAreaInView() const
{
    // The plot area is mapped from chart coordinates through the scene into view pixels, so that
    // it matches mouse positions.
    return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
}

void ZoomChartView::zoomTo(const QRectF& rect)
{
    const QRectF plot = plotAreaInView();
    if (!zoomX_ || !zoomY_ || plot.width() <= 0 || plot.height() <= 0)
        return;
    const QRectF area = rect.normalized();
    const double xMin = zoomX_->min();
    const double xSpan = zoomX_->max() - xMin;
    const double yMax = zoomY_->max();
    const double ySpan = yMax - zoomY_->min();
    // View pixels are mapped to axis values, with Y flipped. For example, with plot left 50, width
    // 400, xMin 0 and span 100, a band edge at 150 gives 0 + 100/400·100 = 25.
    const double left = xMin + (area.left() - plot.left()) / plot.width() * xSpan;
    const double right = xMin + (area.right() - plot.left()) / plot.width() * xSpan;
    const double top = yMax - (area.top() - plot.top()) / plot.height() * ySpan;
    const double bottom = yMax - (area.bottom() - plot.top()) / plot.height() * ySpan;
    // Far enough: below this the axis values lose their precision.
    if (right - left < kSmallestSpan || top - bottom < kSmallestSpan)
        return;
    setRanges(left, right, bottom, top);
}

void ZoomChartView::scrollBy(QPointF pixels)
{
    const QRectF plot = plotAreaInView();
    if (!zoomX_ || !zoomY_ || plot.width() <= 0 || plot.height() <= 0)
        return;
    // The values follow the pointer: dragging to the right brings earlier games into view.
    const double dx = -pixels.x() / plot.width() * (zoomX_->max() - zoomX_->min());
    const double dy = pixels.y() / plot.height() * (zoomY_->max() - zoomY_->min());
    setRanges(zoomX_->min() + dx, zoomX_->max() + dx, zoomY_->min() + dy, zoomY_->max() + dy);
}

QSizeF ZoomChartView::plotSize() const
{
    const QSizeF plot = chart()->plotArea().size();
    // Before the chart is laid out, the plot area may be under a pixel wide; the view's own size
    // is used instead.
    return plot.width() >= 1 && plot.height() >= 1 ? plot : QSizeF(size());
}

void ZoomChartView::setRange(QValueAxis* axis, double min, double max, double pixels, double labelGap)
{
    if (!(max > min))
        return;
    const double interval = tickInterval(max - min, pixels, labelGap, 1.0);
    // The order keeps the in-between state from having more ticks than either end state. A growing
    // interval is set before the wider range, and a shrinking one after the narrower range.
    if (interval > axis->tickInterval()) {
        axis->setTickInterval(interval);
        axis->setRange(min, max);
    } else {
        axis->setRange(min, max);
        axis->setTickInterval(interval);
    }
}

void ZoomChartView::startRangeChange()
{
    // Marks a refresh as pending, so that the hold's release refreshes even when the axis emits no
    // rangeChanged, for example when only the interval changes.
    refreshPending_ = true;
}

void ZoomChartView::setXRange(double min, double max)
{
    const RefreshHold hold(*this);
    startRangeChange();
    setRange(zoomX_, min, max, plotSize().width(), kXLabelGap);
}

void ZoomChartView::setYRange(double min, double max)
{
    const RefreshHold hold(*this);
    startRangeChange();
    setRange(zoomY_, min, max, plotSize().height(), kYLabelGap);
}

void ZoomChartView::setRanges(double xMin, double xMax, double yMin, double yMax)
{
    // One hold spans both axes, so the view refreshes once rather than after each axis.
    const RefreshHold hold(*this);
    setXRange(xMin, xMax);
    setYRange(yMin, yMax);
}

void ZoomChartView::updateAxisTicks()
{
    // Leaves the ranges as they are and only fits each interval to the current plot size.
    const QSizeF plot = plotSize();
    if (zoomX_)
        zoomX_->setTickInterval(tickInterval(zoomX_->max() - zoomX_->min(), plot.width(), kXLabelGap, 1.0));
    if (zoomY_)
        zoomY_->setTickInterval(tickInterval(zoomY_->max() - zoomY_->min(), plot.height(), kYLabelGap, 1.0));
}

void ZoomChartView::showBand(const QRectF& rect)
{
    // The band is snapped to whole pixels and turned into a scene rectangle, so that it stays
    // aligned with the view's pixels.
    band_->setRect(mapToScene(rect.toAlignedRect()).boundingRect());
    band_->show();
}

void ZoomChartView::mousePressEvent(QMouseEvent* event)
{
    // Only one drag runs at a time; a second button pressed during a drag is ignored.
    if (drag_ == Drag::None && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        drag_ = event->button() == Qt::LeftButton ? Drag::Zoom : Drag::Scroll;
        dragStart_ = event->position().toPoint();
        dragLast_ = dragStart_;
        event->accept();
        return;
    }
    // Presses are never passed on to QChartView, so its own rubber band and drag handling never
    // start.
    event->accept();
}

void ZoomChartView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (drag_ == Drag::Zoom) {
        showBand(QRectF(dragStart_, position).normalized());
    } else if (drag_ == Drag::Scroll) {
        // The scroll is applied step by step from the last position, not from the start of the
        // drag.
        scrollBy(position - dragLast_);
        dragLast_ = position;
    }
    event->accept();
}

void ZoomChartView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (drag_ == Drag::Zoom && event->button() == Qt::LeftButton) {
        band_->hide();
        const QRectF rect = QRectF(dragStart_, position).normalized();
        // Bands smaller than kMinimumZoomDrag in either direction count as clicks and leave the
        // ranges unchanged.
        if (rect.width() >= kMinimumZoomDrag && rect.height() >= kMinimumZoomDrag)
            zoomTo(rect);
        drag_ = Drag::None;
    } else if (drag_ == Drag::Scroll && event->button() == Qt::RightButton) {
        // The release only ends the scroll; it never zooms out.
        scrollBy(position - dragLast_);
        drag_ = Drag::None;
    }
    event->accept();
}

void ZoomChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        resetView();
    event->accept();
}

bool ZoomChartView::event(QEvent* event)
{
    // Hint labels laid over the chart let the mouse through, so a drag may start on them.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* label = qobject_cast<QLabel*>(static_cast<QChildEvent*>(event)->child()))
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return QChartView::event(event);
}
