// What every analysis window has: a 閉じる button at its foot, Esc to close it, and a first
// place where it was last closed, or over the main window rather than at the screen's corner;
// and what its boxes that start long work have: they wait for a pause in typing.
#pragma once

#include <functional>

class QBoxLayout;
class QLineEdit;
class QWidget;

// Adds a right-aligned 閉じる button at the end of layout, and Esc, both closing window.
void addCloseControls(QWidget& window, QBoxLayout& layout);

// Shows window and brings it to the front. The first time, it goes where a window of its object
// name was last hidden (closed), in this start or an earlier one, if a screen shows that place;
// else centred over owner and kept on owner's screen.
void showOver(QWidget& window, const QWidget& owner);

// Calls act when typing in edit pauses (300 ms after its last change), or at once at Enter: a
// number whose work takes long is not worked out for every key on the way to it.
void actAfterTypingPause(QLineEdit& edit, std::function<void()> act);
