// estimate --csv: a hall's data at once, one setting posterior per machine.
#pragma once

#include <iosfwd>

struct EstimateOptions;

// Reads the CSV named by options.csv ("-": *options.input), whose header names at least games,
// big and reg, and prints one row per machine: its columns as they came, then the posterior, as
// CSV or with options.json as a JSON array. Every row is checked before anything is printed; the
// first bad one throws AnalysisInputError naming its line.
int hallEstimateCommand(const EstimateOptions& options, std::ostream& out);
