#pragma once
// The user object that carries a node's action tag: a timeline action finds
// the nodes it animates by it. The widget readers attach one to every widget
// they build from a node file's option table.
#include "core/Ref.h"

namespace studio::timeline {

class ActionTimelineData : public ge::Ref {
public:
    static ActionTimelineData* create(int actionTag);

    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

private:
    int _actionTag = 0;
};

}  // namespace studio::timeline
