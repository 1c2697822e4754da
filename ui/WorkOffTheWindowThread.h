// Long work done on a thread of its own while the window's events go on, so that the window
// repaints and answers (a close, a menu) however long the work takes.
#pragma once

#include <functional>

// Runs work on a new thread and returns when it has ended, passing the window's events meanwhile:
// the caller reads as if the work were done in place. eachFrame is called on this thread about
// once a frame while the work goes on. An exception thrown by work is thrown again here. Commands
// chosen meanwhile run inside this call: the caller keeps them from starting a second piece of
// work, and stops this one (through whatever work watches) when the window closes.
void workOffTheWindowThread(const std::function<void()>& work, const std::function<void()>& eachFrame);
