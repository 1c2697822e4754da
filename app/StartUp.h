// What the window program does once Qt has started: shows the main window and opens the file its
// command line named.
#pragma once

#include "app/CommandLine.h"

class TMainForm;

// Shows window; line's file, if any, is opened as soon as the event loop runs, through the same
// steps as ファイル → 開く (its checks, its error texts).
void showMainWindow(TMainForm& window, const CommandLine& line);
