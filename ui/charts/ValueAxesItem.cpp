#include "ui/charts/ValueAxesItem.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QChart>
#include <QPainter>
#include <QTextDocument>
#include <QValueAxis>

namespace {

// The chart's spacing around axis texts, in pixels: between the axis line and its labels (the
// ticks' length), around a title, and inside every text's document.
constexpr double kLabelPadding = 4;
constexpr double kTitlePadding = 2;
constexpr double kTextMargin = 0.5;
// The most of the chart's width (height) the vertical (horizontal) axes may take.
constexpr double kMostAxisShare = 0.4;
// A font's kept documents beyond this many are let go of at the next layout.
constexpr std::size_t kMostDocuments = 256;
// More ticks than this on an axis are left to the chart: the view's label spacing is never that
// fine.
constexpr std::size_t kMostTicks = 1000;

const QString kEllipsis = QStringLiteral("...");

} // namespace

ValueAxesItem::ValueAxesItem(QValueAxis* x, QValueAxis* y, QChart* chart)
    : QGraphicsItem(chart)
{
    x_.axis = x;
    y_.axis = y;
    // Where the chart's axes stand among its layers: above the plot's background, below the series.
    setZValue(3);
}

ValueAxesItem::~ValueAxesItem() = default;

ValueAxesItem::Inputs ValueAxesItem::inputsNow(const QRectF& inside) const
{
    const QValueAxis& x = *x_.axis;
    const QValueAxis& y = *y_.axis;
    return {inside,  x.min(),          x.max(),        x.tickInterval(), x.tickAnchor(), y.min(),
            y.max(), y.tickInterval(), y.tickAnchor(), x.titleText(),    y.titleText()};
}

std::optional<QRectF> ValueAxesItem::layOut(const QRectF& inside)
{
    const Inputs inputs = inputsNow(inside);
    if (laidOutFor_ != inputs) {
        laidOutPlot_ = layOutAfresh(inside);
        laidOutFor_ = inputs;
    }
    return laidOutPlot_;
}

namespace {

// The ticks from the first at or after the range's start, counted from the anchor, to the range's
// end. A range narrower than the tick interval may hold none: the axis then shows its line and
// title only.
std::optional<std::vector<double>> tickValues(const QValueAxis& axis)
{
    std::vector<double> values;
    const double interval = axis.tickInterval();
    const double anchor = axis.tickAnchor();
    if (!(interval > 0))
        return std::nullopt;
    const double ticksFromAnchor = (anchor - axis.min()) / interval;
    const double firstTick = anchor - std::floor(ticksFromAnchor) * interval;
    for (double value = firstTick; value <= axis.max(); value += interval) {
        if (values.size() == kMostTicks)
            return std::nullopt;
        values.push_back(value);
    }
    return values;
}

} // namespace

