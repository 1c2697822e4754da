// File names of the runs of a batch: the name the user chose, tagged with each run's setting,
// game count and number.
#pragma once

#include <string>

// Inserts "<setting>_<games>_<index>" in front of the first "." of the file's own name (after the
// last '/'), or in front of the whole file name when it holds no ".". Folder names are never
// touched. "run.sim", 4, 500, 1 gives "run4_500_1.sim".
std::string batchFileName(const std::string& base, int setting, int games, int index);
