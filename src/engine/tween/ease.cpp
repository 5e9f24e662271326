/*
 * Computes eased progress from plain progress with closed-form curves. evaluate() clamps the
 * input, answers both end points itself and then picks a formula by enum value. Most families
 * supply an "in" formula, from which out() and inOut() derive the other variants; back and elastic
 * bring a second one for in-out, sine has direct forms, and bounce starts from its "out" form. No
 * state is kept between calls.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;
// inOut() halves a curve's height, so the dip must be about twice as deep to look alike: inBack
// dips to about -0.1, inBackInOut to about -0.2, which halves to -0.1 again.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas with the same steepness. Since n equals d squared, the first reaches 1 at t =
// 1/d, and the later arcs begin and end at 1, so the pieces join without a jump.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        // Centres the arc on its low point: it spans 1/d to 2/d, dips to 0.75 in the middle, and
        // 0.25 is added back at either edge.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The in/out/in-out variants of a curve given by its "in" form.
float inOut(float (*in)(float), float t) {
    // The second half is the first turned about (0.5, 0.5); they meet there because in(1) is 1.
    // With inQuad, t = 0.75 gives 1 - 0.5 * 0.25 = 0.875.
    return t < 0.5f ? 0.5f * in(2.0f * t) : 1.0f - 0.5f * in(2.0f - 2.0f * t);
}
// Plays the curve backwards and upside down: inQuad at t = 0.25 becomes 1 - 0.5625 = 0.4375.
float out(float (*in)(float), float t) { return 1.0f - in(1.0f - t); }

float inSine(float t) { return 1.0f - std::cos(t * kPi * 0.5f); }
float inQuad(float t) { return t * t; }
float inCubic(float t) { return t * t * t; }
float inQuart(float t) { return t * t * t * t; }
float inQuint(float t) { return t * t * t * t * t; }
// The power alone would leave 2^-10, about 0.001, at t = 0.
float inExpo(float t) { return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)); }
// The max keeps rounding from handing sqrt a negative number, which would give NaN.
float inCirc(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }
float inBack(float t) { return t * t * ((kBack + 1.0f) * t - kBack); }
float inBackInOut(float t) { return t * t * ((kBackInOut + 1.0f) * t - kBackInOut); }
float inElastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float period = 0.3f, shift = period / 4.0f;
    // The quarter-period shift puts the sine at -1 when t = 1, so the negated product lands on 1.
    return -std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.0f - shift) * (2.0f * kPi) / period);
}
float inElasticInOut(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // The period is longer than in inElastic because inOut() squeezes the curve into half the
    // time.
    constexpr float period = 0.45f, shift = period / 4.0f;
    return -std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.0f - shift) * (2.0f * kPi) / period);
}
float inBounce(float t) { return 1.0f - outBounce(1.0f - t); }
}  // namespace

float evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The end points are exact for every curve, whatever rounding the formulas do.
    if (t == 0.0f) return 0.0f;
    if (t == 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear: return t;
        case Ease::InSine: return inSine(t);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        // Equals inOut(inSine, t), but needs no branch.
        case Ease::InOutSine: return 0.5f * (1.0f - std::cos(kPi * t));
        case Ease::InQuad: return inQuad(t);
        case Ease::OutQuad: return out(inQuad, t);
        case Ease::InOutQuad: return inOut(inQuad, t);
        case Ease::InCubic: return inCubic(t);
        case Ease::OutCubic: return out(inCubic, t);
        case Ease::InOutCubic: return inOut(inCubic, t);
        case Ease::InQuart: return inQuart(t);
        case Ease::OutQuart: return out(inQuart, t);
        case Ease::InOutQuart: return inOut(inQuart, t);
        case Ease::InQuint: return inQuint(t);
        case Ease::OutQuint: return out(inQuint, t);
        case Ease::InOutQuint: return inOut(inQuint, t);
        case Ease::InExpo: return inExpo(t);
        case Ease::OutExpo: return out(inExpo, t);
        case Ease::InOutExpo: return inOut(inExpo, t);
        case Ease::InCirc: return inCirc(t);
        case Ease::OutCirc: return out(inCirc, t);
        case Ease::InOutCirc: return inOut(inCirc, t);
        case Ease::InBack: return inBack(t);
        case Ease::OutBack: return out(inBack, t);
        case Ease::InOutBack: return inOut(inBackInOut, t);
        case Ease::InElastic: return inElastic(t);
        case Ease::OutElastic: return out(inElastic, t);
        case Ease::InOutElastic: return inOut(inElasticInOut, t);
        case Ease::InBounce: return inBounce(t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce: return inOut(inBounce, t);
    }
    // Reached just for a value outside the enum, which then behaves as linear.
    return t;
}

// The views refer to string literals, so they stay valid for the whole run.
std::string_view easeName(Ease ease) {
    switch (ease) {
        case Ease::Unset: return "Unset";
        case Ease::Linear: return "Linear";
        case Ease::InSine: return "InSine";
        case Ease::OutSine: return "OutSine";
        case Ease::InOutSine: return "InOutSine";
        case Ease::InQuad: return "InQuad";
        case Ease::OutQuad: return "OutQuad";
        case Ease::InOutQuad: return "InOutQuad";
        case Ease::InCubic: return "InCubic";
        case Ease::OutCubic: return "OutCubic";
        case Ease::InOutCubic: return "InOutCubic";
        case Ease::InQuart: return "InQuart";
        case Ease::OutQuart: return "OutQuart";
        case Ease::InOutQuart: return "InOutQuart";
        case Ease::InQuint: return "InQuint";
        case Ease::OutQuint: return "OutQuint";
        case Ease::InOutQuint: return "InOutQuint";
        case Ease::InExpo: return "InExpo";
        case Ease::OutExpo: return "OutExpo";
        case Ease::InOutExpo: return "InOutExpo";
        case Ease::InCirc: return "InCirc";
        case Ease::OutCirc: return "OutCirc";
        case Ease::InOutCirc: return "InOutCirc";
        case Ease::InBack: return "InBack";
        case Ease::OutBack: return "OutBack";
        case Ease::InOutBack: return "InOutBack";
        case Ease::InElastic: return "InElastic";
        case Ease::OutElastic: return "OutElastic";
        case Ease::InOutElastic: return "InOutElastic";
        case Ease::InBounce: return "InBounce";
        case Ease::OutBounce: return "OutBounce";
        case Ease::InOutBounce: return "InOutBounce";
    }
    return "?";
}

}  // namespace engine
