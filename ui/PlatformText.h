// Texts and fonts of the platform layer: the clock's date-and-time text, Qt's own Japanese
// texts, the form fonts, and the Windows font names of the form resources mapped to the IPA fonts
// that Debian ships.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QString>

class QWidget;

// The locale's short date, a blank, and its long time without a time-zone name.
QString dateTimeText(const QDateTime& moment, const QLocale& locale = QLocale::system());

// Makes "ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝" and "MS UI Gothic" resolve to IPAPGothic, IPAPMincho and
// IPAGothic, which match their metrics. Safe to call more than once.
void installFontSubstitutions();

// Gives form and every widget inside it, the menus and dialogs it owns included, the font `font`;
// the widgets in `ownFonts` keep theirs. Set one by one: a widget with a style sheet, and the
// widgets inside it, do not take a font their parent gets later.
void applyFormFont(QWidget* form, const QFont& font, const QList<QWidget*>& ownFonts = {});

// Installs Qt's own Japanese texts (file dialogs, standard buttons) into the running application,
// whatever the user's locale: the whole window is Japanese. False when they are not installed.
bool installJapanesePlatformTexts();
