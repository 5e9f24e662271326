#pragma once
// Scene objects: a name, a tag, an active switch, a transform in a parent/children tree,
// and components.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/type_name.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {

class World;
class SceneObject;

// Something that lets an object's pose fall behind while no one looks at it (a motion put to
// sleep far from the camera). Every read or write of a sleeping object's pose asks it to bring
// the object up to date first, so no reader can tell the object slept.
class PoseSleeper {
public:
    virtual void catchUp(SceneObject& object) = 0;

protected:
    ~PoseSleeper() = default;
};

// What the engine's subsystems keep on each object, one slot each, so that none of them looks
// objects up in a table of its own every frame. Only the subsystem named writes its slot.
struct SubsystemSlots {
    // Tweens: the motion of this object that is asleep, while it is (see PoseSleeper).
    PoseSleeper* sleeper = nullptr;
    // Physics: listed in the world's changed poses since the last take (World::takeChangedPoses).
    bool physicsPoseListed = false;
    // Render: listed in the world's moves for the render world (World::takeMovesForRender).
    bool renderMoveListed = false;
};

class SceneObject {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    // "a/b/c" from the root.
    std::string path() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool destroyed() const { return destroyed_; }
    bool persistent() const { return persistent_; }

    Handle<SceneObject> handle() const { return {const_cast<SceneObject*>(this), token_}; }

    // --- hierarchy
    SceneObject* parent() const { return parent_; }
    // keepWorldPose: the object stays where it is in the world; otherwise its local pose is kept.
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    const std::vector<SceneObject*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    SceneObject& child(std::size_t index) const;  // throws std::out_of_range
    // A descendant by a path of names separated by '/'; nullptr when missing.
    SceneObject* find(std::string_view path) const;
    SceneObject& require(std::string_view path) const;  // throws MissingObjectError
    std::size_t siblingIndex() const;
    void setSiblingIndex(std::size_t index);
    bool isDescendantOf(const SceneObject& other) const;

    // --- pose (rotations are quaternions; Euler helpers are in degrees, applied Z, X, then Y)
    glm::vec3 localPosition() const {
        awaken();
        return localPosition_;
    }
    void setLocalPosition(glm::vec3 p) {
        awaken();
        localPosition_ = p;
        touched();
    }
    glm::quat localRotation() const {
        awaken();
        return localRotation_;
    }
    void setLocalRotation(glm::quat q) {
        awaken();
        localRotation_ = glm::normalize(q);
        touched();
    }
    glm::vec3 localScale() const {
        awaken();
        return localScale_;
    }
    void setLocalScale(glm::vec3 s) {
        awaken();
        localScale_ = s;
        touched();
    }
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 position() const;
    void setPosition(glm::vec3 world);
    glm::quat rotation() const;
    void setRotation(glm::quat world);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    glm::vec3 lossyScale() const;

    glm::mat4 worldMatrix() const;
    glm::vec3 forward() const;  // +z
    glm::vec3 right() const;    // +x
    glm::vec3 up() const;       // +y
    glm::vec3 transformPoint(glm::vec3 local) const;
    glm::vec3 inverseTransformPoint(glm::vec3 world) const;
    glm::vec3 inverseTransformDirection(glm::vec3 world) const;
    void translate(glm::vec3 worldDelta) { setPosition(position() + worldDelta); }
    // Turns +z towards the target.
    void lookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});

    // --- components
    template <class T, class... A>
    T& add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    T& require() const {
        if (auto* t = get<T>()) return *t;
        throw MissingObjectError("'" + name_ + "' has no component " + readableTypeName(typeid(T)));
    }
    // This object first, then descendants depth first.
    template <class T>
    T* getInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = get<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void removeComponent(Component& c);  // destroys it now

    // --- sleeping (see PoseSleeper): the object, or one above it, has a motion that is asleep.
    // The renderer skips sleeping objects (they sleep only where the camera cannot see them).
    bool asleep() const { return subsystems_.sleeper != nullptr; }
    PoseSleeper* sleeper() const { return subsystems_.sleeper; }
    void setSleeper(PoseSleeper* s);

private:
    friend class World;
    friend class Component;
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    void touched();  // the local pose changed
    // The world matrix, kept until the pose of the object or of one above it changes.
    const glm::mat4& cachedWorld() const;
    glm::mat4 rawLocalMatrix() const;
    void invalidateWorld();
    void awaken() const {
        if (subsystems_.sleeper) [[unlikely]]
            subsystems_.sleeper->catchUp(const_cast<SceneObject&>(*this));
    }
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        for (auto* ch : children_) ch->collect<T>(out, includeInactive);
    }

    World* world_;
    std::string name_;
    std::string tag_;
    LifeToken token_ = std::make_shared<bool>(true);
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    SubsystemSlots subsystems_;
    mutable glm::mat4 worldCache_{1.0f};
    mutable bool worldValid_ = false;  // false here means false for every descendant too
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
    bool persistent_ = false;
    std::size_t index_ = 0;  // in the world's object list
    std::size_t tagSlot_ = 0;  // in the world's list of objects with this tag
};

}  // namespace engine
