#pragma once
// The game's managers register themselves as the one instance of their class, read
// through a static `I()`. The first instance created wins; a later one destroys its own
// object at once. An instance whose object was destroyed counts as unregistered.
//
// Reading I() with nothing registered logs one line naming the class and returns an
// empty handle; using that handle throws MissingObjectError with the same text, which
// the engine logs at its callback boundary.
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace zavtik {

template <class T>
class SingletonSlot {
public:
    // missingLine: the exact line logged when I() finds nothing; errorLevel: whether at error level.
    SingletonSlot(const char* missingLine, bool errorLevel) : missing_(missingLine), error_(errorLevel) {}

    engine::Handle<T> get() const {
        if (!instance_.alive()) {
            engine::log(error_ ? engine::LogLevel::Error : engine::LogLevel::Info, missing_);
            return engine::Handle<T>{}.whenMissing(missing_);
        }
        return instance_;
    }
    // True if `self` is now (or already was) the instance; otherwise its object has
    // been destroyed.
    bool claim(T& self) {
        if (T* cur = instance_.get(); cur && cur != &self) {
            self.world().destroyNow(self.object());
            return false;
        }
        instance_ = self.template handleAs<T>();
        return true;
    }
    bool registered() const { return instance_.alive(); }

private:
    engine::Handle<T> instance_;
    const char* missing_;
    bool error_;
};

}  // namespace zavtik
