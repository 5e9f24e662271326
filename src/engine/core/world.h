#pragma once
// The world: every scene object, the frame loop, routines, templates and scenes.
//
// Frame order: input -> first-frame hooks -> fixed physics steps (with their contact and
// trigger callbacks) -> every frame -> routines waiting on frames or seconds -> animation
// (tweens) -> late every frame -> render -> routines waiting for the end of the frame ->
// deferred destruction and scene reload.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/service_table.h"

namespace engine {

struct Time {
    float deltaTime = 0;          // scaled
    float unscaledDeltaTime = 0;  // real
    float timeScale = 1;
    double time = 0;      // scaled seconds since start
    double realTime = 0;  // unscaled seconds since start
    float fixedDeltaTime = 1.0f / 50.0f;
    int maxFixedStepsPerFrame = 8;
    std::uint64_t frameCount = 0;
};

// Engine services that take part in the frame (physics, tweens, rendering, audio). The world
// guards every hook: a throw is logged at error level as "<name> <phase>: <what>" and the frame
// goes on with the next subsystem.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    // How error lines name this subsystem ("physics", "tweens", ...).
    virtual const char* name() const { return "subsystem"; }
    virtual void inputPhase(Input& /*input*/) {}  // right after input is latched
    virtual void fixedStep(float /*dt*/) {}
    virtual void animate(const Time& /*time*/) {}
    virtual void render() {}
    virtual void endFrame() {}
    virtual void objectDestroyed(SceneObject& /*object*/) {}
};

