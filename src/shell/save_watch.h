#pragma once
// Keeps the player's progress going to disk: at the end of every frame it hands the settings store
// its chance to write what an earlier write could not (SettingsStore::flush, which costs nothing
// when nothing is held), and the first frame progress stops being saved it tells the player with
// a toast, once, until saving comes back.
#include "engine/core/world.h"

namespace zavtik {

class SaveWatch : public engine::Subsystem {
public:
    static constexpr const char* kNotSavedToast = "Progress is not being saved";

    explicit SaveWatch(engine::World& world) : world_(world) {}
    const char* name() const override { return "save watch"; }
    void endFrame() override;

private:
    engine::World& world_;
    bool told_ = false;
};

}  // namespace zavtik