std::optional<QRectF> ValueAxesItem::layOutAfresh(const QRectF& inside)
{
    drawn_ = false;
    for (FontDocuments& documents : documents_)
        if (documents.byText.size() > kMostDocuments)
            documents.byText.clear();
    const QValueAxis& xAxis = *x_.axis;
    const QValueAxis& yAxis = *y_.axis;
    if (!(xAxis.max() > xAxis.min()) || !(yAxis.max() > yAxis.min()))
        return std::nullopt;

    Ticks x;
    Ticks y;
    for (auto [axis, ticks] : {std::pair{&xAxis, &x}, std::pair{&yAxis, &y}}) {
        auto values = tickValues(*axis);
        if (!values)
            return std::nullopt;
        const QByteArray format = axis->labelFormat().toLatin1();
        for (const double value : *values)
            ticks->texts.push_back(QString::asprintf(format.constData(), static_cast<qint64>(value)));
        ticks->values = std::move(*values);
    }

    const Room room = roomAsked(x, y);
    // Axes that would take more than their share the chart squeezes.
    if (room.yWidth > static_cast<int>(kMostAxisShare * inside.width())
        || room.xHeight > static_cast<int>(kMostAxisShare * inside.height()))
        return std::nullopt;
    // However narrow the labels, room for half of "..." beside the plot.
    const double leastWidth = textSize(kEllipsis, xAxis.labelsFont()).width() / 2 + 1;
    const double leastHeight = textSize(kEllipsis, yAxis.labelsFont()).height() / 2 + 1;
    const QRectF plot = inside.adjusted(std::max(std::max(room.xReach, room.yWidth), leastWidth / 2),
                                        std::max(room.yReach, leastHeight / 2), -std::max(room.xReach, leastWidth / 2),
                                        -std::max(std::max(room.yReach, room.xHeight), leastHeight / 2));
    if (plot.width() <= 0 || plot.height() <= 0)
        return std::nullopt;

    // Each axis's rectangle, in whole pixels as the chart lays it out.
    y_.area = QRectF(QRect(static_cast<int>(plot.left() - room.yWidth), static_cast<int>(inside.top()),
                           static_cast<int>(room.yWidth), static_cast<int>(inside.bottom())));
    x_.area = QRectF(QRect(static_cast<int>(inside.left()), static_cast<int>(plot.bottom()),
                           static_cast<int>(inside.width()), static_cast<int>(room.xHeight)));
    if (!placeX(x, plot) || !placeY(y, plot))
        return std::nullopt;

    plot_ = plot;
    const QRectF bounds(QPointF(), parentWidget() ? parentWidget()->size() : QSizeF(inside.right(), inside.bottom()));
    if (bounds != bounds_) {
        prepareGeometryChange();
        bounds_ = bounds;
    }
    drawn_ = true;
    update();
    return plot;
}

ValueAxesItem::Room ValueAxesItem::roomAsked(const Ticks& x, const Ticks& y)
{
    const QValueAxis& xAxis = *x_.axis;
    const QValueAxis& yAxis = *y_.axis;
    const QFont xFont = xAxis.labelsFont();
    const QFont yFont = yAxis.labelsFont();
    // Each asks what its labels need, and never less than a label shortened to "..." would: the
    // room of its title and labels across it, a pixel more (two for the Y axis's labels, as the
    // chart reckons them), and half its end labels' length beyond the plot's ends.
    const QSizeF xEllipsis = textSize(kEllipsis, xFont);
    const QSizeF yEllipsis = textSize(kEllipsis, yFont);
    const auto titleRoom = [this](const QValueAxis& axis, const QString& text) {
        return axis.titleText().isEmpty() ? 0 : textSize(text, axis.titleFont()).height() + kTitlePadding * 2;
    };
    Room room;

    // The largest height or width of the labels, and of the first and last.
    const auto largest = [this](const std::vector<QString>& texts, const QFont& font,
                                qreal (QSizeF::*measure)() const) {
        double most = 0;
        for (const QString& text : texts)
            most = std::max(most, (textSize(text, font).*measure)());
        return most;
    };
    const auto largestEnd = [this](const std::vector<QString>& texts, const QFont& font,
                                   qreal (QSizeF::*measure)() const) {
        return texts.empty()
                   ? 0.0
                   : std::max((textSize(texts.front(), font).*measure)(), (textSize(texts.back(), font).*measure)());
    };
    room.xHeight =
        std::max(largest(x.texts, xFont, &QSizeF::height) + kLabelPadding + titleRoom(xAxis, xAxis.titleText()) + 1,
                 xEllipsis.height() + kLabelPadding + titleRoom(xAxis, kEllipsis) + 1);
    room.xReach = std::max(largestEnd(x.texts, xFont, &QSizeF::width), xEllipsis.width()) / 2;
    room.yWidth =
        std::max(largest(y.texts, yFont, &QSizeF::width) + kLabelPadding + titleRoom(yAxis, yAxis.titleText()) + 2,
                 yEllipsis.width() + kLabelPadding + titleRoom(yAxis, kEllipsis) + 1);
    room.yReach = std::max(largestEnd(y.texts, yFont, &QSizeF::height), yEllipsis.height()) / 2;
    return room;
}

