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

void Message::DisableAnim() {
    auto box = messageBox;
    myTween = engine::tweens(world())
                  .scale(*messageBox, glm::vec3(0.0f), kPopSeconds)
                  .ease(engine::Ease::Linear)
                  .onComplete([box] { box->setActive(false); });
}

}  // namespace zavtik
