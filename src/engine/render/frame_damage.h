#pragma once
// Which part of the screen a frame has to draw (partial redraw): where its scene list and UI
// differ from the last frame's (each draw that came, went or changed, where it was and where it
// is), and what a window buffer some presents old lacks besides. Internal to the renderer.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/pixel_box.h"
#include "engine/render/scene_list.h"

namespace engine {

class UiPainter;

class FrameDamage {
public:
    // Takes the frame listed in `scene` (and in `ui`, listed but not yet kept) as the one the
    // next frame is compared with, and returns where it differs from the frame taken before:
    // the whole screen unless both were seen through the same view without particles and the
    // one before was shown (see shown()). The next frame may compare only once this one is
    // shown, so that a throw while drawing makes it whole. onlyChanges false: nothing is
    // compared or kept, every frame is whole.
    PixelBox take(const SceneList& scene, const UiPainter& ui, bool onlyChanges);
    // The frame last taken is on screen (drawn, or unchanged).
    void shown() { comparable_ = recorded_; }
    // The next frame is drawn whole and the window buffers' ages say nothing.
    void forget() {
        comparable_ = false;
        historyCount_ = 0;
    }

    // What a window buffer drawn `age` presents ago lacks besides this frame's change, into
    // `box`; false when that is not known (the buffer is older than the changes remembered).
    bool addMissed(int age, PixelBox& box) const;
    // A frame with this change was drawn for presenting.
    void presented(const PixelBox& change);

private:
    // One draw of the frame as it shows: a mesh with its pose and look, or a blob shadow.
    struct Look {
        std::uint64_t mesh = 0, meshVersion = 0, texture = 0, textureVersion = 0;
        const void* material = nullptr;
        glm::vec4 color{0.0f}, uv{0.0f};
        glm::mat4 model{0.0f};
        unsigned flags = 0;
        bool operator==(const Look&) const = default;
    };
    // Its box on the screen is worked out only when needed: for a draw that changed (frames
    // are compared only under the same view).
    struct Record {
        const void* key;
        int kind;  // 0 a mesh, 1 its blob shadow
        Look look;
        DrawBounds bounds;
    };
    static bool before(const Record& a, const Record& b);
    void record(const SceneList& scene);
    // Called only when this frame's view is the last one's, so both lists' bounds go to the
    // screen through the same view.
    PixelBox changedBox(const SceneView& view) const;

    std::vector<Record> records_, prevRecords_;  // sorted by renderer, then kind
    SceneView prevView_;
    bool recorded_ = false;    // the frame last taken was kept
    bool comparable_ = false;  // and is on screen
    // Where each of the last presented frames differed from the one before it, newest first:
    // what a window buffer that old lacks.
    std::array<PixelBox, 3> history_{};
    int historyCount_ = 0;
};

}  // namespace engine
