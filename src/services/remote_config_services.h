#pragma once
// The desktop remote-settings services, provided into a world: the HTTP remote configuration
// client (settings from data/remote_config.json and ZAVTIK_CONFIG_URL, cache in the data dir)
// and the notification schedule file in the data dir. The world owns them: they end with it,
// a fetch still in flight cancelled and its thread joined.
#include "engine/core/world.h"

namespace zavtik {

// Main thread, before the game scene's objects are enabled. The data dir is the world's
// `engine::DataDirectory`; with no notification schedule when there is none to be had.
void installDesktopRemoteServices(engine::World& world);

}  // namespace zavtik
