#include "devtools/level_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "setup/game_setup.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"
#include "engine/store/settings_store.h"
#include "runner/player.h"
#include "shell/ui_manager.h"

namespace zavtik::devtools {
namespace {

Box worldBox(const engine::Collider& c) {
    engine::ColliderShape s = c.shape();
    glm::vec3 half = s.halfExtents;
    if (s.kind == engine::ColliderShape::Kind::Sphere) half = glm::vec3(s.radius);
    if (s.kind == engine::ColliderShape::Kind::Capsule) {
        half = glm::vec3(s.radius);
        half[s.axis] = std::max(s.radius, s.height * 0.5f);
    }
    glm::mat4 m = c.object().worldMatrix();
    Box b{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(-std::numeric_limits<float>::max())};
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner = c.centre() + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        b.lo = glm::min(b.lo, w);
        b.hi = glm::max(b.hi, w);
    }
    return b;
}

Solid worldSolid(const engine::Collider& c) {
    engine::ColliderShape s = c.shape();
    glm::mat4 m = c.object().worldMatrix();
    Solid out;
    out.centre = glm::vec3(m * glm::vec4(c.centre(), 1.0f));
    glm::vec3 scale{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    if (s.kind == engine::ColliderShape::Kind::Sphere) {
        out.sphere = true;
        out.half = glm::vec3(s.radius * std::max({scale.x, scale.y, scale.z}));
        return out;
    }
    glm::vec3 half = s.halfExtents;
    if (s.kind == engine::ColliderShape::Kind::Capsule) {
        half = glm::vec3(s.radius);
        half[s.axis] = std::max(s.radius, s.height * 0.5f);
    }
    for (int i = 0; i < 3; ++i) {
        out.axis[i] = scale[i] > 0 ? glm::vec3(m[i]) / scale[i] : glm::vec3(0);
        out.half[i] = half[i] * scale[i];
    }
    return out;
}

// The obstacle a volume belongs to: its nearest ancestor named Obstacle_..., else itself.
engine::SceneObject& obstacleRoot(engine::SceneObject& o) {
    for (engine::SceneObject* p = &o; p; p = p->parent())
        if (p->name().rfind("Obstacle_", 0) == 0) return *p;
    return o;
}

std::string swipeWord(char dir) {
    switch (dir) {
        case 'L': return "left";
        case 'R': return "right";
        case 'D': return "down";
        default: return "up";
    }
}

engine::Script scriptFor(const RunRequest& r) {
    std::string text = "0 recording 1\n0 answer remote-config {\"origin\":0,\"values\":{},\"notes\":[]}\n";
    text += std::to_string(kStartFrame) + " click StartGame\n";
    for (const Stroke& s : r.strokes) text += std::to_string(s.frame) + " swipe " + swipeWord(s.dir) + "\n";
    return engine::parseScript(text, "bot");
}

// Keeps the game's log lines off stdout while the bot plays.
struct Quiet {
    Quiet() { engine::setLogToStdout(false); }
    ~Quiet() { engine::setLogToStdout(true); }
};

}  // namespace

bool Box::overlaps(const Box& o) const {
    return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y && lo.z < o.hi.z && o.lo.z < hi.z;
}
float Box::gap(const Box& o) const {
    glm::vec3 d = glm::max(glm::vec3(0), glm::max(lo - o.hi, o.lo - hi));
    return glm::length(d);
}
Box Box::merged(const Box& o) const { return {glm::min(lo, o.lo), glm::max(hi, o.hi)}; }

Box Solid::bounds() const {
    glm::vec3 e = half;
    if (!sphere) e = glm::abs(axis[0]) * half.x + glm::abs(axis[1]) * half.y + glm::abs(axis[2]) * half.z;
    return {centre - e, centre + e};
}

bool Solid::overlaps(const Box& b) const {
    glm::vec3 bc = (b.lo + b.hi) * 0.5f, bh = (b.hi - b.lo) * 0.5f;
    if (sphere) {
        glm::vec3 d = glm::max(glm::vec3(0), glm::abs(centre - bc) - bh);
        return glm::dot(d, d) < half.x * half.x;
    }
    // Separating axes: the box's three, this one's three and their nine cross products.
    const glm::vec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glm::vec3 t = centre - bc;
    auto separated = [&](glm::vec3 l) {
        if (glm::dot(l, l) < 1e-8f) return false;
        float ra = std::abs(l.x) * bh.x + std::abs(l.y) * bh.y + std::abs(l.z) * bh.z;
        float rb = 0;
        for (int i = 0; i < 3; ++i) rb += std::abs(glm::dot(l, axis[i])) * half[i];
        return std::abs(glm::dot(t, l)) >= ra + rb;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(world[i]) || separated(axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(glm::cross(world[i], axis[j]))) return false;
    return true;
}

bool Solid::overlapsSphere(glm::vec3 c, float r) const {
    glm::vec3 d = c - centre;
    if (sphere) return glm::dot(d, d) < (half.x + r) * (half.x + r);
    glm::vec3 out{0};
    for (int i = 0; i < 3; ++i) out[i] = std::max(0.0f, std::abs(glm::dot(d, axis[i])) - half[i]);
    return glm::dot(out, out) < r * r;
}

bool Pose::overlaps(const Body& body) const {
    if (!body.capsule || solids.empty()) return overlaps(body.bounds);
    // The capsule as a close row of balls along its axis.
    constexpr int kBalls = 8;
    for (int k = 0; k <= kBalls; ++k) {
        glm::vec3 c = body.a + (body.b - body.a) * (static_cast<float>(k) / kBalls);
        for (const Solid& s : solids)
            if (s.overlapsSphere(c, body.radius)) return true;
    }
    return false;
}

bool Pose::overlaps(const Box& b) const {
    if (!solids.empty())
        return std::any_of(solids.begin(), solids.end(), [&](const Solid& s) { return s.overlaps(b); });
    return std::any_of(parts.begin(), parts.end(), [&](const Box& p) { return p.overlaps(b); });
}
float Pose::gap(const Box& b) const {
    float g = std::numeric_limits<float>::infinity();
    for (const Box& p : parts) g = std::min(g, p.gap(b));
    return g;
}
Box Pose::bounds() const {
    if (parts.empty()) return {};
    Box b = parts.front();
    for (const Box& p : parts) b = b.merged(p);
    return b;
}

RunResult runLevel(const RunRequest& request) {
    Quiet quiet;
    RunResult out;
    engine::RuntimeOptions options;
    options.headless = true;
    options.fps = kFps;
    options.frames = request.maxFrames;
    options.seed = request.seed;
    engine::Runtime rt(options);
    rt.setScript(scriptFor(request));
    setupGame(rt);
    rt.settings().setInt(Saved::CurentLevel.key, request.level);
    rt.start();
    engine::World& world = rt.world();

    std::vector<engine::Collider*> volumes;  // the obstacles' volumes, found after the first frame
    std::vector<int> volumeOwner;
    std::optional<std::int64_t> finishedAt;
    while (rt.step()) {
        std::int64_t f = rt.frame() - 1;
        engine::SceneObject* po = world.findWithTag("Player");
        Player* player = po ? po->get<Player>() : nullptr;
        if (!player) continue;
        if (f == 0) {
            for (auto* c : world.findComponents<engine::Collider>()) {
                engine::SceneObject& o = c->object();
                if (o.tag() == "Enemy" && o.name() != "GameOver") {
                    engine::SceneObject& root = obstacleRoot(o);
                    // One obstacle per root object.
                    int idx = -1;
                    for (std::size_t i = 0; i < volumes.size(); ++i)
                        if (&obstacleRoot(volumes[i]->object()) == &root) idx = volumeOwner[i];
                    if (idx < 0) {
                        idx = static_cast<int>(out.obstacles.size());
                        out.obstacles.push_back({root.name(), 0, worldBox(*c), {}, {}});
                    }
                    out.obstacles[idx].volumes++;
                    out.obstacles[idx].partSweeps.push_back(worldBox(*c));
                    volumes.push_back(c);
                    volumeOwner.push_back(idx);
                } else if (request.trace && o.tag() == "Ground") {
                    out.ground.push_back(worldBox(*c));
                } else if (o.tag() == "Finish") {
                    out.finishLine = worldBox(*c);
                    out.haveFinish = true;
                }
            }
        }
        if (f == kStartFrame) {
            for (auto* c : world.findComponents<engine::Collider>())
                if (c->object().tag() == "Coin") {
                    ++out.coinsPlaced;
                    if (request.trace) out.coinSpots.push_back(c->object().position());
                }
        }
        // Measure this frame.
        Box body{};
        engine::Collider* active = nullptr;
        if (player->capsuleCollider && player->capsuleCollider->activeAndEnabled()) active = player->capsuleCollider.get();
        else if (player->boxCollider && player->boxCollider->activeAndEnabled()) active = player->boxCollider.get();
        if (active) body = worldBox(*active);
        if (request.trace) {
            Body shape;
            shape.bounds = body;
            if (active == player->capsuleCollider.get() && active) {
                Solid s = worldSolid(*active);
                engine::ColliderShape cs = active->shape();
                shape.capsule = true;
                shape.radius = cs.radius;
                float along = std::max(0.0f, cs.height * 0.5f - cs.radius);
                shape.a = s.centre - s.axis[cs.axis] * along;
                shape.b = s.centre + s.axis[cs.axis] * along;
            }
            out.runner.push_back({body, shape, po->position(), player->isSliding, player->isGrounded});
            for (auto& ob : out.obstacles) ob.at.emplace_back();
            std::vector<int> part(out.obstacles.size(), 0);
            for (std::size_t i = 0; i < volumes.size(); ++i) {
                Obstacle& ob = out.obstacles[volumeOwner[i]];
                Solid solid = worldSolid(*volumes[i]);
                Box b = solid.bounds();
                ob.at.back().parts.push_back(b);
                ob.at.back().solids.push_back(solid);
                ob.sweep = ob.sweep.merged(b);
                Box& ps = ob.partSweeps[part[volumeOwner[i]]++];
                ps = ps.merged(b);
            }
        }
        out.endFrame = f;
        if (!finishedAt && player->isGameOver) {
            out.hit = true;
            float best = std::numeric_limits<float>::max();
            for (std::size_t i = 0; i < volumes.size(); ++i) {
                float g = worldBox(*volumes[i]).gap(body);
                if (g < best) {
                    best = g;
                    out.hitObstacle = volumeOwner[i];
                }
            }
            out.hitAt = po->position();
            break;
        }
        if (!finishedAt && player->isLevelComplete) {
            finishedAt = f;
            out.finished = true;
            if (auto ui = UIManager::I(world)) out.coins = ui->GamePlayCoin();
        }
        if (finishedAt && f >= *finishedAt + request.afterFinish) break;
    }
    if (finishedAt) out.endFrame = *finishedAt;
    return out;
}

std::string strokesScript(const RunRequest& request, std::int64_t endFrame) {
    std::string text = "# level " + std::to_string(request.level) + ", as the level bot played it\n";
    text += "0 seed " + std::to_string(request.seed) + "\n";
    text += std::to_string(kStartFrame) + " click StartGame\n";
    for (const Stroke& s : request.strokes) text += std::to_string(s.frame) + " swipe " + swipeWord(s.dir) + "\n";
    text += std::to_string(endFrame) + " dump\n" + std::to_string(endFrame) + " quit\n";
    return text;
}

}  // namespace zavtik::devtools
