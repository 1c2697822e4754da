#include "ui/ProgressRepaint.h"

#include <QProgressBar>

ProgressRepaint::ProgressRepaint(QProgressBar* bar)
    : bar_(bar)
    , wasEnabled_(bar->updatesEnabled())
    , textWasVisible_(bar->isTextVisible())
    , format_(bar->format())
{
    // With its updates off the bar still takes every value but skips its own repaint.
    bar_->setUpdatesEnabled(false);
    countAtOnce(true);
    sinceLastPaint_.start();
}

ProgressRepaint::~ProgressRepaint()
{
    finish();
}

void ProgressRepaint::setValue(int value)
{
    bar_->setValue(value);
    if (!wasEnabled_ || sinceLastPaint_.elapsed() < kFrameMs)
        return;
    countAtOnce(false);
    bar_->setUpdatesEnabled(true);
    bar_->repaint();
    bar_->setUpdatesEnabled(false);
    countAtOnce(true);
    ++paints_;
    sinceLastPaint_.restart();
}

void ProgressRepaint::finish()
{
    if (finished_)
        return;
    finished_ = true;
    countAtOnce(false);
    // Turning updates back on schedules a paint of the whole bar, which shows its last value.
    bar_->setUpdatesEnabled(wasEnabled_);
    if (wasEnabled_)
        bar_->update();
}

// A bar without a text works out at every new value whether its groove would change, from a
// fresh style option: more than the value itself costs. A bar whose text tells the value knows
// at once that it must repaint, which its updates being off make nothing of. The text is put
// back before every paint, so no paint shows it.
void ProgressRepaint::countAtOnce(bool on)
{
    if (textWasVisible_)
        return;
    bar_->setFormat(on ? QStringLiteral("%v") : format_);
    bar_->setTextVisible(on);
}
