// dizaruvad-cli export: a .sim file's play history as CSV.
#include <memory>
#include <ostream>

#include "analysis/CsvFiles.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/FileTally.h"
#include "record/SimFile.h"

int exportCommand(const ExportOptions& options, std::ostream& out)
{
    if (options.out && options.out->empty())
        throw CliUsageError("--out needs a file name, or - for standard output");
    // The whole history is read first (a pipe held to the memory left): a file that cannot be
    // shown writes nothing.
    const std::unique_ptr<SimFileReader> reader = openSimFile(options.file);
    PlayHistory history;
    reader->readAll(history);
    reader->checkShowable();
    if (options.out && *options.out != "-") {
        writeHistoryCsvFile(*options.out, history);
        out << *options.out << '\n'; // as run names the files it writes
    } else
        writeHistoryCsv(out, history);
    return kCliOk;
}
