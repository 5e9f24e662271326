#include "shell/message.h"

#include "engine/ui/ui_rect.h"

namespace zavtik {

void Message::onEnabled() {
    messageBox->setActive(false);
    messageBox->setLocalScale(glm::vec3(0.0f));
}

void Message::Show(const std::string& message) {
    messageText->text = message;
    if (showMessage) {
        myTween.kill(false);
        stopRoutine(showMessage);
        stopRoutine(hide_);
    }
    showMessage = startRoutine(MessageBox());
}

void Message::Show(const std::string& message, glm::vec2 pos) {
    messageBox->require<engine::UiRect>().anchoredPosition = pos;
    Show(message);
}

engine::Routine Message::MessageBox() {
    ShowAnim();
    co_await engine::waitRealSeconds(kShowSeconds);
    DisableAnim();
}

void Message::ShowAnim() {
    messageBox->setActive(true);
    myTween = engine::tweens(world()).scale(*messageBox, glm::vec3(1.0f), kPopSeconds).ease(engine::Ease::Linear);
}

// The box is hidden when the shrink's 0.25 s of real time have passed, counted like the 1.5 s
// before it. A tween started inside a frame is already moved on by that frame's time, so its
// completion would come one frame early: the show would lose a frame of its 1.75 s.
void Message::DisableAnim() {
    myTween = engine::tweens(world()).scale(*messageBox, glm::vec3(0.0f), kPopSeconds).ease(engine::Ease::Linear);
    stopRoutine(hide_);
    hide_ = startRoutine(HideAfterShrink());
}

engine::Routine Message::HideAfterShrink() {
    co_await engine::waitRealSeconds(kPopSeconds);
    myTween.kill(true);
    messageBox->setLocalScale(glm::vec3(0.0f));
    messageBox->setActive(false);
}

}  // namespace zavtik
