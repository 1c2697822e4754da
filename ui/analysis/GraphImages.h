// Pictures of charts as PNG files: names tagged the way a batch tags its files, each file
// written whole through the AtomicFileWriter every save uses.
#pragma once

#include <QString>

class QWidget;

// Inserts tag in front of the first "." of the file's own name (after the last '/'), or at the
// end of a name without "."; folders are never touched. "graph.png", "_slump" gives
// "graph_slump.png".
QString taggedFileName(const QString& base, const QString& tag);

// Saves what widget shows, at its present size, as a PNG file at path. An existing file is
// replaced only by a complete picture. Returns an empty text on success, else the file and the
// reason, as fileErrorDetails() gives them.
QString saveWidgetPng(QWidget& widget, const QString& path);
