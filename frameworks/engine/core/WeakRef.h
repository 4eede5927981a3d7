#pragma once
// WeakRef<T>: a pointer to an engine object that does not keep it alive and
// becomes null when the object ends. For members that name an object some
// other owner holds (an action's target, the root node of an animation
// manager): the member can outlive the object without ever pointing at freed
// memory.
//
// Each object keeps an intrusive list of the weak slots that point at it;
// ~Ref empties them. Reading is a plain load (the target of every running
// action is read every frame); taking and letting go of an object link and
// unlink one slot. Main thread only, like Ref: a loader thread may set weak
// references among the objects it builds before it hands them over.
//
// T may be incomplete where a WeakRef<T> is declared, copied, read or reset
// to null; taking an object (construction from T*, assignment of a T*) needs
// T complete, as converting it to its Ref does.
#include <cstddef>
#include <type_traits>

#include "core/Ref.h"

namespace ge {

// The untyped part: the link in the object's list. Not used on its own.
class WeakSlot {
public:
    WeakSlot(const WeakSlot&) = delete;
    WeakSlot& operator=(const WeakSlot&) = delete;

protected:
    WeakSlot() noexcept = default;
    ~WeakSlot() { unlink(); }

    // Points the slot at `object` (as `pointer`, its typed address), or at
    // nothing when `object` is null.
    void attach(Ref* object, void* pointer) noexcept;
    void unlink() noexcept;
    void* pointer() const noexcept { return _pointer; }
    Ref* object() const noexcept { return _object; }

private:
    friend class Ref;  // ~Ref empties the slots of its list
    Ref* _object = nullptr;
    void* _pointer = nullptr;
    WeakSlot* _previous = nullptr;
    WeakSlot* _next = nullptr;
};

template <typename T>
class WeakRef : private WeakSlot {
public:
    WeakRef() noexcept = default;
    WeakRef(std::nullptr_t) noexcept {}
    // Implicit, so a member is set by plain assignment.
    WeakRef(T* object) { reset(object); }
    WeakRef(const WeakRef& other) noexcept { copyFrom(other); }
    WeakRef& operator=(const WeakRef& other) noexcept {
        if (this != &other) copyFrom(other);
        return *this;
    }
    WeakRef& operator=(T* object) {
        reset(object);
        return *this;
    }
    WeakRef& operator=(std::nullptr_t) noexcept {
        unlink();
        return *this;
    }
    ~WeakRef() = default;

    void reset(T* object) {
        static_assert(std::is_base_of_v<Ref, T>, "WeakRef points at engine objects (ge::Ref)");
        attach(object, object);
    }
    void reset() noexcept { unlink(); }

    // The object, or null once it has ended.
    T* get() const noexcept { return static_cast<T*>(pointer()); }
    T* operator->() const noexcept { return get(); }
    // Reads like the raw pointer it replaces: `if (_target)`, `f(_target)`.
    operator T*() const noexcept { return get(); }

private:
    // The other slot's object is already a Ref: no conversion needed.
    void copyFrom(const WeakRef& other) noexcept { attach(other.object(), other.pointer()); }
};

// --- implementation --------------------------------------------------------

inline void WeakSlot::unlink() noexcept {
    if (!_object) return;
    if (_previous) {
        _previous->_next = _next;
    } else {
        _object->_weakSlots = _next;
    }
    if (_next) _next->_previous = _previous;
    _object = nullptr;
    _pointer = nullptr;
    _previous = _next = nullptr;
}

inline void WeakSlot::attach(Ref* object, void* pointer) noexcept {
    if (object == _object) {
        _pointer = object ? pointer : nullptr;
        return;
    }
    unlink();
    if (!object) return;
    _object = object;
    _pointer = pointer;
    _next = object->_weakSlots;
    if (_next) _next->_previous = this;
    object->_weakSlots = this;
}

}  // namespace ge
