/*
 * Turns the path and errno carried by a failed read or write into Japanese detail text. The path
 * line is always present; the reason line appears only when the error carries a nonzero errno.
 * Known errnos map to fixed reasons, and any other falls back to strerror in the local encoding.
 */
#include "ui/FileErrorText.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include "platform/AtomicFileWriter.h"
#include "record/SimFile.h"

namespace {

QString details(const std::string& path, int systemError, bool writing)
{
    QString text = QStringLiteral("ファイル: ") + QFile::decodeName(QByteArray::fromStdString(path));
    // Zero means no system cause was recorded, so the reason line is left out entirely.
    if (systemError != 0)
        text += QStringLiteral("\n理由: ") + fileErrorReason(systemError, writing);
    return text;
}

} // namespace

QString fileErrorReason(int systemError, bool writing)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
        // When writing, the file itself is being created, so ENOENT points at a missing folder;
        // when reading, it is the file that is missing.
        return writing ? QStringLiteral("保存先のフォルダがありません。") : QStringLiteral("ファイルがありません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが許可されていません。");
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです。");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダです。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます。");
    case ENOMEM:
        return QStringLiteral("メモリが足りません。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが循環しています。");
    default:
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
}

QString fileErrorDetails(const SimFileError& error)
{
    return details(error.path(), error.systemError(), false);
}

QString fileErrorDetails(const FileWriteError& error)
{
    return details(error.path(), error.systemError(), true);
}
