#pragma once
// Easing curves for tweens: each maps the share of a tween's time that has passed (0..1)
// to the share of its change that is applied. Every curve gives exactly 0 at 0 and 1 at 1;
// the back and elastic curves overshoot in between.
#include <array>
#include <string_view>

namespace engine {

enum class Ease {
    Unset,  // a tween without a curve of its own takes Tweens::defaultEase
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// Every real curve (all but Unset), in declaration order.
inline constexpr std::array<Ease, 31> kAllEases = {
    Ease::Linear,
    Ease::InSine, Ease::OutSine, Ease::InOutSine,
    Ease::InQuad, Ease::OutQuad, Ease::InOutQuad,
    Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
    Ease::InQuart, Ease::OutQuart, Ease::InOutQuart,
    Ease::InQuint, Ease::OutQuint, Ease::InOutQuint,
    Ease::InExpo, Ease::OutExpo, Ease::InOutExpo,
    Ease::InCirc, Ease::OutCirc, Ease::InOutCirc,
    Ease::InBack, Ease::OutBack, Ease::InOutBack,
    Ease::InElastic, Ease::OutElastic, Ease::InOutElastic,
    Ease::InBounce, Ease::OutBounce, Ease::InOutBounce,
};

// The eased share for t in [0, 1] (t is clamped). Unset evaluates as Linear.
float evaluate(Ease ease, float t);

// "OutQuad", "Linear"...; "Unset" for Unset.
std::string_view easeName(Ease ease);

}  // namespace engine
