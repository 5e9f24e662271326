// What each kind of tween drives: creation, start values, "from" set-up, and the value
// written every frame.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/random.h"
#include "engine/tween/tween_slot.h"

namespace engine {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;

// Euler degrees applied Z, X, then Y: the transform's own convention.
glm::quat quatFromEuler(glm::vec3 deg) {
    // The product turns a vector by its rightmost factor first, so the order of the factors below
    // is what sets the Z, X, Y order; swapping them gives another rotation.
    glm::vec3 r = deg * kDegToRad;
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

// Brings an angle into [-180, 180): 270 becomes 450, then 90, then -90. fmod keeps the sign of its
// input, so -190 gives -10 and needs the extra 360 to come out as 170. Exactly 180 comes out as
// -180.
float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}
glm::vec3 wrap180(glm::vec3 v) { return {wrap180(v.x), wrap180(v.y), wrap180(v.z)}; }

// The shortest turn of a rotation, as an axis and an angle in [0, pi].
void axisAngle(glm::quat d, glm::vec3& axis, float& angle) {
    d = glm::normalize(d);
    // q and -q are the same rotation; the one with w >= 0 has a half angle of at most 90 degrees,
    // which makes the turn the short way round.
    if (d.w < 0) d = -d;
    float w = std::clamp(d.w, -1.0f, 1.0f);
    float sinHalf = std::sqrt(std::max(0.0f, 1.0f - w * w));
    // With almost no turn there is no axis to find and the division below would blow up, so a unit
    // axis with angle 0 stands in.
    if (sinHalf < 1e-7f) {
        axis = {0, 1, 0};
        angle = 0;
        return;
    }
    axis = glm::vec3(d.x, d.y, d.z) / sinHalf;
    angle = 2.0f * std::acos(w);
}

// Draws points in a cube and keeps those inside the unit ball, so directions towards the corners
// are not favoured. Points close to the centre are drawn again because their length is too small
// to divide by. About half the draws fit; after 16 misses the X axis is used, so the loop is
// bounded.
glm::vec3 randomUnit(Random& r) {
    for (int i = 0; i < 16; ++i) {
        glm::vec3 v(r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f));
        float len2 = glm::dot(v, v);
        if (len2 > 1e-4f && len2 <= 1.0f) return v / std::sqrt(len2);
    }
    return {1, 0, 0};
}

// Straight back from `dir`, turned away by up to `randomness` degrees about a random axis.
glm::vec3 deviate(Random& r, glm::vec3 dir, float randomness) {
    glm::vec3 back = -dir;
    // The cross product gives an axis at right angles to `back`. It vanishes when the random
    // vector is parallel to it; Y and then X are tried, and `back` cannot be parallel to both.
    glm::vec3 axis = glm::cross(back, randomUnit(r));
    if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(back, glm::vec3(0, 1, 0));
    if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(back, glm::vec3(1, 0, 0));
    float angle = r.range(-randomness, randomness) * kDegToRad;
    return glm::normalize(glm::angleAxis(angle, glm::normalize(axis)) * back);
}
}  // namespace

// --- creation

TweenHandle Tweens::moveAxes(SceneObject& o, Axis axes, glm::vec3 end, float duration, Space space) {
    // The slot is filled in only when create hands one out; with a null slot the handle goes back
    // as create made it. The other creators follow the same pattern.
    Slot* s;
    TweenHandle h = create(o, Kind::Position, duration, s);
    if (s) {
        s->axes = static_cast<std::uint8_t>(axes);
        s->space = space;
        s->given = end;
    }
    return h;
}

TweenHandle Tweens::move(SceneObject& o, glm::vec3 end, float duration, Space space) {
    return moveAxes(o, Axis::All, end, duration, space);
}
TweenHandle Tweens::moveX(SceneObject& o, float x, float duration, Space space) {
    // The zeros are placeholders: writeVec replaces every axis not named in `axes` with the
    // target's current value.
    return moveAxes(o, Axis::X, {x, 0, 0}, duration, space);
}
TweenHandle Tweens::moveY(SceneObject& o, float y, float duration, Space space) {
    return moveAxes(o, Axis::Y, {0, y, 0}, duration, space);
}
TweenHandle Tweens::moveZ(SceneObject& o, float z, float duration, Space space) {
    return moveAxes(o, Axis::Z, {0, 0, z}, duration, space);
}

TweenHandle Tweens::rotate(SceneObject& o, glm::vec3 eulerDegrees, float duration, Space space) {
    Slot* s;
    TweenHandle h = create(o, Kind::Rotation, duration, s);
    if (s) {
        s->space = space;
        // Keeps the goal as degrees, so that startup can work out the change for each angle. The
        // quaternion overload leaves this alone and works on whole rotations.
        s->eulerMode = true;
        s->given = eulerDegrees;
    }
    return h;
}

