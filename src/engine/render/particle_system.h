#pragma once
// Particle effects: bursts and a steady rate of emission, each particle with its own lifetime,
// speed, size and colour that change over its life, under gravity. Simulated in the world's
// animation phase (scaled time) by the RenderWorld, drawn as camera-facing sprites.
#include <cstdint>
#include <glm/glm.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct ParticleBurst {
    float time = 0.0f;  // seconds after play
    int count = 10;
};

struct Particle {
    glm::vec3 position{0.0f};  // world space, or the object's space when not worldSpace
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;   // at birth; the drawn size follows endSize
    glm::vec4 color{1.0f};  // at birth
    float rotation = 0.0f;  // radians, about the view axis
};

class ParticleSystem : public Component {
public:

    // --- emission
    float duration = 1.0f;  // one cycle; bursts are timed within it
    bool looping = false;
    bool playOnEnable = true;
    float rateOverTime = 0.0f;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    int maxParticles = 256;

    // --- each particle at birth, drawn uniformly between the two values
    glm::vec2 lifetime{0.8f, 1.2f};
    glm::vec2 startSpeed{2.0f, 4.0f};
    glm::vec2 startSize{0.2f, 0.35f};
    glm::vec4 startColor{1.0f};
    glm::vec4 startColorAlt{1.0f};  // each particle takes a colour between startColor and this

    // --- over its life
    glm::vec4 endTint{1.0f, 1.0f, 1.0f, 0.0f};  // multiplies the birth colour at the end (fades out)
    float endSize = 1.0f;                         // multiplies the birth size at the end
    float gravity = 0.0f;                         // multiples of 9.81 m/s^2, downwards in the world
    float drag = 0.0f;                            // fraction of speed lost per second

    // --- where and which way
    float shapeRadius = 0.0f;     // born inside a sphere of this radius
    float spreadAngle = 180.0f;   // degrees around the object's +y; 180 is every direction
    bool worldSpace = true;       // particles stay where they were born when the object moves

    // --- look
    std::string sprite = "particle";
    bool additive = false;

    void play();
    // Stops emitting; the live particles finish their lives unless `clearParticles`.
    void stop(bool clearParticles = false);
    void clear() { particles_.clear(); }
    // Emits now, whatever the state.
    void emit(int count);
    // From play() until stop(), or until a non-looping cycle has ended and its particles died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    std::size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }

    // Advances by dt seconds (the RenderWorld calls it each frame).
    void simulate(float dt);

protected:
    // Seeds the system's own generator from its world's count of systems made, so the same
    // scene draws the same particles whatever other worlds in the process have made.
    void onCreated() override;
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class RenderWorld;
    float uniform(glm::vec2 range);
    void spawn();
    void reserveParticles();

    std::vector<Particle> particles_;
    float time_ = 0.0f;
    float rateCarry_ = 0.0f;
    std::size_t nextBurst_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool started_ = false;
    std::minstd_rand rng_;
    std::size_t slot_ = static_cast<std::size_t>(-1);
};

}  // namespace engine
