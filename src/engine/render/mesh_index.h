#pragma once
// The render world's filing of mesh renderers by where they are, so that a frame looks only at
// what may be near: square cells of kCellSize metres on the ground (x/z; the track runs along
// +z and the fog ends at 150 m, so a frame looks at a dozen cells or so), each holding the
// renderers whose bounding sphere's centre lies in it, with a bound of them all (the box of
// their centres and the largest radius). A frame skips every cell that lies wholly beyond a
// given distance (the fog's end, where what is drawn comes out in the clear colour) without
// touching its renderers.
//
// What it keeps of a renderer (where it is, how big, whether its material takes fog) is read
// again whenever it may have changed: its object or one above it moved, was rescaled or
// reparented, or its sleeping motion woke (the world's list of moves for the render world); its
// mesh or material was set (MeshRenderer tells); a mesh or material in use was edited in place
// (each distinct one is checked once a frame). So:
//   - one that moved is filed again where it is now; one that moves again within
//     kSettleFrames frames is looked at every frame ("moving") until it has kept still for as
//     many frames, then filed again;
//   - one too big for a cell (radius over kWideRadius, a ground plane say), with no sensible
//     place (not finite) or whose material takes no fog is looked at every frame ("always");
//   - one whose object sleeps (a motion asleep far away; reading its pose would wake it), or
//     with no mesh or no material, is not looked at until it wakes or gets one ("parked").
// Every frame hands out the renderers to look at in the render world's order, the very order a
// walk over all of them would meet them in (the draw lists' ties keep their order).
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

class Material;
class Mesh;
class MeshRenderer;
class SceneObject;
class World;

class MeshIndex {
public:
    static constexpr float kCellSize = 32.0f;
    static constexpr float kWideRadius = 64.0f;
    static constexpr int kSettleFrames = 30;

    explicit MeshIndex(World& world);
    ~MeshIndex();
    MeshIndex(const MeshIndex&) = delete;
    MeshIndex& operator=(const MeshIndex&) = delete;

    // Kept in step with the render world's list of renderers (slot i is its renderer i): one
    // added at the end; one taken out of `slot`, the one at `last` moved into its place.
    void added(std::uint32_t slot);
    void removed(std::uint32_t slot, std::uint32_t last);
    // The renderer's mesh or material was set.
    void partSet(std::uint32_t slot);

    // Brings the filing up to date and lists in `out`, in the order of `renderers`, every one
    // but those filed in cells wholly farther than `farDistance` from `eye` (an infinite
    // distance skips none) and those parked. Returns how many filed ones it skipped.
    int gather(const std::vector<MeshRenderer*>& renderers, glm::vec3 eye, float farDistance,
               std::vector<MeshRenderer*>& out);

    // For tests and figures: where a renderer is kept.
    enum class Place { Pending, Always, Moving, Parked, Cell };
    Place placeOf(std::uint32_t slot) const;
    std::size_t cellCount() const { return bins_.size() - kFirstCell; }

private:
    static constexpr std::uint32_t kPending = 0, kAlways = 1, kMoving = 2, kParked = 3, kFirstCell = 4;
    struct Entry {
        std::uint32_t bin = kPending, pos = 0;
        glm::vec3 center{0.0f};
        float radius = 0.0f;
        const Mesh* mesh = nullptr;
        const Material* material = nullptr;
        int still = 0;
        bool moved = false;          // listed as moved since the last frame
        std::int64_t movedAt = -kSettleFrames - 1;  // the frame it was last listed as moved
    };
    struct Bin {
        std::vector<std::uint32_t> members;
        glm::vec3 lo{0.0f}, hi{0.0f};  // the box of the members' centres (cells only)
        float maxRadius = 0.0f;
    };
    // A mesh or material in use, with what the filing read of it.
    template <class T>
    struct Part {
        std::weak_ptr<T> ptr;
        const T* raw = nullptr;
        float value = 0.0f;
    };
    template <class T>
    struct Parts {
        std::vector<Part<T>> list;
        std::unordered_map<const T*, std::size_t> where;
    };

    void takeOut(const Entry& e);
    void moveTo(std::uint32_t slot, std::uint32_t bin);
    void takeMoves(const std::vector<MeshRenderer*>& renderers);
    void noteMoved(const SceneObject& o, const std::vector<MeshRenderer*>& renderers);
    void checkParts();
    // Reads the renderer afresh; the bin it belongs in (kParked, kAlways or a cell).
    std::uint32_t examine(std::uint32_t slot, MeshRenderer& r);
    std::uint32_t cellFor(glm::vec3 center);
    // Where the renderer is now: false when it sleeps or lacks a mesh or material.
    static bool measure(MeshRenderer& r, glm::vec3& center, float& radius);
    void reserve();

    World& world_;
    std::vector<Entry> entries_;
    std::vector<Bin> bins_;
    std::unordered_map<std::uint64_t, std::uint32_t> cells_;
    Parts<const Mesh> meshes_;
    Parts<Material> materials_;
    std::vector<Handle<SceneObject>> moves_;
    std::vector<std::uint64_t> marks_;
    std::size_t reserved_ = 0;
    std::int64_t frame_ = 0;
};

}  // namespace engine
