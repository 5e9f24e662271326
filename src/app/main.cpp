#include "app/lib/game_setup.h"
#include "devtools/dev_commands.h"
#include "engine/runtime/runtime.h"

int main(int argc, char** argv) {
    if (auto code = zavtik::devtools::runDevCommand(argc, argv)) return *code;
    return engine::runMain(argc, argv, zavtik::setupGame);
}
