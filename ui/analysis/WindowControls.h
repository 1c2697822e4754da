// What every analysis window has: a 閉じる button at its foot, Esc to close it, and a first
// place where it was last closed, or over the main window rather than at the screen's corner.
#pragma once

class QBoxLayout;
class QWidget;

// Adds a right-aligned 閉じる button at the end of layout, and Esc, both closing window.
void addCloseControls(QWidget& window, QBoxLayout& layout);

// Shows window and brings it to the front. The first time, it goes where a window of its object
// name was last hidden (closed), in this start or an earlier one, if a screen shows that place;
// else centred over owner and kept on owner's screen.
void showOver(QWidget& window, const QWidget& owner);
