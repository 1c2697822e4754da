#include "ui/FileErrorText.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include "record/SimFile.h"

namespace {

bool isWriting(SimFileError::Kind kind)
{
    switch (kind) {
    case SimFileError::Kind::CannotCreate:
    case SimFileError::Kind::WriteFailed:
    case SimFileError::Kind::CannotReplace:
        return true;
    default:
        return false;
    }
}

} // namespace

QString fileErrorReason(int systemError, bool writing)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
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
    default:
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
}

QString fileErrorDetails(const SimFileError& error)
{
    QString text = QStringLiteral("ファイル: ") + QFile::decodeName(QByteArray::fromStdString(error.path()));
    if (error.systemError() != 0)
        text += QStringLiteral("\n理由: ") + fileErrorReason(error.systemError(), isWriting(error.kind()));
    return text;
}