TweenHandle Tweens::rotate(SceneObject& o, glm::quat end, float duration, Space space) {
    Slot* s;
    TweenHandle h = create(o, Kind::Rotation, duration, s);
    if (s) {
        s->space = space;
        s->givenQ = glm::normalize(end);
    }
    return h;
}

TweenHandle Tweens::scale(SceneObject& o, glm::vec3 end, float duration) {
    Slot* s;
    TweenHandle h = create(o, Kind::Scale, duration, s);
    if (s) s->given = end;
    return h;
}

TweenHandle Tweens::lookAt(SceneObject& o, glm::vec3 point, float duration, glm::vec3 worldUp) {
    Slot* s;
    TweenHandle h = create(o, Kind::LookAt, duration, s);
    if (s) {
        // Only the point is stored. startup turns it into an end rotation once, from where the
        // object stands then, so later movement of the object does not change the goal.
        s->given = point;
        s->worldUp = worldUp;
    }
    return h;
}

TweenHandle Tweens::shakePosition(SceneObject& o, float duration, float strength, int vibrato, float randomness,
                                  bool snap, bool fadeOut) {
    return shakePosition(o, duration, glm::vec3(strength), vibrato, randomness, snap, fadeOut);
}

TweenHandle Tweens::shakePosition(SceneObject& o, float duration, glm::vec3 strength, int vibrato, float randomness,
                                  bool snap, bool fadeOut) {
    Slot* s;
    TweenHandle h = create(o, Kind::Shake, duration, s);
    if (!s) return h;
    s->space = Space::Local;
    // An explicit curve keeps the shake from taking the default ease: progress must run evenly
    // through the path for its points to be evenly spaced in time.
    s->ease = Ease::Linear;
    s->snap = snap;
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    // Points per second times seconds: vibrato 10 over 0.5 s gives 5. At least 2 are needed, one
    // offset and the closing zero, which also keeps n - 1 from being zero in the fade below.
    int n = std::max(2, static_cast<int>(static_cast<float>(std::max(0, vibrato)) * s->duration));
    n = std::min(n, 4096);
    s->path.assign(static_cast<std::size_t>(n), glm::vec3(0.0f));
    glm::vec3 dir = randomUnit(o.world().random());
    // Stops one short of the end: the last point stays zero, so the shake finishes at its origin
    // even without fading. With n = 5 and fadeOut the strengths are 1, 0.75, 0.5, 0.25 and then 0.
    for (int i = 0; i + 1 < n; ++i) {
        if (i > 0) dir = deviate(o.world().random(), dir, randomness);
        float amp = fadeOut ? static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) : 1.0f;
        s->path[static_cast<std::size_t>(i)] = dir * strength * amp;
    }
    return h;
}

TweenHandle Tweens::to(SceneObject& target, std::function<float()> get, std::function<void(float)> set, float end,
                       float duration) {
    // Checked before create, so that a bad call throws without leaving a tween behind.
    if (!get || !set) throw std::invalid_argument("a value tween needs a getter and a setter");
    Slot* s;
    TweenHandle h = create(target, Kind::Value, duration, s);
    if (!s) return h;
    s->dims = 1;
    s->given = {end, 0, 0};
    // One and two component values are padded to a vec3, so readVec, writeVec and the start-up
    // arithmetic need only one type.
    s->get = [g = std::move(get)] { return glm::vec3(g(), 0, 0); };
    s->set = [f = std::move(set)](glm::vec3 v) { f(v.x); };
    return h;
}

TweenHandle Tweens::to(SceneObject& target, std::function<glm::vec2()> get, std::function<void(glm::vec2)> set,
                       glm::vec2 end, float duration) {
    if (!get || !set) throw std::invalid_argument("a value tween needs a getter and a setter");
    Slot* s;
    TweenHandle h = create(target, Kind::Value, duration, s);
    if (!s) return h;
    s->dims = 2;
    s->given = {end, 0};
    s->get = [g = std::move(get)] { return glm::vec3(g(), 0); };
    s->set = [f = std::move(set)](glm::vec3 v) { f(glm::vec2(v)); };
    return h;
}

TweenHandle Tweens::to(SceneObject& target, std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
                       glm::vec3 end, float duration) {
    if (!get || !set) throw std::invalid_argument("a value tween needs a getter and a setter");
    Slot* s;
    TweenHandle h = create(target, Kind::Value, duration, s);
    if (!s) return h;
    s->given = end;
    s->get = std::move(get);
    s->set = std::move(set);
    return h;
}

