/*
 * Builds a run's file name by inserting its setting, game count and index into the user's base
 * name.
 */
#include "record/BatchFileName.h"

std::string batchFileName(const std::string& base, int setting, int games, int index)
{
    const std::string tag = std::to_string(setting) + '_' + std::to_string(games) + '_' + std::to_string(index);
    const std::size_t slash = base.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Searching from nameStart skips dots in folder names: "a.b/run" has none after 4, giving
    // "a.b/4_500_1run".
    const std::size_t dot = base.find('.', nameStart);

    std::string name = base;
    name.insert(dot == std::string::npos ? nameStart : dot, tag);
    return name;
}
