#pragma once
// One frame's commands of a render group, kept in three lists by global
// order: below zero, zero (also NaN), above zero.
#include <cstddef>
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
    std::vector<RenderCommand*> _negative;
    std::vector<RenderCommand*> _zero;
    std::vector<RenderCommand*> _positive;
};

}  // namespace ge
