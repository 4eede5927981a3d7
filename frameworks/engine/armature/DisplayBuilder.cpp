/*
 * Turns display records into nodes and moves those nodes with their bone. Creation runs from
 * addDisplay, which copies the record, through createDisplay, which picks a builder by
 * displayType, to a node stored in the DecorativeDisplay. Later, updateDisplay works on whatever
 * node the bone currently shows and places its collision bodies. The record must be in the
 * DecorativeDisplay before createDisplay is called, because the builders read names and kinds from
 * there.
 */
#include "armature/DisplayBuilder.h"

#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "armature/Bone.h"
#include "armature/ColliderDetector.h"
#include "armature/DecorativeDisplay.h"
#include "armature/Skin.h"
#include "armature/TransformUtil.h"
#include "core/math/AffineTransform.h"
#include "effects/ParticleSystemQuad.h"

namespace studio {

namespace {

// The copy needs the record's own class, since createSpriteDisplay casts it to SpriteDisplayData
// to reach the skin transform. Other kinds give null, and addDisplay then leaves the slot as it
// was.
DisplayData* newRecordOfKind(int kind) {
    switch (kind) {
    case SPRITE_DISPLAY:
        return SpriteDisplayData::create();
    case ARMATURE_DISPLAY:
        return ArmatureDisplayData::create();
    case PARTICLE_DISPLAY:
        return ParticleDisplayData::create();
    default:
        return nullptr;
    }
}

}  // namespace

void DisplayBuilder::addDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData) {
    if (!display || !displayData) return;
    DisplayData* copy = newRecordOfKind(displayData->displayType);
    if (!copy) return;
    copy->copy(displayData);
    display->setDisplayData(copy);
    createDisplay(bone, display);
}

void DisplayBuilder::createDisplay(Bone* bone, DecorativeDisplay* display) {
    if (!display || !display->getDisplayData()) return;
    switch (display->getDisplayData()->displayType) {
    case SPRITE_DISPLAY:
        createSpriteDisplay(bone, display);
        break;
    case ARMATURE_DISPLAY:
        createArmatureDisplay(bone, display);
        break;
    case PARTICLE_DISPLAY:
        createParticleDisplay(bone, display);
        break;
    default:
        break;
    }
}

void DisplayBuilder::createSpriteDisplay(Bone* bone, DecorativeDisplay* display) {
    DisplayData* record = display->getDisplayData();
    const std::string name = DisplayData::changeDisplayToTexture(record->displayName);
    // A texture name "arm" asks for the sprite frame "arm.png"; an empty name still gets a skin,
    // but with no frame.
    Skin* skin = name.empty() ? Skin::create() : Skin::createWithSpriteFrameName(name + ".png");
    display->setDisplay(skin);
    if (!skin) return;
    skin->setBone(bone);
    setupSpriteDisplay(bone, display, record->displayName, skin);
    Armature* armature = bone ? bone->getArmature() : nullptr;
    if (!armature) return;
    ArmatureData* armatureData = armature->getArmatureData();
    auto* spriteRecord = dynamic_cast<SpriteDisplayData*>(record);
    // From data version 0.3 the sprite record carries its own skin transform. Older data, such as
    // 0.25, takes the transform from the bone record instead.
    if (armatureData && armatureData->version >= 0.3f && spriteRecord) {
        skin->setSkinData(spriteRecord->skin);
    } else if (bone->getBoneData()) {
        skin->setSkinData(*bone->getBoneData());
    }
}

void DisplayBuilder::setupSpriteDisplay(Bone* bone, DecorativeDisplay* display, const std::string& displayName,
                                        Skin* skin) {
    if (!display || !skin) return;
    const std::string textureName = DisplayData::changeDisplayToTexture(displayName);
    TextureData* texture = ArmatureDataManager::getInstance()->getTextureData(textureName);
    if (!texture) return;
    skin->setAnchorPoint(ge::Vec2(texture->pivotX, texture->pivotY));
    if (!texture->contours.empty()) {
        ColliderDetector* detector = ColliderDetector::create(bone);
        detector->addContours(texture->contours);
        display->setColliderDetector(detector);
    }
}

void DisplayBuilder::createArmatureDisplay(Bone* bone, DecorativeDisplay* display) {
    display->setDisplay(Armature::create(display->getDisplayData()->displayName, bone));
}

void DisplayBuilder::createParticleDisplay(Bone* bone, DecorativeDisplay* display) {
    ge::ParticleSystemQuad* system = ge::ParticleSystemQuad::create(display->getDisplayData()->displayName);
    if (system) {
        system->removeFromParent();
        system->cleanup();
        // setParent links the system to the armature without adding it as a child, so
        // DisplayManager has to clear this link itself when the system is let go.
        if (bone && bone->getArmature()) system->setParent(bone->getArmature());
    }
    display->setDisplay(system);
}

// dirty limits only the skin transform and the collision bodies; nested armatures and particle
// systems advance by dt even when the bone has not moved.
void DisplayBuilder::updateDisplay(Bone* bone, float dt, bool dirty) {
    ge::Node* node = bone->getDisplayRenderNode();
    if (!node) return;
    switch (bone->getDisplayRenderNodeType()) {
    case SPRITE_DISPLAY:
        if (dirty) {
            if (auto* skin = dynamic_cast<Skin*>(node)) skin->updateArmatureTransform();
        }
        break;
    case ARMATURE_DISPLAY:
        if (auto* armature = dynamic_cast<Armature*>(node)) {
            armature->sortAllChildren();
            armature->update(dt);
        }
        break;
    case PARTICLE_DISPLAY:
        if (auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node)) updateParticleDisplay(bone, system, dt);
        break;
    default: {
        const ge::Mat4 transform = bone->getNodeToArmatureTransform();
        node->setAdditionalTransform(&transform);
        break;
    }
    }
    DecorativeDisplay* current = bone->getDisplayManager()->getCurrentDisplay();
    if (dirty && current && current->getColliderDetector()) {
        ge::Mat4 transform = node->getNodeToParentTransform();
        const ge::Vec2 anchor = ge::PointApplyTransform(node->getAnchorPointInPoints(), transform);
        // Moves the origin of the bodies to the anchor point. With no rotation or scale, a
        // translation of (10, 20) and an anchor at (50, 25) in points give (60, 45). The
        // armature's own transform is applied afterwards, on the left.
        transform.m[12] = anchor.x;
        transform.m[13] = anchor.y;
        if (Armature* armature = bone->getArmature()) transform = armature->getNodeToParentTransform() * transform;
        current->getColliderDetector()->updateTransform(transform);
    }
}

// Takes position and scale from the bone's matrix, then steps the system by dt.
void DisplayBuilder::updateParticleDisplay(Bone* bone, ge::ParticleSystemQuad* system, float dt) {
    BaseData values;
    TransformUtil::fromMatrix(bone->getNodeToArmatureTransform(), values);
    system->setPosition(values.x, values.y);
    system->setScaleX(values.scaleX);
    system->setScaleY(values.scaleY);
    system->update(dt);
}

}  // namespace studio
