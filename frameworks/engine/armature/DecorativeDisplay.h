#pragma once
// One display of a bone: the display node, its record and its collision
// bodies. Main thread only.
#include "armature/ArmatureData.h"
#include "armature/ColliderDetector.h"
#include "core/RefPtr.h"
#include "scene/Node.h"

namespace studio {

class DecorativeDisplay : public ge::Ref {
public:
    static DecorativeDisplay* create();
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual void setDisplay(ge::Node* display);
    virtual ge::Node* getDisplay() const { return _display.get(); }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData.get(); }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector.get(); }

private:
    ge::RefPtr<ge::Node> _display;
    ge::RefPtr<DisplayData> _displayData;
    ge::RefPtr<ColliderDetector> _colliderDetector;
};

}  // namespace studio
