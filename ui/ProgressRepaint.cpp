#include "ProgressRepaint.h"

#include <QProgressBar>

ProgressRepaint::ProgressRepaint(QProgressBar* bar)
    : bar_(bar)
    , wasEnabled_(bar->updatesEnabled())
{
    // With its updates off the bar still takes every value but skips its own repaint.
    bar_->setUpdatesEnabled(false);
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
    bar_->setUpdatesEnabled(true);
    bar_->repaint();
    bar_->setUpdatesEnabled(false);
    ++paints_;
    sinceLastPaint_.restart();
}

void ProgressRepaint::finish()
{
    if (finished_)
        return;
    finished_ = true;
    // Turning updates back on schedules a paint of the whole bar, which shows its last value.
    bar_->setUpdatesEnabled(wasEnabled_);
    if (wasEnabled_)
        bar_->update();
}
