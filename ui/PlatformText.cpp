/*
 * Supplies the window's clock text, font substitutes, form-wide font and Qt's own Japanese texts.
 * applyFormFont pushes one font to every child except those listed and those inside a separate
 * dialog. installJapanesePlatformTexts loads qtbase_ja onto the running application, so a
 * QCoreApplication must exist first.
 */
#include "ui/PlatformText.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

namespace {

// Removes the time-zone fields ("t", "tt", ...) and the blanks in front of them from a time
// format, leaving quoted text alone.
QString withoutTimeZone(const QString& format)
{
    QString result;
    bool quoted = false;
    // Each quote flips the quoted state, so a 't' inside quoted text is kept; each unquoted 't' is
    // dropped along with the blanks before it. For example, "h:mm:ss AP t" becomes "h:mm:ss AP".
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
        } else {
            result += c;
        }
    }
    // The trim removes blanks left at the start when a time-zone field opened the format.
    return result.trimmed();
}

} // namespace

QString dateTimeText(const QDateTime& moment, const QLocale& locale)
{
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    const QString time = locale.toString(moment.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return date + QLatin1Char(' ') + time;
}

void installFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐ明朝"), {QStringLiteral("IPAPMincho")});
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), {QStringLiteral("IPAGothic")});
}

void applyFormFont(QWidget* form, const QFont& font, const QList<QWidget*>& ownFonts)
{
    form->setFont(font);
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        // A dialog inside the form (the About box) sets the font of its own widgets.
        const QWidget* window = widget->window();
        // A widget belongs to its own dialog when its top-level window is not the form's window
        // and that window is a QDialog.
        const bool inOwnDialog = window != form->window() && window->inherits("QDialog");
        if (!ownFonts.contains(widget) && !inOwnDialog)
            widget->setFont(font);
    }
}

bool installJapanesePlatformTexts()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // Parenting the translator to the application ties its lifetime to the application's; on a
    // failed load it is deleted rather than left behind unused.
    auto* translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
