#include "ui/analysis/GraphImages.h"

#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

QString taggedFileName(const QString& base, const QString& tag)
{
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const qsizetype nameStart = slash < 0 ? 0 : slash + 1;
    const qsizetype dot = base.indexOf(QLatin1Char('.'), nameStart);
    QString name = base;
    name.insert(dot < 0 ? name.size() : dot, tag);
    return name;
}

QString saveWidgetPng(QWidget& widget, const QString& path)
{
    const QPixmap picture = widget.grab();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, "png");
    if (!writer.write(picture.toImage())) {
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
