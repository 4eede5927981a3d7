#pragma once
// A hash map from keys to engine objects that retains every value it holds
// and releases each value it replaces, erases, clears or outlives.
// Iteration order is the hash map's. Values are read-only through
// iterators; change them with insert so the references stay right.
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Ref.h"

namespace ge {

template <class K, class V>
class Map {
    static_assert(std::is_convertible_v<V, Ref*>, "ge::Map holds pointers to Ref subclasses");
    using Storage = std::unordered_map<K, V>;

public:
    using const_iterator = typename Storage::const_iterator;
    using iterator = const_iterator;

    Map() = default;
    explicit Map(size_t capacity) { _data.reserve(capacity); }
    Map(const Map& other) : _data(other._data) { retainAll(); }
    Map(Map&& other) noexcept : _data(std::move(other._data)) {}
    ~Map() { clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            Map copy(other);
            std::swap(_data, copy._data);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
        }
        return *this;
    }

    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    void reserve(size_t capacity) { _data.reserve(capacity); }

    // The value under the key, or null.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) result.push_back(entry.first);
        return result;
    }
    // Every key under which the object is stored.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) result.push_back(entry.first);
        }
        return result;
    }

    // Stores the object under the key, replacing (and releasing) what was
    // there. The new object is retained first, so re-inserting the stored
    // object keeps it alive. Null objects are ignored.
    void insert(const K& key, V object) {
        if (!object) return;
        object->retain();
        auto [it, inserted] = _data.try_emplace(key, object);
        if (!inserted) {
            V old = std::exchange(it->second, object);
            old->release();
        }
    }

    // Returns the number of entries removed (0 or 1).
    size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        erase(it);
        return 1;
    }
    const_iterator erase(const_iterator position) {
        V object = position->second;
        auto next = _data.erase(position);
        object->release();
        return next;
    }
    void erase(const std::vector<K>& keys) {
        for (const auto& key : keys) erase(key);
    }

    void clear() {
        Storage old;
        old.swap(_data);
        for (auto& entry : old) entry.second->release();
    }

private:
    void retainAll() {
        for (auto& entry : _data) entry.second->retain();
    }
    Storage _data;
};

}  // namespace ge
