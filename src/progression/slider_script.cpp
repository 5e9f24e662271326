/*
 * Logs the scrollbar's raw value, then snaps it: 0.3 becomes 1, and a second pass leaves 1
 * unchanged.
 */
#include "progression/slider_script.h"

#include <sstream>

#include "engine/core/log.h"

namespace zavtik {

void SliderScript::OnSlider() {
    engine::Scrollbar& bar = *scrollbar;
    std::ostringstream text;
    text << bar.value();
    engine::logInfo("Onslider is call:" + text.str());
    bar.setValue(bar.value() > 0.0f ? 1.0f : 0.0f);
}

}  // namespace zavtik
