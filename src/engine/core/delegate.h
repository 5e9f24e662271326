#pragma once
// Multicast callbacks. Subscribers are kept in subscription order; raising calls a
// snapshot, so a handler may add or remove subscribers (itself included) while it runs.
// A handler that throws is logged and the others still run.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {

using SubscriptionId = std::uint64_t;

void reportCallbackError(const std::string& where, const std::exception_ptr& error);

template <class... Args>
class Delegate {
public:
    using Fn = std::function<void(Args...)>;

    Delegate() = default;
    Delegate(Fn fn) { set(std::move(fn)); }
    Delegate& operator=(Fn fn) {
        set(std::move(fn));
        return *this;
    }

    // Replaces every subscriber with this one (an assignment, not an addition).
    void set(Fn fn, const void* owner = nullptr) {
        entries_.clear();
        if (fn) add(owner, std::move(fn));
    }
    // Adds a subscriber; `owner` identifies it for remove(owner).
    SubscriptionId add(const void* owner, Fn fn) {
        auto e = std::make_shared<Entry>(Entry{nextId(), owner, std::move(fn), true});
        entries_.push_back(e);
        return e->id;
    }
    SubscriptionId add(Fn fn) { return add(nullptr, std::move(fn)); }
    // Removes the most recent subscription of `owner` (one, like removing one handler).
    bool remove(const void* owner) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if ((*it)->owner == owner) {
                (*it)->live = false;
                entries_.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }
    bool removeId(SubscriptionId id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->live = false;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() {
        for (auto& e : entries_) e->live = false;
        entries_.clear();
    }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    explicit operator bool() const { return !empty(); }

    // Calls every subscriber if there is any; nothing happens otherwise.
    void raise(Args... args) const {
        if (entries_.empty()) return;
        if (entries_.size() == 1) {
            auto e = entries_.front();  // keeps it alive if it removes itself
            call(*e, args...);
            return;
        }
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (e->live) call(*e, args...);
    }
    void operator()(Args... args) const { raise(args...); }

private:
    struct Entry {
        SubscriptionId id;
        const void* owner;
        Fn fn;
        bool live;
    };
    static SubscriptionId nextId() {
        static SubscriptionId counter = 0;
        return ++counter;
    }
    static void call(const Entry& e, Args&... args) {
        try {
            e.fn(args...);
        } catch (...) {
            reportCallbackError("event handler", std::current_exception());
        }
    }
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace engine
