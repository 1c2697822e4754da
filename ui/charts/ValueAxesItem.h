// A chart's two value axes drawn by one item: the grid, the axis lines and their ticks, the tick
// labels and the titles, laid out around the plot as Qt Charts lays out an X axis below the plot
// and a Y axis to its left. Qt Charts makes a text item for every label and lays each one out
// several times whenever a range changes; this item measures a text once, keeps its laid-out
// document, and draws the kept documents.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QString>

class QChart;
class QTextDocument;
class QValueAxis;

class ValueAxesItem : public QGraphicsItem
{
public:
    // Draws the axes x (below the plot) and y (left of it) of chart, which no longer draws them
    // itself. The axes keep their ranges, tick intervals and anchors, titles, fonts and pens; their
    // labels are whole numbers in the axes' label format ("%lld"). Fonts are taken as the axes
    // were set up: a layout is made afresh when a range, a tick interval or a title changes.
    ValueAxesItem(QValueAxis* x, QValueAxis* y, QChart* chart);
    ~ValueAxesItem() override;

    // Lays the axes out around the plot inside the chart's margins and gives the plot's
    // rectangle. Nothing where the chart would draw the axes differently from this item: an empty
    // range, a label it would shorten to "...", axes it would squeeze. The item then draws nothing.
    std::optional<QRectF> layOut(const QRectF& inside);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // What a label or title shows, where its document's top left stands, and whether it shows.
    struct Text
    {
        QString text;
        QPointF position;
        bool visible = true;
    };
    const std::vector<Text>& xLabels() const { return x_.labels; }
    const std::vector<Text>& yLabels() const { return y_.labels; }

private:
    // An axis's ticks: their values and their labels' texts.
    struct Ticks
    {
        std::vector<double> values;
        std::vector<QString> texts;
    };
    // What each axis asks for beside the plot, and how far its end labels reach past its ends.
    struct Room
    {
        double xHeight = 0;
        double xReach = 0;
        double yWidth = 0;
        double yReach = 0;
    };
    struct Axis
    {
        QValueAxis* axis = nullptr;
        std::vector<double> ticks;   // where each stands along the axis, in the chart's units
        std::vector<bool> tickShown; // its grid line and tick are inside the plot
        std::vector<Text> labels;
        Text title;
        QRectF area; // the axis's own rectangle beside the plot
    };
    // What a layout was made for: the same again gives the same layout.
    struct Inputs
    {
        QRectF inside;
        double xMin, xMax, xInterval, xAnchor, yMin, yMax, yInterval, yAnchor;
        QString xTitle, yTitle;
        bool operator==(const Inputs&) const = default;
    };
    // Each font's laid-out texts.
    struct FontDocuments
    {
        QFont font;
        std::unordered_map<QString, std::unique_ptr<QTextDocument>> byText;
    };

    Inputs inputsNow(const QRectF& inside) const;
    std::optional<QRectF> layOutAfresh(const QRectF& inside);
    Room roomAsked(const Ticks& x, const Ticks& y);
    bool placeX(const Ticks& ticks, const QRectF& plot);
    bool placeY(const Ticks& ticks, const QRectF& plot);

    QTextDocument& document(const QString& text, const QFont& font);
    const QTextDocument* keptDocument(const QString& text, const QFont& font) const;
    QSizeF textSize(const QString& text, const QFont& font);
    void drawText(QPainter* painter, const Text& text, const QFont& font, const QColor& colour, int rotation) const;

    Axis x_;
    Axis y_;
    QRectF plot_;
    QRectF bounds_;
    bool drawn_ = false;
    std::optional<Inputs> laidOutFor_;
    std::optional<QRectF> laidOutPlot_;
    std::list<FontDocuments> documents_; // a font or two: searched in turn
};
