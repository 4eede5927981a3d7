/*
 * Makes autoreleased tag carriers: a caller must retain one to keep it, and null means the
 * allocation failed.
 */
#include "studio/ActionTimelineData.h"

#include <new>

namespace studio::timeline {

ActionTimelineData* ActionTimelineData::create(int actionTag) {
    auto* data = new (std::nothrow) ActionTimelineData();
    if (!data) return nullptr;
    data->_actionTag = actionTag;
    data->autorelease();
    return data;
}

}  // namespace studio::timeline
