/*
 * Wraps a std::vector of pointers and holds one reference count for each stored slot, so an object
 * stored twice is retained twice. Copies take counts of their own, while moves hand pointers and
 * counts over together. The adding methods ignore null, which lets the releasing code call through
 * each pointer untested; code that edits through raw() must keep both rules itself.
 */
#pragma once
// An ordered array of engine objects that retains what it takes in and
// releases what it drops, clears or outlives.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/Ref.h"

namespace ge {

template <class T>
class Vector {
    // T is itself the pointer type, and the class it points to must be complete here for its
    // conversion to Ref* to be seen.
    static_assert(std::is_convertible_v<T, Ref*>, "ge::Vector holds pointers to Ref subclasses");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    // Only reserves room; the size stays 0.
    explicit Vector(size_t capacity) { _data.reserve(capacity); }
    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    // The source is left empty, so its destructor releases nothing and no retain is needed.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) {}
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // The copy retains the new objects before its destructor releases the old ones, so an
            // object in both vectors keeps a count throughout.
            Vector copy(other);
            std::swap(_data, copy._data);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

    void reserve(size_t n) { _data.reserve(n); }
    size_t capacity() const { return _data.capacity(); }
    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    // Out-of-range reads give null rather than undefined behaviour.
    T at(size_t index) const { return index < _data.size() ? _data[index] : nullptr; }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    // Compares pointers, not contents, and gives the first match or -1.
    ssize_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    bool contains(T object) const { return std::find(_data.begin(), _data.end(), object) != _data.end(); }

    void pushBack(T object) {
        if (!object) return;
        object->retain();
        _data.push_back(object);
    }
    void insert(size_t index, T object) {
        // An index equal to the size appends; a larger one is ignored.
        if (!object || index > _data.size()) return;
        object->retain();
        _data.insert(_data.begin() + index, object);
    }
    void popBack() {
        if (_data.empty()) return;
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence (or all occurrences) of the object.
    void eraseObject(T object, bool removeAll = false) {
        for (auto it = _data.begin(); it != _data.end();) {
            if (*it == object) {
                // erase returns the element after the gap, so this branch must not advance the
                // iterator. With removeAll, A, B, A loses both A entries and releases A twice.
                it = _data.erase(it);
                object->release();
                if (!removeAll) return;
            } else {
                ++it;
            }
        }
    }
    // The position must refer to an element, not end(), since it is read before the removal.
    iterator erase(iterator position) {
        T object = *position;
        auto next = _data.erase(position);
        object->release();
        return next;
    }
    void erase(size_t index) {
        if (index < _data.size()) erase(_data.begin() + index);
    }
    void replace(size_t index, T object) {
        if (!object || index >= _data.size()) return;
        // Retaining first keeps the count from dropping in between when an object replaces itself.
        object->retain();
        _data[index]->release();
        _data[index] = object;
    }
    void swap(size_t a, size_t b) {
        if (a < _data.size() && b < _data.size()) std::swap(_data[a], _data[b]);
    }
    void clear() {
        // The array is emptied before the first release, so code run by a release that reaches
        // this vector sees it empty, not half released.
        std::vector<T> old;
        old.swap(_data);
        for (T object : old) object->release();
    }

    // Direct access for sorting in place (ownership is unchanged).
    std::vector<T>& raw() { return _data; }
    const std::vector<T>& raw() const { return _data; }

private:
    void retainAll() {
        for (T object : _data) object->retain();
    }
    std::vector<T> _data;
};

}  // namespace ge
