#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/render_world.h"

namespace engine {
namespace {
// How many particle systems a world has made (the seed of the next one).
struct ParticleSeeds {
    std::uint32_t made = 1;
};
}  // namespace

void ParticleSystem::onCreated() { rng_.seed(0x9E3779B9u * ++world().serviceOr<ParticleSeeds>().made); }

void ParticleSystem::play() {
    time_ = 0.0f;
    rateCarry_ = 0.0f;
    nextBurst_ = 0;
    playing_ = true;
    emitting_ = true;
    // In time order, equal times kept in the order given. In place (a pickup plays an effect
    // in the middle of a frame, which must not touch the heap); the list is a handful long.
    for (auto it = bursts.begin(); it != bursts.end(); ++it)
        std::rotate(std::upper_bound(bursts.begin(), it, *it,
                                     [](const ParticleBurst& x, const ParticleBurst& y) { return x.time < y.time; }),
                    it, it + 1);
    // Nothing is emitted here: the first burst goes out at the next simulation step, so an
    // effect created and then moved in the same frame starts where it was put.
    started_ = false;
}

void ParticleSystem::stop(bool clearParticles) {
    playing_ = false;
    emitting_ = false;
    if (clearParticles) particles_.clear();
}

float ParticleSystem::uniform(glm::vec2 r) {
    float t = static_cast<float>(rng_() - std::minstd_rand::min()) /
              static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
    return r.x + (r.y - r.x) * t;
}

void ParticleSystem::emit(int count) {
    for (int i = 0; i < count; ++i) spawn();
}

void ParticleSystem::spawn() {
    if (static_cast<int>(particles_.size()) >= std::max(0, maxParticles)) return;
    Particle p;
    // A direction within spreadAngle of +y.
    float cosMax = std::cos(glm::radians(glm::clamp(spreadAngle, 0.0f, 180.0f)));
    float cz = 1.0f - uniform({0.0f, 1.0f}) * (1.0f - cosMax);
    float phi = uniform({0.0f, 6.2831853f});
    float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
    glm::vec3 dir{sz * std::cos(phi), cz, sz * std::sin(phi)};
    glm::vec3 offset{0.0f};
    if (shapeRadius > 0) {
        glm::vec3 r{uniform({-1, 1}), uniform({-1, 1}), uniform({-1, 1})};
        if (glm::length(r) > 1.0f) r = glm::normalize(r);
        offset = r * shapeRadius;
    }
    float speed = uniform(startSpeed);
    if (worldSpace) {
        const SceneObject& o = object();
        p.position = o.transformPoint(offset);
        p.velocity = glm::normalize(o.rotation() * dir) * speed;
    } else {
        p.position = offset;
        p.velocity = dir * speed;
    }
    p.lifetime = std::max(0.01f, uniform(lifetime));
    p.size = uniform(startSize);
    p.color = glm::mix(startColor, startColorAlt, uniform({0.0f, 1.0f}));
    p.rotation = uniform({0.0f, 6.2831853f});
    reserveParticles();
    particles_.push_back(p);
}

// Room for the most it may hold, once: later bursts allocate nothing.
void ParticleSystem::reserveParticles() {
    if (particles_.capacity() < static_cast<std::size_t>(std::max(1, maxParticles)))
        particles_.reserve(static_cast<std::size_t>(std::max(1, maxParticles)));
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move the living.
    if (!particles_.empty() && dt > 0) {
        glm::vec3 g{0.0f, -9.81f * gravity, 0.0f};
        if (!worldSpace && gravity != 0.0f) g = object().inverseTransformDirection(g);
        float keep = drag > 0 ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
        for (auto& p : particles_) {
            p.age += dt;
            p.velocity = (p.velocity + g * dt) * keep;
            p.position += p.velocity * dt;
        }
        std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    }
    if (emitting_) {
        if (started_) time_ += dt;
        started_ = true;
        const float cycle = duration > 0 ? duration : 0.0f;
        for (int guard = 0; guard < 64; ++guard) {
            float limit = (looping && cycle > 0) ? std::min(time_, cycle) : time_;
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= limit) {
                emit(bursts[nextBurst_].count);
                ++nextBurst_;
            }
            if (looping && cycle > 0 && time_ >= cycle) {
                time_ -= cycle;
                nextBurst_ = 0;
                continue;
            }
            break;
        }
        if (rateOverTime > 0 && dt > 0) {
            rateCarry_ += rateOverTime * dt;
            int n = static_cast<int>(rateCarry_);
            rateCarry_ -= static_cast<float>(n);
            emit(n);
        }
        if (!looping && time_ >= cycle) emitting_ = false;
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::onEnabled() {
    // Taken when the effect joins the scene, so that its first burst in play does not allocate.
    reserveParticles();
    if (auto* rw = world().subsystem<RenderWorld>()) rw->add(*this);
    if (playOnEnable) play();
}

void ParticleSystem::onDisabled() {
    if (auto* rw = world().subsystem<RenderWorld>()) rw->remove(*this);
    stop(true);
}

}  // namespace engine
