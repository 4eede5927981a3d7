/*
 * Keeps a bone's displays in an ordered list and shows at most one of them through the render
 * node. Requests by index or name end in setCurrentDisplay, which swaps the render node and
 * switches the collision bodies on and off. Adding, removing and rebuilding first take down a
 * shown node that is about to go, then clear its links back to the bone and armature; adding shows
 * the slot again if it was current. _currentDisplay is a plain pointer into the list, so it must
 * be cleared before its entry is erased.
 */
#include "armature/DisplayManager.h"

#include "armature/Armature.h"
#include "armature/Bone.h"
#include "armature/DisplayBuilder.h"
#include "armature/NodeHitTest.h"
#include "armature/Skin.h"
#include "core/Log.h"
#include "effects/ParticleSystemQuad.h"

namespace studio {

namespace {

// A particle system drawn by an armature has the armature as its parent
// without being its child.
void releaseParticleParent(ge::Node* node, Armature* armature) {
    // The cast of a null node gives null, so empty slots need no check by the callers. A null
    // armature means any parent.
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    if (!system || !system->getParent()) return;
    if (armature && system->getParent() != armature) return;
    // A system that really is a child keeps its parent, since the parent's child list still holds
    // it.
    if (!system->getParent()->getChildren().contains(system)) system->setParent(nullptr);
}

}  // namespace

void DisplayManager::letGo(ge::Node* node) {
    releaseParticleParent(node, nullptr);
    if (auto* skin = dynamic_cast<Skin*>(node)) skin->forgetOwners(_bone, nullptr);
    // The link is cleared only if it still names this bone: an armature that another bone has
    // shown since keeps its newer link.
    if (auto* shown = dynamic_cast<Armature*>(node); shown && _bone && shown->getParentBone() == _bone) {
        shown->setParentBone(nullptr);
    }
}

DisplayManager* DisplayManager::create(Bone* bone) {
    auto* manager = new DisplayManager();
    if (!manager->init(bone)) {
        delete manager;
        return nullptr;
    }
    manager->autorelease();
    return manager;
}

DisplayManager::~DisplayManager() {
    // Runs while the list still holds the nodes whose links it has to clear.
    detachFromArmature(nullptr);
    _currentDisplay = nullptr;
    _decorativeDisplays.clear();
    if (_displayRenderNode) {
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode = nullptr;
    }
}

bool DisplayManager::init(Bone* bone) {
    _bone = bone;
    buildDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

// With an armature given, only particle systems parented to it are unlinked, and skins are not
// asked to forget the bone. With null, as on destruction or a rebuild, any particle parent goes
// and skins forget the bone too.
void DisplayManager::detachFromArmature(Armature* armature) {
    for (DecorativeDisplay* display : _decorativeDisplays) {
        ge::Node* node = display->getDisplay();
        releaseParticleParent(node, armature);
        if (auto* shown = dynamic_cast<Armature*>(node); shown && shown->getParentBone() == _bone) {
            shown->setParentBone(nullptr);
        }
        if (auto* skin = dynamic_cast<Skin*>(node)) skin->forgetOwners(armature ? nullptr : _bone, armature);
    }
    if (_displayRenderNode) releaseParticleParent(_displayRenderNode.get(), armature);
}

void DisplayManager::buildDisplayList(BoneData* boneData) {
    // The shown display goes with the list it belongs to.
    if (_currentDisplay || _displayRenderNode) {
        setCurrentDisplay(nullptr);
        // Without this reset, asking for the same index after the rebuild would count as no change
        // and show nothing.
        _currentDisplayIndex = -1;
    }
    detachFromArmature(nullptr);
    _decorativeDisplays.clear();
    if (!boneData) return;
    for (DisplayData* record : boneData->displays) {
        DecorativeDisplay* display = DecorativeDisplay::create();
        display->setDisplayData(record);
        DisplayBuilder::createDisplay(_bone, display);
        _decorativeDisplays.pushBack(display);
    }
}

// An appended slot need not land at the index asked for: with three displays, both -1 and 7 give
// slot 3.
DecorativeDisplay* DisplayManager::displayForIndex(int index) {
    if (inList(index)) return _decorativeDisplays.at(static_cast<size_t>(index));
    DecorativeDisplay* display = DecorativeDisplay::create();
    _decorativeDisplays.pushBack(display);
    return display;
}

void DisplayManager::showAgainIfCurrent(int index) {
    if (index == _currentDisplayIndex) {
        // changeDisplayWithIndex ignores the index already current, so it is reset first to make
        // the slot's new node appear.
        _currentDisplayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::addDisplay(DisplayData* displayData, int index) {
    if (!displayData) {
        ge::log("studio: DisplayManager::addDisplay: no display record");
        return;
    }
    DecorativeDisplay* display = displayForIndex(index);
    // The node the slot showed goes when its record is replaced.
    if (display == _currentDisplay && _displayRenderNode) {
        // Leaves _currentDisplayIndex alone, which is how showAgainIfCurrent recognises the slot
        // at the end.
        setCurrentDisplay(nullptr);
    }
    letGo(display->getDisplay());
    display->setDisplay(nullptr);
    // The builder sets a detector only when the texture has contours, so the old bodies would
    // otherwise stay with the new display.
    display->setColliderDetector(nullptr);
    DisplayBuilder::addDisplay(_bone, display, displayData);
    showAgainIfCurrent(index);
}

void DisplayManager::addDisplay(ge::Node* node, int index) {
    Armature* boneArmature = _bone ? _bone->getArmature() : nullptr;
    // The armature draws the node: one that draws the armature is refused.
    const ge::Node* holder = boneArmature ? static_cast<ge::Node*>(boneArmature) : _bone;
    if (holder && !holder->mayKeep(node, ge::Node::Keeping::Beside, "Bone::addDisplay")) return;
    if (auto* armature = dynamic_cast<Armature*>(node)) {
        // Showing an armature inside itself (or inside an armature it shows)
        // would update and draw without end.
        if (boneArmature && (armature == boneArmature || boneArmature->isShownThrough(armature))) {
            ge::log("studio: an armature cannot be shown inside itself: %s", armature->getName().c_str());
            return;
        }
    }
    DecorativeDisplay* display = displayForIndex(index);
    // Putting the shown node back into its own slot does not take it down here.
    if (display == _currentDisplay && _displayRenderNode && _displayRenderNode.get() != node) {
        setCurrentDisplay(nullptr);
    }
    DisplayData* record = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(node)) {
        skin->setBone(_bone);
        auto* spriteRecord = SpriteDisplayData::create();
        DisplayBuilder::setupSpriteDisplay(_bone, display, skin->getDisplayName(), skin);
        const SpriteDisplayData* source = dynamic_cast<SpriteDisplayData*>(display->getDisplayData());
        // The search starts at size - 2 because an appended slot is itself the last entry: with
        // four slots it tries 2, 1 and 0.
        if (!source) {
            // The nearest earlier sprite display lends its skin transform.
            for (int i = static_cast<int>(_decorativeDisplays.size()) - 2; i >= 0 && !source; --i) {
                source = dynamic_cast<SpriteDisplayData*>(_decorativeDisplays.at(static_cast<size_t>(i))->getDisplayData());
            }
        }
        if (source) {
            skin->setSkinData(source->skin);
            // Copied into a new record, because the source may be one that buildDisplayList shares
            // with the bone record.
            spriteRecord->skin.copy(&source->skin);
        } else {
            BaseData defaults;
            skin->setSkinData(defaults);
        }
        record = spriteRecord;
    } else if (auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node)) {
        record = ParticleDisplayData::create();
        system->removeFromParent();
        system->cleanup();
        if (boneArmature) system->setParent(boneArmature);
    } else if (auto* armature = dynamic_cast<Armature*>(node)) {
        auto* armatureRecord = ArmatureDisplayData::create();
        armatureRecord->displayName = armature->getName();
        armature->setParentBone(_bone);
        record = armatureRecord;
    } else {
        record = DisplayData::create();
    }
    // Letting go of the same node would undo the links to the bone and armature set just above.
    if (display->getDisplay() != node) letGo(display->getDisplay());
    display->setDisplay(node);
    display->setDisplayData(record);
    showAgainIfCurrent(index);
}

void DisplayManager::removeDisplay(int index) {
    if (!inList(index)) {
        ge::log("studio: DisplayManager::removeDisplay: no display at index %d", index);
        return;
    }
    // The shown display must be taken down before the erase, which may free the object
    // _currentDisplay points to.
    if (index == _currentDisplayIndex) {
        setCurrentDisplay(nullptr);
        _currentDisplayIndex = -1;
    }
    letGo(_decorativeDisplays.at(static_cast<size_t>(index))->getDisplay());
    // Removing index 1 while 3 is shown makes the current index 2; the render node stays the same.
    _decorativeDisplays.erase(static_cast<size_t>(index));
    // Displays after it move down one place.
    if (_currentDisplayIndex > index) --_currentDisplayIndex;
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    _forceChangeDisplay = force;
    // An index from a file outside the list means no display.
    if (!inList(index)) index = -1;
    // Repeated requests for one index stop here, so they do not restart a particle system. The
    // force flag has already been updated by then.
    if (index == _currentDisplayIndex) return;
    _currentDisplayIndex = index;
    if (index < 0) {
        if (_displayRenderNode) setCurrentDisplay(nullptr);
        return;
    }
    setCurrentDisplay(_decorativeDisplays.at(static_cast<size_t>(index)));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (size_t i = 0; i < _decorativeDisplays.size(); ++i) {
        DisplayData* record = _decorativeDisplays.at(i)->getDisplayData();
        // The first match wins when names repeat; with no match, the display and the force flag
        // stay unchanged.
        if (record && record->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

// Does not touch _currentDisplayIndex, so callers keep it in step. The old node is detached before
// the new one is linked; the list's own reference keeps it alive for a later switch.
void DisplayManager::setCurrentDisplay(DecorativeDisplay* display) {
    if (_currentDisplay && _currentDisplay->getColliderDetector()) _currentDisplay->getColliderDetector()->setActive(false);
    _currentDisplay = display;
    if (display && display->getColliderDetector()) display->getColliderDetector()->setActive(true);
    ge::Node* node = display ? display->getDisplay() : nullptr;

    if (_displayRenderNode) {
        if (dynamic_cast<Armature*>(_displayRenderNode.get()) && _bone) _bone->setChildArmature(nullptr);
        // A particle system is parented to the armature without being its
        // child: removal from the parent is then a no-op.
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode = nullptr;
    }
    if (!node) {
        _displayRenderNodeType = NO_DISPLAY_KIND;
        return;
    }
    _displayRenderNode = node;
    if (auto* armature = dynamic_cast<Armature*>(node)) {
        if (_bone) {
            _bone->setChildArmature(armature);
            armature->setParentBone(_bone);
        }
    } else if (auto* system = dynamic_cast<ge::ParticleSystem*>(node)) {
        system->resetSystem();
    }
    if (_bone) {
        // A display shown only now takes over the bone's present colour and opacity, and below it
        // the visibility last set.
        node->setColor(_bone->getDisplayedColor());
        node->setOpacity(_bone->getDisplayedOpacity());
    }
    node->setVisible(_visible);
    _displayRenderNodeType = display->getDisplayData() ? display->getDisplayData()->displayType : NO_DISPLAY_KIND;
}

DecorativeDisplay* DisplayManager::getDisplayAt(int index) const {
    return inList(index) ? _decorativeDisplays.at(static_cast<size_t>(index)) : nullptr;
}

void DisplayManager::setVisible(bool visible) {
    if (!_displayRenderNode) return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

// This and the three getters after it answer with zero values while nothing is shown.
ge::Size DisplayManager::getContentSize() const {
    return _displayRenderNode ? _displayRenderNode->getContentSize() : ge::Size::ZERO;
}

ge::Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : ge::Rect::ZERO;
}

ge::Vec2 DisplayManager::getAnchorPoint() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : ge::Vec2::ZERO;
}

ge::Vec2 DisplayManager::getAnchorPointInPoints() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : ge::Vec2::ZERO;
}

// Only a visible sprite display can be hit; nested armatures, particle systems and plain nodes
// give false.
bool DisplayManager::containPoint(const ge::Vec2& point) const {
    if (!_visible || _currentDisplayIndex < 0 || !_currentDisplay || !_displayRenderNode) return false;
    DisplayData* record = _currentDisplay->getDisplayData();
    if (!record || record->displayType != SPRITE_DISPLAY) return false;
    ge::Vec2 local;
    return nodeContentContainsPoint(_displayRenderNode.get(), point, local);
}

bool DisplayManager::containPoint(float x, float y) const { return containPoint(ge::Vec2(x, y)); }

}  // namespace studio