// --- reading and writing the target

glm::vec3 Tweens::readVec(Slot& s, SceneObject& o) const {
    switch (s.kind) {
        case Kind::Position: return s.space == Space::World ? o.position() : o.localPosition();
        case Kind::Scale: return o.localScale();
        case Kind::Value: return s.get();
        default: return o.localPosition();
    }
}

void Tweens::writeVec(Slot& s, SceneObject& o, glm::vec3 v) const {
    // Rounding comes before the undriven axes are restored below, so those keep their exact,
    // unrounded values.
    if (s.snap) v = glm::round(v);
    switch (s.kind) {
        case Kind::Position: {
            // Bit i of `axes` stands for component i: with Axis::Y (2) only v[1] is kept, and x
            // and z are read afresh on each write, so whatever else moves them is not undone.
            const bool partial = s.axes != static_cast<std::uint8_t>(Axis::All);
            auto keepOthers = [&](glm::vec3 cur) {
                for (int i = 0; i < 3; ++i)
                    if (!(s.axes & (1u << i))) v[i] = cur[i];
            };
            SceneObject* parent = o.parent();
            if (s.space == Space::Local || !parent) {
                if (partial) keepOthers(o.localPosition());
                o.setLocalPosition(v);
            } else {
                // World space under a parent: one parent matrix for both the read and the write.
                glm::mat4 pm = parent->worldMatrix();
                // The undriven axes are held in world space here. Under a rotated parent, a move
                // along one world axis may therefore change all three local components.
                if (partial) keepOthers(glm::vec3(pm * glm::vec4(o.localPosition(), 1.0f)));
                o.setLocalPosition(glm::vec3(glm::affineInverse(pm) * glm::vec4(v, 1.0f)));
            }
            break;
        }
        case Kind::Scale: o.setLocalScale(v); break;
        case Kind::Value: s.set(v); break;
        default: o.setLocalPosition(v); break;
    }
}

glm::quat Tweens::readRot(const Slot& s, const SceneObject& o) const {
    // LookAt works in world space whatever `space` says, as its end rotation is read in world
    // space too. writeRot must make the same choice.
    return s.space == Space::World || s.kind == Kind::LookAt ? o.rotation() : o.localRotation();
}

glm::vec3 Tweens::readEuler(const Slot& s, const SceneObject& o) const {
    return s.space == Space::World ? o.eulerAngles() : o.localEulerAngles();
}

void Tweens::writeRot(const Slot& s, SceneObject& o, glm::quat q) const {
    if (s.space == Space::World || s.kind == Kind::LookAt)
        o.setRotation(q);
    else
        o.setLocalRotation(q);
}

// --- start values

void Tweens::startup(Slot& s, SceneObject& o) {
    s.started = true;
    // After applyFrom the start and change are already set and the target stands at the "from"
    // value; reading it again here would take that as the start.
    if (!s.prepared) {
        switch (s.kind) {
            case Kind::Position:
            case Kind::Scale:
            case Kind::Value: {
                glm::vec3 cur = readVec(s, o);
                s.base = cur;
                s.change = s.isRelative ? s.given : s.given - cur;
                break;
            }
            case Kind::Rotation:
                if (s.eulerMode) {
                    s.eulerBase = readEuler(s, o);
                    // Each angle goes the short way: from 350 to 10 the raw change of -340 becomes
                    // 20. A relative change is taken as given.
                    s.eulerChange = s.isRelative ? s.given : wrap180(s.given - s.eulerBase);
                } else {
                    s.baseQ = readRot(s, o);
                    // Multiplying on the right applies the offset about the object's own, already
                    // turned axes.
                    s.endQ = s.isRelative ? glm::normalize(s.baseQ * s.givenQ) : s.givenQ;
                }
                break;
            case Kind::LookAt: {
                // The object's own look rule gives the end rotation; its pose is put back.
                s.baseQ = o.rotation();
                // lookAt changes the object, so its local rotation is saved and restored;
                // otherwise it would snap to the end pose at the start.
                glm::quat keep = o.localRotation();
                o.lookAt(s.given, s.worldUp);
                s.endQ = o.rotation();
                o.setLocalRotation(keep);
                break;
            }
            case Kind::Shake: s.origin = o.localPosition(); break;
        }
    }
    // Comes last, since it builds the loop's rotations from the base and end values set above or
    // by applyFrom.
    setupCycle(s);
}