bool ValueAxesItem::placeX(const Ticks& ticks, const QRectF& plot)
{
    const QValueAxis& axis = *x_.axis;
    const QFont font = axis.labelsFont();
    const QSizeF title = axis.titleText().isEmpty() ? QSizeF() : textSize(axis.titleText(), axis.titleFont());
    const double delta = plot.width() / (axis.max() - axis.min());
    // Beyond these the chart shortens a label.
    const double height =
        x_.area.height() - kLabelPadding - (axis.titleText().isEmpty() ? 0 : kTitlePadding * 2 + title.height());
    const double width =
        x_.area.width() / static_cast<double>(std::max<std::size_t>(ticks.values.size(), 1)) - 2 * kLabelPadding;
    x_.ticks.clear();
    x_.tickShown.clear();
    x_.labels.clear();
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        const double at = (ticks.values[i] - axis.min()) * delta + plot.left();
        x_.ticks.push_back(at);
        x_.tickShown.push_back(at >= plot.left() && at <= plot.right());
        const QSizeF size = textSize(ticks.texts[i], font);
        if (size.width() > width || size.height() > height)
            return false;
        // Centred under its tick, in whole pixels; shown unless it starts beyond the axis's ends.
        const QPoint position = QPointF(at - size.width() / 2, x_.area.top() + kLabelPadding).toPoint();
        const bool visible = !(position.x() < x_.area.left() - 1.0 || position.x() - 1.0 > x_.area.right());
        x_.labels.push_back({ticks.texts[i], QPointF(position), visible});
    }
    // Centred under the plot, at the bottom of the axis; the chart shortens one that leaves no
    // room for a label's height.
    x_.title = {axis.titleText(),
                QPointF(plot.center().x() - title.width() / 2, x_.area.bottom() - title.height() - kTitlePadding),
                !axis.titleText().isEmpty()};
    const double titleHeight =
        x_.area.height() - kLabelPadding - kTitlePadding * 2 - textSize(kEllipsis, font).height();
    return axis.titleText().isEmpty() || (title.width() <= plot.width() && title.height() <= titleHeight);
}

bool ValueAxesItem::placeY(const Ticks& ticks, const QRectF& plot)
{
    const QValueAxis& axis = *y_.axis;
    const QFont font = axis.labelsFont();
    const QSizeF title = axis.titleText().isEmpty() ? QSizeF() : textSize(axis.titleText(), axis.titleFont());
    const double delta = plot.height() / (axis.max() - axis.min());
    // Beyond these the chart shortens a label.
    const double width = y_.area.width() - title.height();
    const double height =
        y_.area.height() / static_cast<double>(std::max<std::size_t>(ticks.values.size(), 1)) - 2 * kLabelPadding;
    y_.ticks.clear();
    y_.tickShown.clear();
    y_.labels.clear();
    double lowestFree = y_.area.bottom();
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        const double at = (ticks.values[i] - axis.min()) * -delta + plot.bottom();
        y_.ticks.push_back(at);
        y_.tickShown.push_back(at >= plot.top() && at <= plot.bottom());
        const QSizeF size = textSize(ticks.texts[i], font);
        if (size.width() > width || size.height() > height)
            return false;
        // Right-aligned before the tick, centred on it, in whole pixels; from the bottom up, each
        // is shown only clear of the one shown below it.
        const QPoint position =
            QPointF(y_.area.right() - size.width() - kLabelPadding, at - size.height() / 2).toPoint();
        const bool visible = !(position.y() + size.height() > lowestFree || position.y() - 1.0 > y_.area.bottom()
                               || position.y() < y_.area.top() - 1.0);
        if (visible)
            lowestFree = position.y();
        y_.labels.push_back({ticks.texts[i], QPointF(position), visible});
    }
    // Turned to read upwards about its centre, at the left of the axis, centred beside the plot;
    // the chart shortens one that leaves no room for a label's width.
    y_.title = {axis.titleText(),
                QPointF(y_.area.left() - title.width() / 2 + title.height() / 2 + kTitlePadding,
                        plot.center().y() - title.height() / 2),
                !axis.titleText().isEmpty()};
    const double titleWidth = y_.area.width() - kLabelPadding - kTitlePadding * 2 - textSize(kEllipsis, font).width();
    return axis.titleText().isEmpty() || (title.width() <= plot.height() && title.height() <= titleWidth);
}

