// Moves a progress bar through every position it is given while painting it at most once per
// frame (16 ms): a bar repaints itself at once on every new value, which for a hundred values in
// a short pass costs more than the pass. The last position is always painted.
#pragma once

#include <QElapsedTimer>
#include <QString>

class QProgressBar;

class ProgressRepaint
{
public:
    // Takes over the bar's painting until finish() or the end of this object's life.
    explicit ProgressRepaint(QProgressBar* bar);
    ~ProgressRepaint();
    ProgressRepaint(const ProgressRepaint&) = delete;
    ProgressRepaint& operator=(const ProgressRepaint&) = delete;

    static constexpr qint64 kFrameMs = 16;

    // Sets the bar's value (its valueChanged signal fires as always); paints it now only when
    // the last paint is a frame old.
    void setValue(int value);
    // Gives the bar its painting back; the value last set is painted with the next frame.
    void finish();

    // Paints made so far by setValue().
    int paints() const { return paints_; }

private:
    void countAtOnce(bool on);

    QProgressBar* bar_;
    QElapsedTimer sinceLastPaint_;
    bool wasEnabled_;
    bool textWasVisible_;
    QString format_;
    bool finished_ = false;
    int paints_ = 0;
};
