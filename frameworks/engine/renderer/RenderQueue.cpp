/*
 * Splits commands by the sign of their global order, so that only the two non-zero lists need
 * sorting before indexed reading joins the three into one sequence.
 */
#include "renderer/RenderQueue.h"

#include <algorithm>

#include "renderer/RenderCommand.h"

namespace ge {

void RenderQueue::push_back(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    if (z < 0.0f) {
        _negative.push_back({z, static_cast<uint32_t>(_negative.size()), command});
    } else if (z > 0.0f) {
        _positive.push_back({z, static_cast<uint32_t>(_positive.size()), command});
    } else {
        // NaN fails both comparisons and lands here, which keeps it out of the sort, whose
        // comparator needs ordered values.
        _zero.push_back(command);
    }
}

void RenderQueue::sortEntries(std::vector<Entry>& entries) {
    // Equal orders keep their order of arrival, so overlapping nodes do not
    // swap places from one frame to the next.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.order < b.order || (a.order == b.order && a.arrival < b.arrival);
    });
}

void RenderQueue::sort() {
    sortEntries(_negative);
    sortEntries(_positive);
}

RenderCommand* RenderQueue::operator[](size_t index) const {
    if (index < _negative.size()) {
        return _negative[index].command;
    }
    // With 2 negative and 3 zero entries, index 4 becomes 2 and reads _zero[2]; index 5 becomes 3,
    // then 0, and reads _positive[0].
    index -= _negative.size();
    if (index < _zero.size()) {
        return _zero[index];
    }
    index -= _zero.size();
    if (index < _positive.size()) {
        return _positive[index].command;
    }
    return nullptr;
}

void RenderQueue::clear() {
    _negative.clear();
    _zero.clear();
    _positive.clear();
}

}  // namespace ge
