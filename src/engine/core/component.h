#pragma once
// The base of every behaviour attached to a scene object. The world calls the
// protected hooks; game code overrides the ones it needs.
#include <string>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class World;
class Collider;  // physics
struct Contact;  // physics

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    World& world() const;
    const std::string& name() const;  // the object's name

    // The component's own switch; it runs only while this is on and its object is
    // active in the hierarchy.
    bool enabled() const { return enabledSelf_; }
    void setEnabled(bool on);
    bool activeAndEnabled() const { return live_; }
    bool destroyed() const { return destroyed_; }

    Handle<Component> handle() const { return {const_cast<Component*>(this), token_}; }
    template <class T>
    Handle<T> handleAs() const {
        return {dynamic_cast<T*>(const_cast<Component*>(this)), token_};
    }

    // Routines owned by this component. start runs the first step at once.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    bool routineRunning(RoutineId id) const;

protected:
    // Once, when the object first is (or becomes) active; inside the create call.
    virtual void onCreated() {}
    // Each time the component starts running (switched on, object activated).
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    // Once, in the frame after it was first enabled, before its first onFrame.
    virtual void onFirstFrame() {}
    // The defaults do nothing and tell the world this component needs no such calls, so only
    // components that override them are visited each frame (an override must not call them).
    virtual void onFrame() { wantsFrame_ = false; }
    virtual void onLateFrame() { wantsLateFrame_ = false; }
    // Physics: a new solid contact, entering and leaving a trigger volume. `other` is
    // the other side's collider.
    virtual void onContact(const Contact& /*contact*/) {}
    virtual void onTriggerEntered(Collider& /*other*/) {}
    virtual void onTriggerLeft(Collider& /*other*/) {}
    virtual void onFocusChanged(bool /*focused*/) {}
    virtual void onDestroyed() {}

private:
    friend class World;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    LifeToken token_ = std::make_shared<bool>(true);
    std::size_t slots_[3] = {0, 0, 0};  // in the world's lists: all, every frame, late
    bool wantsFrame_ = true;
    bool wantsLateFrame_ = true;
    bool enabledSelf_ = true;
    bool created_ = false;
    bool live_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    bool pendingCreate_ = false;
};

}  // namespace engine
