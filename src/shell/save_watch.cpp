#include "shell/save_watch.h"

#include "engine/store/settings_store.h"
#include "shell/ui_manager.h"

namespace zavtik {

void SaveWatch::endFrame() {
    auto* store = world_.findService<engine::SettingsStore>();
    if (!store) return;
    store->flush();
    if (store->saving()) {
        told_ = false;
        return;
    }
    if (told_) return;
    // Between a scene's end and the next one's shell there is no one to show it: next frame.
    if (auto* shell = world_.findComponent<UIManager>(); shell && shell->messageBox) {
        shell->ShowMessage(kNotSavedToast, glm::vec3(0.0f));
        told_ = true;
    }
}

}  // namespace zavtik
