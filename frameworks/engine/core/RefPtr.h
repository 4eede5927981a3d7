#pragma once
// RefPtr<T>: one reference to an engine object, held for as long as the
// holder holds it. Taking a pointer (construction, assignment, reset(p),
// copy) retains it; letting it go (reset(), another pointer, destruction)
// releases it; a move hands the reference over without touching the count.
// The new object is retained before the old one is released, and the holder
// is updated before that release runs, so re-assigning the object it already
// holds, self-assignment and an object whose destructor resets the holder
// that pointed to it are all safe. Main thread only, like Ref.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "core/Ref.h"

namespace ge {

template <typename T>
class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    // Implicit, so a retained member is set by plain assignment.
    RefPtr(T* object) : _object(object) {
        if (_object) retainObject(_object);
    }
    RefPtr(const RefPtr& other) : RefPtr(other._object) {}
    RefPtr(RefPtr&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    ~RefPtr() { reset(); }

    // Takes over the caller's reference to a fresh object (`new T` starts at
    // one) without retaining again.
    static RefPtr adopt(T* object) noexcept {
        RefPtr holder;
        holder._object = object;
        return holder;
    }

    RefPtr& operator=(const RefPtr& other) {
        reset(other._object);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        T* taken = std::exchange(other._object, nullptr);
        T* old = std::exchange(_object, taken);
        if (old) releaseObject(old);  // the reference this holder had
        return *this;
    }
    RefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    void reset(T* object = nullptr) {
        if (object) retainObject(object);
        T* old = std::exchange(_object, object);
        if (old) releaseObject(old);
    }

    T* get() const noexcept { return _object; }
    T* operator->() const noexcept { return _object; }
    T& operator*() const noexcept { return *_object; }
    explicit operator bool() const noexcept { return _object != nullptr; }

    friend bool operator==(const RefPtr& a, const RefPtr& b) noexcept { return a._object == b._object; }
    friend bool operator==(const RefPtr& a, const T* b) noexcept { return a._object == b; }
    friend bool operator==(const RefPtr& a, std::nullptr_t) noexcept { return a._object == nullptr; }

private:
    // Through Ref, so T's own members named retain/release are never used.
    static void retainObject(T* object) {
        static_assert(std::is_base_of_v<Ref, T>, "RefPtr holds engine objects (ge::Ref)");
        static_cast<Ref*>(object)->retain();
    }
    static void releaseObject(T* object) { static_cast<Ref*>(object)->release(); }

    T* _object = nullptr;
};

// ForwardRefPtr<T>: RefPtr for a member whose declaring header only names T
// (a class of a higher layer, as the Director's services and scenes are to
// core). It keeps the object as a Ref as well, so that letting it go - and
// the destructor of the class that declares it - needs only Ref; taking an
// object (construction from T*, adopt, reset, assignment) needs T complete,
// as it is wherever the object is made or handed over. Same guarantees as
// RefPtr: the new object is retained before the old one is released, and
// the holder is updated before that release runs.
template <typename T>
class ForwardRefPtr {
public:
    ForwardRefPtr() noexcept = default;
    ForwardRefPtr(std::nullptr_t) noexcept {}
    ForwardRefPtr(T* object) : _object(object), _ref(object) {}
    ForwardRefPtr(const ForwardRefPtr& other) : _object(other._object), _ref(other._ref) {}
    ForwardRefPtr(ForwardRefPtr&& other) noexcept
        : _object(std::exchange(other._object, nullptr)), _ref(std::move(other._ref)) {}

    static ForwardRefPtr adopt(T* object) noexcept {
        ForwardRefPtr holder;
        holder._object = object;
        holder._ref = RefPtr<Ref>::adopt(object);
        return holder;
    }

    ForwardRefPtr& operator=(const ForwardRefPtr& other) {
        RefPtr<Ref> taken = other._ref;
        _object = other._object;
        _ref = std::move(taken);
        return *this;
    }
    ForwardRefPtr& operator=(ForwardRefPtr&& other) noexcept {
        T* object = std::exchange(other._object, nullptr);
        RefPtr<Ref> taken = std::move(other._ref);
        _object = object;
        _ref = std::move(taken);
        return *this;
    }
    ForwardRefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }
    ForwardRefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    void reset() {
        _object = nullptr;
        _ref.reset();
    }
    void reset(T* object) {
        RefPtr<Ref> taken(object);
        _object = object;
        _ref = std::move(taken);
    }

    T* get() const noexcept { return _object; }
    T* operator->() const noexcept { return _object; }
    T& operator*() const noexcept { return *_object; }
    explicit operator bool() const noexcept { return _object != nullptr; }

    friend bool operator==(const ForwardRefPtr& a, const ForwardRefPtr& b) noexcept { return a._object == b._object; }
    friend bool operator==(const ForwardRefPtr& a, const T* b) noexcept { return a._object == b; }
    friend bool operator==(const ForwardRefPtr& a, std::nullptr_t) noexcept { return a._object == nullptr; }

private:
    T* _object = nullptr;
    RefPtr<Ref> _ref;  // the same object, as a Ref
};

}  // namespace ge
