/*
 * Turns level layouts into track objects and gives the level manager what it builds from.
 * buildLevel() registers the named templates first, then hands over one template per hand-built
 * level, the general platforms and the finish. A level template reads its data file only when it
 * is instantiated; buildLayout() then checks the obstacle names, sets the pieces end to end along
 * z and closes with the finish and a volume sized to the track. A DataError on that path clears
 * what was built and lays a plain track under the same root.
 */
#include "content/level_templates.h"

#include "content/track_castle.h"
#include "content/track_kit.h"
#include "content/track_obstacles.h"
#include "content/track_pieces.h"
#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "world/data_files.h"
#include "world/level_files.h"

namespace zavtik {
namespace {

using engine::SceneObject;
using engine::World;

constexpr glm::vec3 kGameOverPosition{0.0f, -8.0f, -50.0f};

// With zf above zero the box covers z = 0 to zf when the parent sits at the origin: for zf = 100
// its local centre is 50 + 50 = 100, which the object's own z of -50 brings to 50, with 50 either
// way. At zero the collider keeps its default size.
SceneObject& gameOverVolume(World& w, SceneObject* parent, float zf) {
    auto& o = w.create("GameOver", parent);
    o.setLocalPosition(kGameOverPosition);
    o.setTag("Enemy");
    auto& box = o.add<engine::BoxCollider>();
    box.setTrigger(true);
    if (zf > 0) {
        box.setSize({50.0f, 1.0f, zf});
        box.setCentre({0.0f, 0.0f, zf * 0.5f + 50.0f});
    }
    return o;
}

// Has no obstacles, so the template check cannot fail on it while it stands in for a bad level.
LevelLayout plainLayout() {
    LevelLayout l;
    l.name = "plain";
    LevelPiece p;
    p.segments = 6;
    p.coins.push_back({1, 1, 5, false});
    l.pieces.push_back(p);
    return l;
}

// Runs before the first piece is created, so an unknown name leaves nothing half built. The
// lookup's out_of_range becomes a DataError, the type levelTemplate() catches.
void checkTemplates(World& w, const LevelLayout& layout, const std::string& file) {
    for (std::size_t i = 0; i < layout.pieces.size(); ++i)
        for (std::size_t o = 0; o < layout.pieces[i].obstacles.size(); ++o) {
            const auto& name = layout.pieces[i].obstacles[o].templateName;
            try {
                (void)w.templateNamed(name);
            } catch (const std::out_of_range&) {
                throw DataError(file + ": pieces[" + std::to_string(i) + "].obstacles[" + std::to_string(o) +
                                "].template: no obstacle template named '" + name + "'");
            }
        }
}

}  // namespace

void registerTrackTemplates(World& w) {
    registerObstacleTemplates(w);
    track::registerCastleTemplates(w);
}

SceneObject& buildLayout(World& w, SceneObject& root, const LevelLayout& layout, const std::string& file) {
    checkTemplates(w, layout, file);
    float z = -5.0f;
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        const auto& lp = layout.pieces[i];
        auto& piece = track::piece(w, &root, "Piece" + std::to_string(i), lp.segments, false);
        piece.setLocalPosition({0, 0, z});
        for (const auto& run : lp.coins)
            for (int s = run.from; s <= run.to; ++s) {
                // Children are addressed by position, segment first and then lane, so this relies
                // on the order in which the track kit creates them.
                auto& group = piece.child(static_cast<std::size_t>(s)).child(static_cast<std::size_t>(run.lane));
                group.setActive(true);
                if (run.extra) group.child(static_cast<std::size_t>(run.lane)).setActive(true);
            }
        for (const auto& ob : lp.obstacles) {
            auto& seg = piece.child(static_cast<std::size_t>(ob.segment));
            auto& slot = w.create("slot", &seg);
            slot.setLocalPosition({ob.x, 0, track::kSegmentLength * 0.5f});
            w.instantiate(w.templateNamed(ob.templateName), &slot);
        }
        for (const auto& an : lp.anchors) track::anchor(w, piece.child(static_cast<std::size_t>(an.segment)), an.type);
        z += track::kSegmentLength * static_cast<float>(lp.segments);
    }
    static const engine::Template finishT = track::finishPiece();
    auto& finish = w.instantiate(finishT, &root);
    finish.setLocalPosition({0, 0, z});
    // Needs the finish in place first, since its world z gives the volume its length.
    gameOverVolume(w, &root, finish.position().z);
    return finish;
}

engine::Template levelTemplate(int level) {
    const std::string name = "Level_" + std::to_string(level);
    // Captures by value, because the template is called after this function has returned.
    return {name, [name, level](World& w, SceneObject* parent) -> SceneObject& {
                auto& root = w.create(name, parent);
                const std::string file = dataPath(levelFile(level));
                try {
                    buildLayout(w, root, loadLevelLayout(level), file);
                } catch (const DataError& e) {
                    engine::logError(std::string("Level ") + std::to_string(level) +
                                     " is played on a plain track: " + e.what());
                    // Loops over a copy, so that destroying a child cannot disturb the list being
                    // walked. The root itself stays and takes the plain track.
                    for (auto* c : std::vector<SceneObject*>(root.children())) w.destroyNow(*c);
                    buildLayout(w, root, plainLayout(), file);
                }
                return root;
            }};
}

PlatformManager& buildLevel(World& w) {
    registerTrackTemplates(w);
    auto& gameOver = gameOverVolume(w, nullptr, 0.0f);
    auto& obj = w.create("PlatformManager");
    auto& manager = obj.add<PlatformManager>();
    static const std::vector<engine::Template> platforms = [] {
        std::vector<engine::Template> v{track::startPiece()};
        for (auto& t : track::middlePieces()) v.push_back(t);
        return v;
    }();
    static const engine::Template finish = track::finishPiece();
    manager.levelPrefab.clear();
    // Level N lands at index N - 1.
    for (int i = 1; i <= HandBuiltLevelsOf(w).count; ++i) manager.levelPrefab.push_back(levelTemplate(i));
    manager.platforms = platforms;
    manager.finishPlatform = finish;
    manager.gameOverObj = gameOver.get<engine::BoxCollider>()->handleAs<engine::BoxCollider>();
    return manager;
}

}  // namespace zavtik
