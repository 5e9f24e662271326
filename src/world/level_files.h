#pragma once
// Which hand-built levels there are: every data/levels/level<N>.json from level1.json on with
// no number missing. A file that is not used (level10.json with level9.json missing, or a name
// that is not level<N>.json) is named, with why, in one error line when the levels are
// looked up; the levels after the last hand-built one are generated.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace zavtik {

struct HandBuiltLevels {
    int count = 0;                     // levels 1..count have a file
    std::vector<std::string> ignored;  // "level10.json (level9.json is missing)", in name order
    std::string unreadable;            // why the folder could not be read, or empty
};

// Looks at the data directory's levels/ folder now; a folder that is missing or can't be read
// means no hand-built levels, and says why in `unreadable`.
HandBuiltLevels findHandBuiltLevels();

// The levels of this world's run: looked up once, on first use, and the ignored files logged then.
const HandBuiltLevels& HandBuiltLevelsOf(engine::World& world);

}  // namespace zavtik