QTextDocument& ValueAxesItem::document(const QString& text, const QFont& font)
{
    auto sameFont = std::find_if(documents_.begin(), documents_.end(),
                                 [&font](const FontDocuments& documents) { return documents.font == font; });
    if (sameFont == documents_.end()) {
        documents_.emplace_back();
        sameFont = std::prev(documents_.end());
        sameFont->font = font;
    }
    auto& kept = sameFont->byText[text];
    if (!kept) {
        kept = std::make_unique<QTextDocument>();
        kept->setDocumentMargin(kTextMargin);
        kept->setDefaultFont(font);
        kept->setHtml(text);
        // Laid out at its own width, as the chart's text items are.
        kept->setTextWidth(kept->size().width());
    }
    return *kept;
}

QSizeF ValueAxesItem::textSize(const QString& text, const QFont& font)
{
    return document(text, font).size();
}

const QTextDocument* ValueAxesItem::keptDocument(const QString& text, const QFont& font) const
{
    for (const FontDocuments& documents : documents_) {
        if (documents.font == font) {
            const auto found = documents.byText.find(text);
            return found != documents.byText.end() ? found->second.get() : nullptr;
        }
    }
    return nullptr;
}

QRectF ValueAxesItem::boundingRect() const
{
    return bounds_;
}

void ValueAxesItem::drawText(QPainter* painter, const Text& text, const QFont& font, const QColor& colour,
                             int rotation) const
{
    const QTextDocument* document = text.visible ? keptDocument(text.text, font) : nullptr;
    if (!document)
        return;
    const QSizeF size = document->size();
    painter->save();
    QTransform place;
    place.translate(text.position.x(), text.position.y());
    if (rotation != 0) {
        // Turned about the text's centre, as a text item turns about its origin point.
        const QPointF centre(size.width() / 2, size.height() / 2);
        place.translate(centre.x(), centre.y());
        place.rotate(rotation);
        place.translate(-centre.x(), -centre.y());
    }
    painter->setTransform(place, true);
    const QRectF area(QPointF(), size);
    painter->setClipRect(area, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colour);
    context.clip = area;
    document->documentLayout()->draw(painter, context);
    painter->restore();
}

void ValueAxesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!drawn_)
        return;
    const QValueAxis& xAxis = *x_.axis;
    const QValueAxis& yAxis = *y_.axis;
    // In the order the chart stacks its own axis items: each axis's grid and title, then each
    // axis's line with its ticks, and its labels.
    painter->setPen(xAxis.gridLinePen());
    for (std::size_t i = 0; i < x_.ticks.size(); ++i)
        if (x_.tickShown[i])
            painter->drawLine(QLineF(x_.ticks[i], plot_.top(), x_.ticks[i], plot_.bottom()));
    drawText(painter, x_.title, xAxis.titleFont(), xAxis.titleBrush().color(), 0);
    painter->setPen(yAxis.gridLinePen());
    for (std::size_t i = 0; i < y_.ticks.size(); ++i)
        if (y_.tickShown[i])
            painter->drawLine(QLineF(plot_.left(), y_.ticks[i], plot_.right(), y_.ticks[i]));
    drawText(painter, y_.title, yAxis.titleFont(), yAxis.titleBrush().color(), 270);

    painter->setPen(xAxis.linePen());
    painter->drawLine(QLineF(plot_.left(), x_.area.top(), plot_.right(), x_.area.top()));
    for (std::size_t i = 0; i < x_.ticks.size(); ++i)
        if (x_.tickShown[i])
            painter->drawLine(QLineF(x_.ticks[i], x_.area.top(), x_.ticks[i], x_.area.top() + kLabelPadding));
    for (const Text& label : x_.labels)
        drawText(painter, label, xAxis.labelsFont(), xAxis.labelsBrush().color(), 0);

    painter->setPen(yAxis.linePen());
    painter->drawLine(QLineF(y_.area.right(), plot_.top(), y_.area.right(), plot_.bottom()));
    for (std::size_t i = 0; i < y_.ticks.size(); ++i)
        if (y_.tickShown[i])
            painter->drawLine(QLineF(y_.area.right() - kLabelPadding, y_.ticks[i], y_.area.right(), y_.ticks[i]));
    for (const Text& label : y_.labels)
        drawText(painter, label, yAxis.labelsFont(), yAxis.labelsBrush().color(), 0);
}
