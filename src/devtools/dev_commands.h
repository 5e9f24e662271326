#pragma once
// The designers' commands of the game binary:
//   zavtik --validate-levels LEVELS [--seed N]   the level bot plays each level; one line each
//   zavtik --level-report N --out FILE.png [--seed N]
// LEVELS is a level, a range or a list of them: "3", "1-8", "1-8,12,20-24" (levels 1 to 9999,
// at most 500 in all). Levels after the last hand-built one (from 9 on as shipped) are
// generated: each is played with the seed N when given, else with its own number as the seed;
// hand-built ones with seed 1 unless given.
#include <optional>
#include <string>
#include <vector>

namespace zavtik::devtools {

// nullopt when the command line is not one of these (the game runs as usual); else the exit
// code: 0 all levels finished / report written, 1 a level not finished or the picture not
// written, 2 a usage error (message on stderr, naming the option).
std::optional<int> runDevCommand(int argc, char** argv);

// Throws std::invalid_argument with the reason.
std::vector<int> parseLevelList(const std::string& text);

}  // namespace zavtik::devtools
