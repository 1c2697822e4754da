// A console reporter that ends with the median over side-by-side pairs of each measured/baseline
// ratio. Pairs are benchmarks registered as "<name> #<pair>" with one iteration in real time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class PairReporter : public benchmark::ConsoleReporter
{
public:
    using Sides = std::vector<std::pair<std::string, std::string>>;

    PairReporter(int pairs, Sides sides) : pairs_(pairs), sides_(std::move(sides)) {}

    // Keeps the adjusted real time of each plain iteration run that had no error, keyed by its
    // full benchmark name; aggregate rows such as mean or median are skipped, and a repeated name
    // keeps the last time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nmedian of %d side-by-side pairs (real time):\n", pairs_);
        for (const auto& [ours, baseline] : sides_) {
            std::vector<double> ratios;
            for (int pair = 1; pair <= pairs_; ++pair) {
                // The name the library gives a benchmark registered with one iteration and real
                // time, so "ours #3" is looked up as "ours #3/iterations:1/real_time".
                const std::string suffix = " #" + std::to_string(pair) + "/iterations:1/real_time";
                const auto a = seconds_.find(ours + suffix);
                const auto b = seconds_.find(baseline + suffix);
                // A pair whose measured or baseline run is absent or failed is left out of the
                // median.
                if (a != seconds_.end() && b != seconds_.end())
                    ratios.push_back(a->second / b->second);
            }
            // A side with no complete pair prints no line.
            if (ratios.empty())
                continue;
            std::sort(ratios.begin(), ratios.end());
            // For an even count the upper middle is taken: with 4 ratios, index 2, the third
            // smallest.
            std::printf("%-14s / %-14s = %.2f (pairs: %.2f to %.2f)\n", ours.c_str(), baseline.c_str(),
                        ratios[ratios.size() / 2], ratios.front(), ratios.back());
        }
    }

private:
    int pairs_;
    Sides sides_;
    std::map<std::string, double> seconds_;
};
