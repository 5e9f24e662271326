#pragma once
// Wires the calls that lower subsystems make into higher ones (the shell and the runner into
// the shop and the ad mediator). Each link calls the higher singleton exactly as a direct call
// would, so a missing instance logs its own "... is Null" line. Safe to call more than once.
namespace engine {
class World;
}

namespace zavtik {
// Fills in the world's ShellLinks and RunnerLinks.
void linkSubsystems(engine::World& world);
}
