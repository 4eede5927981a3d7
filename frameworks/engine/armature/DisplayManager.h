#pragma once
// A bone's list of displays and which one it shows. The current display's
// node is the bone's render node: the armature draws it and the bone moves
// it. Display indices come from files and scripts: one outside the list
// counts as -1 (no display). Main thread only.
#include <string>

#include "armature/ArmatureData.h"
#include "armature/DecorativeDisplay.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/WeakRef.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {
class Node;
}

namespace studio {

class Armature;
class Bone;

class DisplayManager : public ge::Ref {
public:
    static DisplayManager* create(Bone* bone);
    DisplayManager() = default;
    ~DisplayManager() override;

    bool init(Bone* bone);

    // Rebuilds the list from the bone record's displays (the record's own
    // display records, not copies).
    virtual void buildDisplayList(BoneData* boneData);

    // A copy of the record at the index (replacing the display there), or
    // appended when the index is outside the list.
    void addDisplay(DisplayData* displayData, int index);
    // A script's node (skin, armature, particle system or any node) at the
    // index, or appended. An armature that would show itself is refused.
    void addDisplay(ge::Node* display, int index);
    void removeDisplay(int index);

    const ge::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decorativeDisplays; }

    // Shows the display at the index; a negative index (or one outside the
    // list) shows none. `force` keeps key frames from switching it.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    ge::Node* getDisplayRenderNode() const { return _displayRenderNode.get(); }
    int getDisplayRenderNodeType() const { return _displayRenderNodeType; }

    virtual void setCurrentDisplay(DecorativeDisplay* display);
    virtual DecorativeDisplay* getCurrentDisplay() const { return _currentDisplay; }
    int getCurrentDisplayIndex() const { return _currentDisplayIndex; }
    // Null outside the list.
    virtual DecorativeDisplay* getDisplayAt(int index) const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    ge::Size getContentSize() const;
    ge::Rect getBoundingBox() const;
    ge::Vec2 getAnchorPoint() const;
    ge::Vec2 getAnchorPointInPoints() const;

    // Whether the world point hits the current sprite display.
    virtual bool containPoint(const ge::Vec2& point) const;
    virtual bool containPoint(float x, float y) const;

    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

    // Lets go of what the displays point back to in `armature` (particle
    // systems drawn in it, armatures shown by this bone), for a bone leaving
    // its armature or an armature going away.
    void detachFromArmature(Armature* armature);

private:
    bool inList(int index) const { return index >= 0 && index < static_cast<int>(_decorativeDisplays.size()); }
    DecorativeDisplay* displayForIndex(int index);
    void showAgainIfCurrent(int index);
    // A node leaving the list stops pointing back at the bone and armature.
    void letGo(ge::Node* node);

    ge::Vector<DecorativeDisplay*> _decorativeDisplays;
    ge::RefPtr<ge::Node> _displayRenderNode;
    int _displayRenderNodeType = NO_DISPLAY_KIND;
    DecorativeDisplay* _currentDisplay = nullptr;  // not retained: held by the list
    int _currentDisplayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    ge::WeakRef<Bone> _bone;  // not retained: the bone owns the manager
};

}  // namespace studio
