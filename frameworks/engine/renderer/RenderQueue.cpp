#include "renderer/RenderQueue.h"

#include <algorithm>

#include "renderer/RenderCommand.h"

namespace ge {

void RenderQueue::push_back(RenderCommand* command) {
    float z = command->getGlobalOrder();
    if (z < 0.0f) {
        _negative.push_back(command);
    } else if (z > 0.0f) {
        _positive.push_back(command);
    } else {
        _zero.push_back(command);
    }
}

void RenderQueue::sort() {
    // Stable, so commands of equal order keep their order of arrival and
    // overlapping nodes do not swap places from one frame to the next.
    auto byOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(_negative.begin(), _negative.end(), byOrder);
    std::stable_sort(_positive.begin(), _positive.end(), byOrder);
}

RenderCommand* RenderQueue::operator[](size_t index) const {
    if (index < _negative.size()) {
        return _negative[index];
    }
    index -= _negative.size();
    if (index < _zero.size()) {
        return _zero[index];
    }
    index -= _zero.size();
    if (index < _positive.size()) {
        return _positive[index];
    }
    return nullptr;
}

void RenderQueue::clear() {
    _negative.clear();
    _zero.clear();
    _positive.clear();
}

}  // namespace ge