// A named recipe that builds an object tree and returns its root.
struct Template {
    std::string name;
    std::function<SceneObject&(World&, SceneObject* parent)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects
    // A new active object; with a parent, at the parent's origin.
    SceneObject& create(std::string name, SceneObject* parent = nullptr);
    // At the end of the frame.
    void destroy(SceneObject& object);
    void destroy(const Handle<SceneObject>& object);
    // Now: callbacks run and every handle reads empty when this returns.
    void destroyNow(SceneObject& object);
    // Removes one component now (its disabled and destroyed hooks run).
    void destroyComponent(Component& c);
    // Keeps a root object across scene reloads.
    void makePersistent(SceneObject& object);
    const std::vector<SceneObject*>& roots() const { return roots_; }
    std::size_t objectCount() const { return objects_.size(); }
    // First active object with exactly this tag, in tree order; nullptr when none.
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    // By path from a root ("Canvas/HomePanel"); nullptr when missing.
    SceneObject* find(std::string_view path) const;
    // The camera object: the first active one tagged "MainCamera".
    SceneObject* mainCamera() const { return findWithTag("MainCamera"); }
    template <class T>
    T* findComponent() const {
        for (auto* r : roots_)
            if (auto* t = r->getInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents() const {
        std::vector<T*> out;
        for (auto* r : roots_) {
            auto v = r->getAllInChildren<T>();
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }

    // Runs `fn` so that components added inside it get their created/enabled hooks only
    // when it returns, in the order they were added. Nests.
    template <class F>
    decltype(auto) build(F&& fn) {
        BuildScope scope(*this);
        return fn();
    }

    // --- templates
    SceneObject& instantiate(const Template& t, SceneObject* parent = nullptr);
    SceneObject& instantiate(const Template& t, glm::vec3 position, glm::quat rotation,
                             SceneObject* parent = nullptr);
    void registerTemplate(const Template& t);
    const Template& templateNamed(std::string_view name) const;  // throws std::out_of_range

    // --- scenes
    void registerScene(int index, std::function<void(World&)> recipe);
    void loadScene(int index);     // at the end of the frame
    void loadSceneNow(int index);  // throws std::out_of_range for an unknown index
    std::uint64_t sceneLoads() const { return sceneLoads_; }

    // --- the frame
    void frame(float unscaledDeltaTime);
    const Time& time() const { return time_; }
    // Scaled time gathered towards the next fixed step, in [0, fixedDeltaTime) after the steps.
    double fixedStepRemainder() const { return fixedAccumulator_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    void setFocus(bool focused);  // delivered at the next frame's input phase
    bool focused() const { return focused_; }
    bool inFrame() const { return inFrame_; }

    // --- subsystems (kept across scene reloads, in the order added)
    template <class T, class... A>
    T& addSubsystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *s;
        subsystemIndex_[std::type_index(typeid(T))] = s.get();
        subsystems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* subsystem() const {
        auto it = subsystemIndex_.find(std::type_index(typeid(T)));
        return it == subsystemIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // The world's one random generator: never seeded by the game; `--seed` seeds it for tests
    // and replays. Each world has its own, so a second world (the level bot's) draws nothing
    // from this one's sequence.
    Random& random() { return random_; }

    // --- services (engine/core/service_table.h): what the world's code talks to outside the
    // scene (the settings store, devices, ad networks, remote settings...), filled in by whoever
    // sets the world up and destroyed, newest first, when the world ends (after its objects).
    ServiceTable& services() { return services_; }
    const ServiceTable& services() const { return services_; }
    template <class T>
    T& provide(std::unique_ptr<T> service) {
        return services_.provide<T>(std::move(service));
    }
    // Throws MissingServiceError naming T when the world was not given one.
    template <class T>
    T& service() const {
        return services_.get<T>();
    }
    template <class T>
    T* findService() const {
        return services_.find<T>();
    }
    // The T given, or a Fallback made now and kept (a do-nothing stand-in, a slot made on first use).
    template <class T, class Fallback = T, class... A>
    T& serviceOr(A&&... args) {
        return services_.getOr<T, Fallback>(std::forward<A>(args)...);
    }

    // --- hooks for engine services
    // Calls fn(component) for every running component of `object`, each call guarded.
    template <class F>
    void forEachRunning(SceneObject& object, const char* what, F&& fn) {
        auto token = object.handle();
        for (std::size_t i = 0; i < object.components_.size(); ++i) {
            Component* c = object.components_[i].get();
            if (!c->live_) continue;
            guarded(*c, what, [&] { fn(*c); });
            if (!token) return;
        }
    }
    void sendContact(SceneObject& object, const Contact& contact);
    void sendTriggerEntered(SceneObject& object, Collider& other);
    void sendTriggerLeft(SceneObject& object, Collider& other);

    // Objects whose local pose was set since the last take, for services that mirror poses
    // (physics): each listed once, in the order first changed. A moved object stands for its
    // whole subtree. Off until a service asks for it, so nothing piles up.
    void trackPoseChanges(bool on);
    void takeChangedPoses(std::vector<Handle<SceneObject>>& out);
    // A second list of the same kind, of its own, for the render world (which files meshes by
    // where they are): it also lists an object whose sleeping motion woke up, since its pose may
    // have moved while it slept.
    void trackMovesForRender(bool on);
    void takeMovesForRender(std::vector<Handle<SceneObject>>& out);
    // How many objects that list holds now (its dead entries go when their memory does).
    std::size_t movesForRenderListed() const { return renderMoves_.objects.size(); }

    // Runs fn; an exception is logged at error level with the component's object name.
    template <class F>
    void guarded(Component& c, const char* what, F&& fn) {
        try {
            fn();
        } catch (...) {
            reportError(c, what, std::current_exception());
        }
    }
    void reportError(Component& c, const char* what, const std::exception_ptr& e);

private:
    friend class SceneObject;
    friend class Component;
    struct BuildScope {
        explicit BuildScope(World& w);
        ~BuildScope() noexcept(false);
        World& world;
    };
    struct RoutineSlot {
        std::uint64_t id;
        Routine::Handle handle;
        Component* owner;
        std::weak_ptr<bool> ownerToken;
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::uint64_t frame = 0;
        bool running = false;
        bool stopRequested = false;
        bool dead = false;
    };

    void registerComponent(Component& c);
    // Objects moved since the last take, each listed once (`listed` is the subsystem's slot
    // for this list on every object).
    struct MoveList {
        bool SubsystemSlots::*listed;
        bool on = false;
        std::vector<Handle<SceneObject>> objects;

        void note(SceneObject& o) {
            if (!on || o.subsystems_.*listed) return;
            o.subsystems_.*listed = true;
            objects.push_back(o.handle());
        }
        void track(bool turnOn);
        void take(std::vector<Handle<SceneObject>>& out);
        void dropDead() { std::erase_if(objects, [](const Handle<SceneObject>& h) { return !h.alive(); }); }
    };
    void notePoseChanged(SceneObject& o) { poseChanges_.note(o); }
    void noteMovedForRender(SceneObject& o) { renderMoves_.note(o); }
    void refresh(Component& c);
    void refreshTree(SceneObject& o);
    void flushBuild();
    void destroyTree(SceneObject& o);
    void retireComponent(Component& c);
    void releaseObject(SceneObject& o);
    void runDeferredDestroys();
    void collectGarbage();
    // Calls fn(subsystem) for each subsystem in the order added, each call guarded and a
    // throw logged as "<subsystem> <phase>: <what>".
    template <class F>
    void eachSubsystem(const char* phase, F&& fn) {
        for (std::size_t i = 0; i < subsystems_.size(); ++i) {
            Subsystem& s = *subsystems_[i];
            try {
                fn(s);
            } catch (...) {
                reportSubsystemError(s, phase, std::current_exception());
            }
        }
    }
    static void reportSubsystemError(const Subsystem& s, const char* phase, const std::exception_ptr& e);

    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineId id);
    void endRoutine(RoutineSlot& slot);
    void stopRoutinesOf(Component& owner);
    bool routineRunning(RoutineId id) const;
    void step(RoutineSlot& slot);
    void resumeDue(bool endOfFramePhase);
    void compactRoutines();

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    // Components, holes nullptr: every one in creation order; and the running ones with an
    // every-frame or late hook, in the order they started running (a component leaves these
    // two when it stops running, or when its hook turns out to be the default).
    struct ComponentList {
        std::vector<Component*> items;
        std::size_t holes = 0;
    };
    enum ListKind { kAll = 0, kFrame = 1, kLate = 2 };
    ComponentList lists_[3];
    std::vector<Component*>& components_ = lists_[kAll].items;
    void listAdd(ListKind k, Component& c);
    void listRemove(ListKind k, Component& c);
    void listCompact(ListKind k);
    void runFrameHooks(ListKind k);
    // Tagged objects by tag, for findWithTag.
    std::map<std::string, std::vector<SceneObject*>, std::less<>> tagged_;
    void retag(SceneObject& o, std::string tag);
    void untag(SceneObject& o);
    std::vector<Component*> pendingCreate_;
    std::vector<Component*> pendingStart_;
    std::vector<Handle<SceneObject>> pendingDestroy_;
    std::vector<Handle<SceneObject>> destroying_;  // the round being destroyed
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    int buildDepth_ = 0;
    MoveList poseChanges_{&SubsystemSlots::physicsPoseListed};
    MoveList renderMoves_{&SubsystemSlots::renderMoveListed};

    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::uint64_t nextRoutineId_ = 1;
    int routinePhaseDepth_ = 0;

    std::map<std::string, Template, std::less<>> templates_;
    std::map<int, std::function<void(World&)>> scenes_;
    int sceneIndex_ = -1;
    int pendingScene_ = -1;
    std::uint64_t sceneLoads_ = 0;

    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::map<std::type_index, Subsystem*> subsystemIndex_;

    ServiceTable services_;
    Random random_;

    Time time_;
    double fixedAccumulator_ = 0;
    Input input_;
    bool focused_ = true;
    std::vector<bool> focusQueue_;
    bool inFrame_ = false;
};

}  // namespace engine
