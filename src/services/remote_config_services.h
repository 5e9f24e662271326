#pragma once
// The desktop remote-settings services, made current for the game: the HTTP remote
// configuration client (settings from data/remote_config.json and ZAVTIK_CONFIG_URL, cache in
// the data dir) and the notification schedule file in the data dir.
//
// Call from the main thread before the game scene's objects are enabled. Made once per
// process and kept; made again only when the data dir has changed since (a test or a second
// run with another --data-dir), waiting for a fetch still in flight of the old client.
namespace engine {
class World;
}
namespace zavtik {

void UseDesktopRemoteServices(engine::World& world);

}  // namespace zavtik
