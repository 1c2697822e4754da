// Any bytes as a .sim file, through the reader, the report of the run, and the chart data of the
// slump graph and the bonus graph at several zooms: the path of opening a file in the window.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "fuzz/Scratch.h"
#include "record/SimFile.h"
#include "report/LineDecimation.h"
#include "report/RunReport.h"

namespace {

// The views the window can ask for: the whole run, the halves, a narrow window around a point
// the input picks, windows reaching far beyond the values a file can hold, and plots of one,
// a few and many pixels. Most plots are small: clearing the cell map of a large one for every
// series would take most of the time of a run.
std::vector<PlotWindow> windowsFor(const SlumpLineIndex& line, const std::uint8_t* data, std::size_t size)
{
    const double first = line.x(0);
    const double last = line.x(line.size() - 1);
    const double low = line.minY();
    const double high = line.maxY();
    const double pick = line.x(size > 12 ? data[12] % line.size() : 0);
    constexpr double kFar = 4.0e9;
    return {
        {first, last, low, high, 800, 300},
        {first, (first + last) / 2, low, high, 160, 60},
        {(first + last) / 2, last, low, (low + high) / 2, 97, 61},
        {pick - 2, pick + 2, low - 1, high + 1, 3, 2},
        {pick, pick, low, low, 1, 1},
        {-kFar, kFar, -kFar, kFar, 128, 96},
        {last, first, high, low, 50, 20},
        {double(std::numeric_limits<std::int32_t>::min()), double(std::numeric_limits<std::int32_t>::max()), low, high,
         4096, 1},
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A fresh file each time: ext4 starts writing out a file truncated right after being written.
    const std::string path = (scratchFolder() / "input.sim").string();
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    SimFileContents contents;
    try {
        readSimFile(path, contents, {0, [] { return std::optional<std::uint64_t>(std::uint64_t{1} << 30); }});
    } catch (const SimFileError&) {
        return 0;
    }

    const RunReport report(std::move(contents.history));
    volatile std::size_t sink = report.summaryText().size();
    for (const SmallWinRow& row : report.smallWinRows())
        sink = sink + row.rate.size() + row.inverseRate.size();
    const std::span<const BonusRow> bonusRows = report.bonusRows();
    for (std::size_t i = 0; i < bonusRows.size(); ++i) {
        sink = sink + bonusRowTexts(bonusRows[i])[3].size();
        sink = sink + static_cast<std::size_t>(bonusBarOf(i, bonusRows[i]).height);
    }
    for (const GameRow& row : report.gameRows())
        sink = sink + GameRowTexts(row).symbol().size();

    SlumpLineIndex line(report.gameRows());
    std::vector<ChartPoint> points;
    std::vector<std::vector<ChartPoint>> markers;
    for (int code = 0; code < 8; ++code)
        markers.push_back(markerPoints(line.rows(), static_cast<NormalResultCode>(code)));
    MarkerThinner thinner;
    for (const PlotWindow& window : windowsFor(line, data, size)) {
        decimateSlumpLine(line, window.xMin, window.xMax, window.width, points);
        for (const std::vector<ChartPoint>& series : markers)
            thinner.thin(series, window, points);
    }
    return 0;
}
