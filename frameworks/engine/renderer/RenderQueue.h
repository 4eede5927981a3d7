#pragma once
// One frame's commands of a render group, kept in three lists by global
// order: below zero, zero (also NaN), above zero.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ge {

class RenderCommand;

class RenderQueue {
public:
    void push_back(RenderCommand* command);
    // Orders the negative and positive lists by ascending global order;
    // the zero list keeps the order of arrival.
    void sort();
    // Index n walks the negative, then the zero, then the positive list;
    // null past the end.
    RenderCommand* operator[](size_t index) const;
    size_t size() const { return _negative.size() + _zero.size() + _positive.size(); }
    bool empty() const { return size() == 0; }
    void clear();

private:
    // The sort key is kept beside the pointer, with the arrival position so
    // that equal orders keep their order without a stable sort's buffer.
    struct Entry {
        float order;
        uint32_t arrival;
        RenderCommand* command;
    };
    static void sortEntries(std::vector<Entry>& entries);

    std::vector<Entry> _negative;
    std::vector<RenderCommand*> _zero;
    std::vector<Entry> _positive;
};

}  // namespace ge
