#include "devtools/level_run.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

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

// The obstacle a volume belongs to: its nearest ancestor named Obstacle_..., else itself.
engine::SceneObject& obstacleRoot(engine::SceneObject& o) {
    // Starts at the object itself; rfind from position 0 matches only a prefix.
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

// The script lines of a run: the start click, then the strokes as swipes.
std::string startAndStrokes(const RunRequest& r) {
    std::string text = std::to_string(kStartFrame) + " click StartGame\n";
    for (const Stroke& s : r.strokes) text += std::to_string(s.frame) + " swipe " + swipeWord(s.dir) + "\n";
    return text;
}

engine::Script scriptFor(const RunRequest& r) {
    std::string text = "0 recording 1\n0 answer remote-config {\"origin\":0,\"values\":{},\"notes\":[]}\n";
    text += startAndStrokes(r);
    return engine::parseScript(text, "bot");
}

engine::RuntimeOptions optionsFor(const RunRequest& r) {
    engine::RuntimeOptions options;
    options.headless = true;
    options.fps = kFps;
    options.frames = r.maxFrames;
    options.seed = r.seed;
    return options;
}

// Keeps the game's log lines off stdout while the bot plays.
struct Quiet {
    Quiet() { engine::setLogToStdout(false); }
    // Turns stdout logging on whatever it was before, and also runs when the play ends by an
    // exception.
    ~Quiet() { engine::setLogToStdout(true); }
};

// Watches a run frame by frame: finds the volumes, measures them and the runner, and tells
// a hit or the finish.
class RunWatch {
public:
    RunWatch(engine::World& world, const RunRequest& request) : world_(world), request_(request) {}

    // After frame f has run; false when the run is over (a hit, or the frames after the finish).
    bool step(std::int64_t f);
    RunResult result() {
        if (finishedAt_) out_.endFrame = *finishedAt_;
        return std::move(out_);
    }

private:
    engine::World& world() const { return world_; }
    void findVolumes();
    void countCoins();
    void traceFrame(const Player& player, engine::Collider* active, const Box& body);
    int nearestObstacle(const Box& body) const;
    bool judge(std::int64_t f, const Player& player, const Box& body);

    engine::World& world_;
    const RunRequest& request_;
    RunResult out_;
    std::vector<engine::Collider*> volumes_;  // the obstacles' volumes, found after the first frame
    std::vector<int> volumeOwner_;            // index in out_.obstacles
    std::optional<std::int64_t> finishedAt_;
};

bool RunWatch::step(std::int64_t f) {
    engine::SceneObject* po = world().findWithTag("Player");
    Player* player = po ? po->get<Player>() : nullptr;
    if (!player) return true;
    if (f == 0) findVolumes();
    if (f == kStartFrame) countCoins();
    // Measure this frame.
    Box body{};
    engine::Collider* active = nullptr;
    if (player->capsuleCollider && player->capsuleCollider->activeAndEnabled()) active = player->capsuleCollider.get();
    else if (player->boxCollider && player->boxCollider->activeAndEnabled()) active = player->boxCollider.get();
    if (active) body = worldBox(*active);
    if (request_.trace) traceFrame(*player, active, body);
    out_.endFrame = f;
    return judge(f, *player, body);
}

// Every obstacle volume (one obstacle per root object), and when traced the road; the finish line.
void RunWatch::findVolumes() {
    for (auto* c : world().findComponents<engine::Collider>()) {
        engine::SceneObject& o = c->object();
        if (o.tag() == "Enemy" && o.name() != "GameOver") {
            engine::SceneObject& root = obstacleRoot(o);
            // One obstacle per root object.
            int idx = -1;
            for (std::size_t i = 0; i < volumes_.size(); ++i)
                if (&obstacleRoot(volumes_[i]->object()) == &root) idx = volumeOwner_[i];
            if (idx < 0) {
                idx = static_cast<int>(out_.obstacles.size());
                out_.obstacles.push_back({root.name(), 0, worldBox(*c), {}, {}});
            }
            out_.obstacles[idx].volumes++;
            out_.obstacles[idx].partSweeps.push_back(worldBox(*c));
            volumes_.push_back(c);
            volumeOwner_.push_back(idx);
        } else if (request_.trace && o.tag() == "Ground") {
            out_.ground.push_back(worldBox(*c));
        } else if (o.tag() == "Finish") {
            out_.finishLine = worldBox(*c);
            out_.haveFinish = true;
        }
    }
}

// The coins shown when the run starts.
void RunWatch::countCoins() {
    for (auto* c : world().findComponents<engine::Collider>())
        if (c->object().tag() == "Coin") {
            ++out_.coinsPlaced;
            if (request_.trace) out_.coinSpots.push_back(c->object().position());
        }
}

// The runner's shape and every obstacle's pose this frame, and the sweeps so far.
void RunWatch::traceFrame(const Player& player, engine::Collider* active, const Box& body) {
    Body shape;
    shape.bounds = body;
    if (active == player.capsuleCollider.get() && active) {
        Solid s = worldSolid(*active);
        engine::ColliderShape cs = active->shape();
        shape.capsule = true;
        shape.radius = cs.radius;
        float along = std::max(0.0f, cs.height * 0.5f - cs.radius);
        shape.a = s.centre - s.axis[cs.axis] * along;
        shape.b = s.centre + s.axis[cs.axis] * along;
    }
    out_.runner.push_back({body, shape, player.object().position(), player.isSliding, player.isGrounded});
    for (auto& ob : out_.obstacles) ob.at.emplace_back();
    std::vector<int> part(out_.obstacles.size(), 0);
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        Obstacle& ob = out_.obstacles[volumeOwner_[i]];
        Solid solid = worldSolid(*volumes_[i]);
        Box b = solid.bounds();
        ob.at.back().parts.push_back(b);
        ob.at.back().solids.push_back(solid);
        ob.sweep = ob.sweep.merged(b);
        Box& ps = ob.partSweeps[part[volumeOwner_[i]]++];
        ps = ps.merged(b);
    }
}

