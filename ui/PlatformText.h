// Texts and fonts of the window: the clock's date-and-time text, and the Windows font names
// that the form resources ask for, mapped to the metric-compatible IPA fonts that Debian ships.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The locale's short date, a blank, and its long time without a time-zone name.
QString dateTimeText(const QDateTime& moment, const QLocale& locale = QLocale::system());

// Makes "ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝" and "MS UI Gothic" resolve to IPAPGothic, IPAPMincho and
// IPAGothic, which match their metrics. Safe to call more than once.
void installFontSubstitutions();
