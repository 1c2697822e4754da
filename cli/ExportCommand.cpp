// dizaruvad-cli export: a .sim file's play history as CSV.
#include <ostream>

#include "analysis/CsvFiles.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "record/SimFile.h"

int exportCommand(const ExportOptions& options, std::ostream& out)
{
    if (options.out && options.out->empty())
        throw CliUsageError("--out needs a file name");
    const SimFileContents contents = readSimFile(options.file);
    if (options.out) {
        writeHistoryCsvFile(*options.out, contents.history);
        out << *options.out << '\n'; // as run names the files it writes
    } else
        writeHistoryCsv(out, contents.history);
    return kCliOk;
}
