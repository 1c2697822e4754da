// What every analysis window has: a 閉じる button at its foot, Esc to close it, and a first
// place over the main window rather than at the screen's corner.
#pragma once

class QBoxLayout;
class QWidget;

// Adds a right-aligned 閉じる button at the end of layout, and Esc, both closing window.
void addCloseControls(QWidget& window, QBoxLayout& layout);

// Shows window and brings it to the front; the first time, centred over owner and kept on
// owner's screen.
void showOver(QWidget& window, const QWidget& owner);