// The obstacle whose volume is nearest the runner's body; -1 when there is none.
int RunWatch::nearestObstacle(const Box& body) const {
    int nearest = -1;
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        float g = worldBox(*volumes_[i]).gap(body);
        if (g < best) {
            best = g;
            nearest = volumeOwner_[i];
        }
    }
    return nearest;
}

// A hit ends the run; the finish ends it `afterFinish` frames later.
bool RunWatch::judge(std::int64_t f, const Player& player, const Box& body) {
    if (!finishedAt_ && player.isGameOver) {
        out_.hit = true;
        out_.hitObstacle = nearestObstacle(body);
        out_.hitAt = player.object().position();
        return false;
    }
    if (!finishedAt_ && player.isLevelComplete) {
        finishedAt_ = f;
        out_.finished = true;
        if (auto ui = UIManager::I(world())) out_.coins = ui->GamePlayCoin();
    }
    return !(finishedAt_ && f >= *finishedAt_ + request_.afterFinish);
}

}  // namespace

RunResult runLevel(const RunRequest& request) {
    Quiet quiet;
    engine::Runtime rt(optionsFor(request));
    rt.setScript(scriptFor(request));
    setupGame(rt);
    rt.settings().setInt(Saved::CurentLevel.key, request.level);
    rt.start();
    RunWatch watch(rt.world(), request);
    while (rt.step())
        if (!watch.step(rt.frame() - 1)) break;
    return watch.result();
}

std::string strokesScript(const RunRequest& request, std::int64_t endFrame) {
    std::string text = "# level " + std::to_string(request.level) + ", as the level bot played it\n";
    text += "0 seed " + std::to_string(request.seed) + "\n";
    text += startAndStrokes(request);
    text += std::to_string(endFrame) + " dump\n" + std::to_string(endFrame) + " quit\n";
    return text;
}

}  // namespace zavtik::devtools