void Tweens::applyFrom(Slot& s, SceneObject& o) {
    // Only the first call reads the target, because each call moves it. With the target at 10 and
    // 3 given, base is 3 and change 7; a second call with isRelative set still has origin 10 and
    // gives base 13 and change -3.
    const bool first = !s.prepared;
    s.prepared = true;
    if (s.kind == Kind::Rotation) {
        if (s.eulerMode) {
            if (first) s.origin = readEuler(s, o);
            s.eulerBase = s.isRelative ? s.origin + s.given : s.given;
            s.eulerChange = s.isRelative ? -s.given : wrap180(s.origin - s.eulerBase);
            writeRot(s, o, quatFromEuler(s.eulerBase));
        } else {
            if (first) s.endQ = readRot(s, o);
            s.baseQ = s.isRelative ? glm::normalize(s.endQ * s.givenQ) : s.givenQ;
            writeRot(s, o, s.baseQ);
        }
        return;
    }
    if (first) s.origin = readVec(s, o);
    s.base = s.isRelative ? s.origin + s.given : s.given;
    s.change = s.origin - s.base;
    writeVec(s, o, s.base);
}

// The current loop's start and end rotations (incremental loops move them on each loop).
void Tweens::setupCycle(Slot& s) {
    if (s.kind != Kind::Rotation && s.kind != Kind::LookAt) return;
    const float k = s.loopType == LoopType::Incremental && s.kind == Kind::Rotation ? static_cast<float>(s.cycle) : 0.0f;
    if (s.kind == Kind::Rotation && s.eulerMode) {
        s.cycleStart = quatFromEuler(s.eulerBase + s.eulerChange * k);
        s.cycleEnd = quatFromEuler(s.eulerBase + s.eulerChange * (k + 1.0f));
    } else if (k == 0.0f) {
        s.cycleStart = s.baseQ;
        s.cycleEnd = s.endQ;
    } else {
        glm::vec3 axis;
        float angle;
        // The turn is expressed in the frame of baseQ, which is why it is multiplied on the right
        // below. Loop k starts k whole turns from baseQ in one step, so rounding errors do not
        // pile up from loop to loop.
        axisAngle(glm::inverse(s.baseQ) * s.endQ, axis, angle);
        s.cycleStart = glm::normalize(s.baseQ * glm::angleAxis(angle * k, axis));
        s.cycleEnd = glm::normalize(s.cycleStart * glm::angleAxis(angle, axis));
    }
    axisAngle(glm::inverse(s.cycleStart) * s.cycleEnd, s.cycleAxis, s.cycleAngle);
}

// Walks the path in straight lines, starting from zero. With n = 4 and t = 0.625, x is 2.5, which
// is halfway from path[1] to path[2]. At t = 1 the index is held at n - 1 and f is 1, giving
// exactly the last point.
glm::vec3 Tweens::shakeOffset(const Slot& s, float t) const {
    const std::size_t n = s.path.size();
    if (n == 0) return glm::vec3(0.0f);
    float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(n);
    std::size_t i = std::min(static_cast<std::size_t>(x), n - 1);
    float f = std::clamp(x - static_cast<float>(i), 0.0f, 1.0f);
    glm::vec3 prev = i == 0 ? glm::vec3(0.0f) : s.path[i - 1];
    return prev + (s.path[i] - prev) * f;
}

void Tweens::apply(Slot& s, SceneObject& o, float e) {
    switch (s.kind) {
        case Kind::Position:
        case Kind::Scale:
        case Kind::Value: {
            float k = s.loopType == LoopType::Incremental ? static_cast<float>(s.cycle) : 0.0f;
            // Incremental loops add the finished changes: base 2, change 3, cycle 2 and e = 0.5
            // give 2 + 3 * 2.5 = 9.5. e may leave 0..1 on overshooting curves and is not clamped.
            writeVec(s, o, s.base + s.change * (k + e));
            break;
        }
        case Kind::Rotation:
        case Kind::LookAt: {
            // The exact ends are used at 0 and 1, so the tween lands on its goal without rounding
            // from the axis and angle. In between, scaling the angle also carries an overshoot
            // past the end.
            glm::quat q = e == 0.0f   ? s.cycleStart
                          : e == 1.0f ? s.cycleEnd
                                      : s.cycleStart * glm::angleAxis(s.cycleAngle * e, s.cycleAxis);
            writeRot(s, o, q);
            break;
        }
        case Kind::Shake: {
            // The offset is added to the stored origin, not to the current position, so offsets do
            // not accumulate from frame to frame.
            glm::vec3 p = s.origin + shakeOffset(s, e);
            if (s.snap) p = glm::round(p);
            o.setLocalPosition(p);
            break;
        }
    }
}

}  // namespace engine
