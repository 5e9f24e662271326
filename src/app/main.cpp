#include "app/lib/game_setup.h"
#include "engine/runtime/runtime.h"

int main(int argc, char** argv) { return engine::runMain(argc, argv, zavtik::setupGame); }
