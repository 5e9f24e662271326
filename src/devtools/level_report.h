#pragma once
// The level seen from above, as a PNG for designers: the road and its segments, the lanes,
// the coins, each obstacle with the area its motion sweeps (light) and where it stood when
// the runner passed (solid; orange for what is jumped, violet for what is slid under, red
// for what neither clears), the bot's path (cyan running, green in the air, magenta
// sliding), its strokes (white ticks) and its three tightest moments (yellow rings, tied to
// their obstacle). Forward is up; the finish line is the checkered strip at the top.
#include <string>

#include "devtools/level_bot.h"

namespace zavtik::devtools {

// Writes the picture; false (and a reason) when the file can't be written.
bool writeLevelReport(const LevelVerdict& verdict, const std::string& pngPath, std::string* error);

}  // namespace zavtik::devtools
