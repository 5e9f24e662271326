#pragma once
// The toast: one box that pops up with a line of text, stays 1.5 s and shrinks away. A new
// message replaces the one showing at once and gets its full time.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"

namespace zavtik {

enum class MessageType : std::int32_t { Log = 0, Warning = 1, Error = 2 };

class Message : public engine::Component {
public:
    // --- fields, in declaration order
    engine::Handle<engine::SceneObject> messageBox;
    engine::Handle<engine::Text> messageText;
    engine::TweenHandle myTween;
    engine::RoutineId showMessage;

    void Show(const std::string& message);
    void Show(const std::string& message, glm::vec2 pos);
    engine::Routine MessageBox();
    void ShowAnim();
    void DisableAnim();
    engine::Routine HideAfterShrink();

    static constexpr float kPopSeconds = 0.25f;
    static constexpr double kShowSeconds = 1.5;

protected:
    void onEnabled() override;

private:
    engine::RoutineId hide_;  // hides the box once the shrink's time is up
};

}  // namespace zavtik
