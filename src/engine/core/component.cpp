/*
 * Forwards a component's requests to its object and world, so all but setEnabled() need an
 * attached object.
 */
#include "engine/core/component.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

// Handles are given this same token, so clearing it marks the component as gone for them.
Component::~Component() { *token_ = false; }

World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name(); }

void Component::setEnabled(bool on) {
    if (enabledSelf_ == on) return;
    enabledSelf_ = on;
    // Without an object only the switch is stored.
    if (object_ && !destroyed_) object_->world().refresh(*this);
}

RoutineId Component::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(id); }
bool Component::routineRunning(RoutineId id) const { return world().routineRunning(id); }

}  // namespace engine
