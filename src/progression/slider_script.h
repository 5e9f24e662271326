#pragma once
// Snaps a scrollbar to one of its ends: any value above 0 goes to 1, anything else to 0.
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class SliderScript : public engine::Component {
public:
    engine::Handle<engine::Scrollbar> scrollbar;  // scene

    // Bound to the scrollbar's change event; logs "Onslider is call:<value>".
    void OnSlider();
};

}  // namespace zavtik
