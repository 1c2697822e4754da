// The Japanese text of a failed Open or Save: the file's path and a short reason for the usual
// causes, the system's own text only for a cause not among them.
#pragma once

#include <QString>

class FileWriteError;
class SimFileError;

// "ファイル: <path>" and, where the system gave a cause, "理由: <reason>", one per line.
QString fileErrorDetails(const SimFileError& error);
// The same for any file that could not be written (.sim, CSV, PNG).
QString fileErrorDetails(const FileWriteError& error);

// The reason for errno `systemError`; writing tells a missing folder from a missing file.
QString fileErrorReason(int systemError, bool writing);
