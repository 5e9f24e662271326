/*
 * Keeps an object's place in the tree, its pose and its active state consistent. Only the local
 * pose is stored; world values are derived through the parents, and the world matrix is cached
 * until a pose on the way up changes. Pose accessors wake a sleeping motion before touching the
 * fields, and writers finish with touched(), which drops cached matrices and tells the world. Tree
 * and active changes update the flags down the subtree first and then let the world react.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"

namespace engine {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

// Handles test this flag as well as the token's lifetime, so they read empty even if someone still
// shares the token.
SceneObject::~SceneObject() { *token_ = false; }

std::string SceneObject::path() const {
    std::string p = name_;
    for (auto* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

void SceneObject::setTag(std::string tag) {
    if (tag != tag_) world_->retag(*this, std::move(tag));
}

void SceneObject::setActive(bool on) {
    if (destroyed_ || activeSelf_ == on) return;
    activeSelf_ = on;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    world_->refreshTree(*this);
}

// Needs the parent's flag to be current already, hence the walk from the top down. With B switched
// off under A, B's child C is inactive though its own switch is on; turning B on restores C.
void SceneObject::refreshActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_ && !destroyed_;
    for (auto* c : children_) c->refreshActive(activeInHierarchy_);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_ || destroyed_) return;
    // A cycle would make upward walks such as path() endless. The check comes before any change,
    // so a throw leaves the tree as it was.
    if (parent && (parent == this || parent->isDescendantOf(*this)))
        throw std::invalid_argument("'" + name_ + "' can't be parented under its own descendant");
    glm::vec3 wp{}, ws{};
    glm::quat wr{};
    // The world pose has to be read while the old parent is still linked.
    if (keepWorldPose) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parent_) {
        std::erase(parent_->children_, this);
    } else {
        std::erase(world_->roots_, this);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        world_->roots_.push_back(this);
    }
    // The setters now solve against the new parent. Scale is divided per axis: world scale 2 under
    // a parent of scale 4 becomes local 0.5. Where the parent's scale is nearly zero, the world
    // value is kept instead of dividing.
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        auto safe = [](float a, float b) { return std::abs(b) < 1e-8f ? a : a / b; };
        localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
    }
    // Needed even when the local pose is kept, since the new parent alone changes the world
    // matrix; it also covers the direct write to localScale_ above.
    touched();
    bool was = activeInHierarchy_;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (was != activeInHierarchy_) world_->refreshTree(*this);
}

SceneObject& SceneObject::child(std::size_t index) const {
    if (index >= children_.size())
        throw std::out_of_range("'" + name_ + "' has no child " + std::to_string(index) + " (it has " +
                                std::to_string(children_.size()) + ")");
    return *children_[index];
}

// Each step looks only at direct children, and the first one with the name wins. Empty parts are
// skipped, so "a//b" equals "a/b", and an empty path gives the object itself.
SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const SceneObject* next = nullptr;
        for (auto* c : cur->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<SceneObject*>(cur);
}

SceneObject& SceneObject::require(std::string_view path) const {
    if (auto* o = find(path)) return *o;
    throw MissingObjectError("'" + name_ + "' has no descendant at '" + std::string(path) + "'");
}

std::size_t SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->roots_;
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void SceneObject::setSiblingIndex(std::size_t index) {
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    // Erased first, so the index counts positions without this object: in [A, B, C], moving A to 2
    // gives [B, C, A]. Larger indexes go to the end.
    std::erase(list, this);
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    for (auto* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

// --- pose

namespace {
constexpr float kDeg = 57.29577951308232f;

glm::quat fromEulerZXY(glm::vec3 deg) {
    glm::vec3 r = deg / kDeg;
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

// Maps to [0, 360): -90 becomes 270 and 725 becomes 5. Values just under 360 become 0, so rounding
// noise such as -0.0001 doesn't read as a full turn.
float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 359.9995f) a = 0;
    return a;
}

// Inverts fromEulerZXY through the matrix entries. X comes from asin and so lies within 90 degrees
// of zero before wrapping; other angles read back as an equivalent triple, for example (120, 0, 0)
// as (60, 180, 180).
glm::vec3 toEulerZXY(glm::quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm stores columns first; R(i, j) is row i, column j.
    auto R = [&](int i, int j) { return m[j][i]; };
    // Rounding can push the entry slightly past 1, where asin would give NaN.
    float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // With X at about 90 degrees either way, Y and Z turn about the same axis, so Z is set to
        // 0 and Y takes the whole turn.
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0;
    }
    return {wrap360(x * kDeg), wrap360(y * kDeg), wrap360(z * kDeg)};
}
}  // namespace

glm::vec3 SceneObject::localEulerAngles() const {
    awaken();
    return toEulerZXY(localRotation_);
}
void SceneObject::setLocalEulerAngles(glm::vec3 degrees) {
    awaken();
    localRotation_ = fromEulerZXY(degrees);
    touched();
}
glm::vec3 SceneObject::eulerAngles() const { return toEulerZXY(rotation()); }
void SceneObject::setEulerAngles(glm::vec3 degrees) { setRotation(fromEulerZXY(degrees)); }

// Reads the fields without waking a sleeper; worldMatrix() has woken the whole chain before this
// runs.
glm::mat4 SceneObject::rawLocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

const glm::mat4& SceneObject::cachedWorld() const {
    if (!worldValid_) {
        // The recursion validates the parents first, so a valid cache implies valid ones above it.
        // invalidateWorld() relies on this to stop early.
        worldCache_ = parent_ ? parent_->cachedWorld() * rawLocalMatrix() : rawLocalMatrix();
        worldValid_ = true;
    }
    return worldCache_;
}

void SceneObject::invalidateWorld() {
    if (!worldValid_) return;  // and so none below is valid either
    worldValid_ = false;
    for (auto* c : children_) c->invalidateWorld();
}

glm::mat4 SceneObject::worldMatrix() const {
    // Sleeping motions on the way up come up to date first (and invalidate what they move).
    for (const SceneObject* p = this; p; p = p->parent_) p->awaken();
    return cachedWorld();
}

glm::vec3 SceneObject::position() const {
    awaken();
    return parent_ ? glm::vec3(parent_->worldMatrix() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}

void SceneObject::setPosition(glm::vec3 world) {
    awaken();
    localPosition_ = parent_ ? glm::vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.0f)) : world;
    touched();
}

// Composed from quaternions, not taken from the world matrix, so scale can't distort it.
glm::quat SceneObject::rotation() const {
    awaken();
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void SceneObject::setRotation(glm::quat world) {
    awaken();
    world = glm::normalize(world);
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
    touched();
}

// A per-axis product that ignores rotation between levels. Under a parent scaled (2, 1, 1), a unit
// child turned 90 degrees about Z still reports (2, 1, 1), though its local Y is what gets
// stretched.
glm::vec3 SceneObject::lossyScale() const {
    awaken();
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 SceneObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 SceneObject::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 SceneObject::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 SceneObject::transformPoint(glm::vec3 local) const {
    return glm::vec3(worldMatrix() * glm::vec4(local, 1.0f));
}
glm::vec3 SceneObject::inverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(glm::inverse(worldMatrix()) * glm::vec4(world, 1.0f));
}
// Undoes rotation only, so the length is kept and position and scale play no part.
glm::vec3 SceneObject::inverseTransformDirection(glm::vec3 world) const {
    return glm::inverse(rotation()) * world;
}

void SceneObject::lookAt(glm::vec3 target, glm::vec3 worldUp) {
    glm::vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    glm::vec3 z = glm::normalize(dir);
    glm::vec3 x = glm::cross(worldUp, z);
    // An up vector parallel to the view direction gives a zero cross product. Looking straight up
    // with the default up, this yields x = (-1, 0, 0); the next fallback serves when the direction
    // lies along Z as well.
    if (glm::dot(x, x) < 1e-10f) x = glm::cross(glm::vec3(0, 0, 1), z);
    if (glm::dot(x, x) < 1e-10f) x = glm::vec3(1, 0, 0);
    x = glm::normalize(x);
    glm::vec3 y = glm::cross(z, x);
    setRotation(glm::quat_cast(glm::mat3(x, y, z)));
}

void SceneObject::touched() {
    invalidateWorld();
    if (destroyed_) return;
    world_->notePoseChanged(*this);
    world_->noteMovedForRender(*this);
}

void SceneObject::setSleeper(PoseSleeper* s) {
    // The renderer skips sleeping objects, so one whose sleeper is cleared is listed as moved for
    // it to pick up.
    if (subsystems_.sleeper && !s && !destroyed_) world_->noteMovedForRender(*this);
    subsystems_.sleeper = s;
}

// --- components

void SceneObject::attach(std::unique_ptr<Component> c) {
    if (destroyed_) throw MissingObjectError("can't add a component to destroyed object '" + name_ + "'");
    // The owner is set before registration so the world receives a component that already knows
    // its object. The reference is taken before the move empties c.
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->registerComponent(ref);
}

void SceneObject::removeComponent(Component& c) { world_->destroyComponent(c); }

}  // namespace engine
