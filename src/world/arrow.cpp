#include "world/arrow.h"

namespace zavtik {

void Arrow::onFrame() {
    auto& o = object();
    o.setPosition(o.position() + o.forward() * speed * world().time().deltaTime);
}

}  // namespace zavtik
