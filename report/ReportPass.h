// The one pass over a run's play records that its report needs: the normal games counted by
// result, the bonus list and the slump line's scan. A long run is read in two parts at once, the
// second on a thread of its own, and the parts are joined to what one pass in order gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "BonusRows.h"
#include "LineDecimation.h"
#include "PlayRecord.h"

// Called with the share of records done, 0 to 100, each time that share changes.
using ReportProgress = std::function<void(int percent)>;

struct ReportPassResult
{
    std::array<std::int64_t, 7> resultCounts{}; // normal games by result code 0 to 6
    std::vector<BonusRow> bonusRows;
    SlumpLineScan lineScan;
};

// Replaces out with the pass over records, reusing its memory. progress, when set, is called with
// every value that (j + 1) / E * 100, truncated, takes for the records j = 0 ... E - 1, in
// increasing order and each once: the positions the progress bar takes while the records are read.
// The second part starts at record secondPartFrom, a multiple of SlumpLineIndex::kFanOut; at 0 or
// at records.size() one thread reads them all. If progress throws, or memory runs out, the second
// thread is stopped and the exception passes on, with out left in an unspecified state.
void runReportPass(std::span<const PlayRecord> records, ReportPassResult& out, const ReportProgress& progress,
                   std::size_t secondPartFrom);

// Where the pass of a run of this many records splits: half way, on a block boundary, when the run
// is long enough for a second thread to pay and the machine has a second core; otherwise at the
// end (one thread).
std::size_t reportPassSplit(std::size_t records);
