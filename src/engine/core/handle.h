#pragma once
// Weak references to scene objects and components. A handle never dangles: once its
// target is destroyed it reads as empty, and using it throws instead of touching freed memory.
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

// Thrown when game code uses an object, component or singleton that is not there.
class MissingObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using LifeToken = std::shared_ptr<bool>;

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* ptr, const LifeToken& token) : ptr_(ptr), token_(token) {}
    Handle(T* ptr, std::weak_ptr<bool> token) : ptr_(ptr), token_(std::move(token)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : ptr_(other.raw()), token_(other.token()) {}

    // The target, or nullptr once it is destroyed.
    T* get() const {
        if (!ptr_) return nullptr;
        auto t = token_.lock();
        return (t && *t) ? ptr_ : nullptr;
    }
    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }
    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }
    T& deref() const {
        T* p = get();
        if (!p) throw MissingObjectError(missing_ ? missing_ : "use of a destroyed or missing object");
        return *p;
    }
    void reset() {
        ptr_ = nullptr;
        token_.reset();
    }
    // The text of the error thrown on use while empty.
    Handle& whenMissing(const char* message) {
        missing_ = message;
        return *this;
    }

    template <class U>
    Handle<U> as() const {
        return Handle<U>(dynamic_cast<U*>(get()), token_);
    }

    T* raw() const { return ptr_; }
    const std::weak_ptr<bool>& token() const { return token_; }

    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<bool> token_;
    const char* missing_ = nullptr;
};

}  // namespace engine
