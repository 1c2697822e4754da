/*
 * Names and writes PNG pictures of widgets. The widget is grabbed, encoded in memory and written
 * through AtomicFileWriter, and any FileWriteError becomes the text the caller shows.
 */
#include "ui/analysis/GraphImages.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

#include <cerrno>

#include "platform/AtomicFileWriter.h"
#include "ui/FileErrorText.h"

QString taggedFileName(const QString& base, const QString& tag)
{
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const qsizetype nameStart = slash < 0 ? 0 : slash + 1;
    // Searched from the start of the name: "run.v2.png" with "_x" gives "run_x.v2.png".
    const qsizetype dot = base.indexOf(QLatin1Char('.'), nameStart);
    QString name = base;
    name.insert(dot < 0 ? name.size() : dot, tag);
    return name;
}

QString saveWidgetPng(QWidget& widget, const QString& path)
{
    const std::string localPath = QFile::encodeName(path).toStdString();
    try {
        // The picture is encoded in memory first; the file then gets it through the writer every
        // save uses.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(widget.grab().toImage()))
            throw FileWriteError(FileWriteError::Kind::WriteFailed, localPath, ENOMEM);
        AtomicFileWriter file(localPath);
        file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        file.commit();
    } catch (const FileWriteError& error) {
        return fileErrorDetails(error);
    }
    return {};
}
