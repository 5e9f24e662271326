#pragma once
// The game's callback types. Event fields of these types are multicast: subscribers are
// added and removed, an assignment replaces them all, and raising one with no
// subscribers does nothing.
#include <functional>

#include "engine/core/delegate.h"

namespace zavtik {

// No argument, no result.
using Task = engine::Delegate<>;
// One argument.
template <class T>
using ArgumentTask = engine::Delegate<T>;
// Takes one Task: an ad show operation given its failure continuation.
using ArgumentDelegateTask = engine::Delegate<const Task&>;
// A single callback that returns a value (an ad unit id chooser returns a text).
template <class R>
using ReturnTask = std::function<R()>;

}  // namespace zavtik
