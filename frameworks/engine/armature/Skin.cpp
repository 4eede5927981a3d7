/*
 * Places and draws a bone's sprite in armature space. setSkinData turns the editor values into a
 * fixed offset matrix, and updateArmatureTransform multiplies it by the bone's current transform,
 * so it has to run again whenever the bone moves. updateTransform then bakes the result into the
 * quad's corners, which draw submits with the armature's matrix. World transforms put the
 * armature's own transform in front, because the node-to-parent transform stops at armature space.
 */
#include "armature/Skin.h"

#include "armature/Armature.h"
#include "armature/Bone.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/math/AffineTransform.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteFrameCache.h"

namespace studio {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

template <class Init>
Skin* makeSkin(Init init) {
    // The skin is deleted by hand on failure because it joins the autorelease pool only once init
    // has succeeded.
    auto* skin = new Skin();
    if (!init(skin)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

}  // namespace

Skin::Skin() = default;

Skin* Skin::create() {
    return makeSkin([](Skin* skin) { return skin->ge::Sprite::init(); });
}

Skin* Skin::create(const std::string& fileName) {
    return makeSkin([&](Skin* skin) { return skin->initWithFile(fileName); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& frameName) {
    return makeSkin([&](Skin* skin) { return skin->initWithSpriteFrameName(frameName); });
}

bool Skin::initWithSpriteFrameName(const std::string& frameName) {
    bool ok = false;
    if (ge::SpriteFrame* frame = ge::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName)) {
        ok = initWithSpriteFrame(frame);
    } else {
        ge::log("Cann't find GESpriteFrame with %s. Please check your .plist file", frameName.c_str());
    }
    // The name is stored even when the frame was not found, so getDisplayName reports what was
    // asked for.
    _displayName = frameName;
    return ok;
}

bool Skin::initWithFile(const std::string& fileName) {
    const bool ok = ge::Sprite::initWithFile(fileName);
    _displayName = fileName;
    return ok;
}

void Skin::setSkinData(const BaseData& data) {
    _skinData.copy(&data);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    setRotationSkewX(_skinData.skewX * kRadiansToDegrees);
    // The data's skewY has the opposite sign to the node's rotation skew, hence the negated
    // factor; skewX keeps its sign.
    setRotationSkewY(_skinData.skewY * -kRadiansToDegrees);
    setPosition(_skinData.x, _skinData.y);
    // The offset must be read here, while the node-to-parent transform comes from the skin's own
    // values: the next call replaces that transform with the combined one.
    _offsetTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* bone) {
    _bone = bone;
    // A null bone, or one not yet in an armature, leaves the stored armature in place as the
    // fallback for drawingArmature.
    if (bone && bone->getArmature()) _armature = bone->getArmature();
}

void Skin::forgetOwners(const Bone* bone, const Armature* armature) {
    if (!bone || _bone == bone) _bone = nullptr;
    if (!armature || _armature == armature) _armature = nullptr;
}

Armature* Skin::drawingArmature() const {
    if (_bone && _bone->getArmature()) return _bone->getArmature();
    return _armature;
}

void Skin::updateArmatureTransform() {
    // Without a bone the offset alone places the skin.
    const ge::Mat4 boneTransform = _bone ? _bone->getNodeToArmatureTransform() : ge::Mat4::IDENTITY;
    setNodeToParentTransform(boneTransform * _offsetTransform);
}

void Skin::updateTransform() {
    if (_visible) {
        // The matrix is column-major: m[0], m[1] are the x axis, m[4], m[5] the y axis and m[12],
        // m[13] the translation.
        const float* m = getNodeToParentTransform().m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        auto corner = [m, z](float x, float y) {
            return ge::Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z);
        };
        _quad.bl.vertices = corner(x1, y1);
        _quad.br.vertices = corner(x2, y1);
        _quad.tl.vertices = corner(x1, y2);
        _quad.tr.vertices = corner(x2, y2);
    } else {
        _quad.bl.vertices = _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = ge::Vec3(0, 0, 0);
    }
    // The index is the atlas's current quad count, so the quad goes into the slot after those
    // already there.
    if (_textureAtlas) _textureAtlas->updateQuad(&_quad, _textureAtlas->getTotalQuads());
}

void Skin::draw(ge::Renderer* renderer, const ge::Mat4& /*transform*/, uint32_t /*flags*/) {
    // The quad is in armature coordinates: the armature's visit has loaded
    // its own model-view matrix.
    if (!_texture) return;  // an empty skin has nothing to draw
    const ge::Mat4 modelView = ge::Director::getInstance()->getMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
    // The quad and the command are both handed over by address; as members they outlive this call.
    _skinQuadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, modelView);
    renderer->addCommand(&_skinQuadCommand, this);
}

ge::Mat4 Skin::getNodeToWorldTransform() const {
    Armature* armature = drawingArmature();
    if (!armature) return getNodeToParentTransform();
    return armature->getNodeToWorldTransform() * getNodeToParentTransform();
}

ge::Mat4 Skin::getNodeToWorldTransformAR() const {
    ge::Mat4 transform = getNodeToParentTransform();
    // The anchor goes through the full transform before it becomes the translation. With scale 2,
    // translation (10, 20) and anchor (5, 5), the new translation is (20, 30).
    const ge::Vec2 anchor = ge::PointApplyTransform(getAnchorPointInPoints(), transform);
    transform.m[12] = anchor.x;
    transform.m[13] = anchor.y;
    Armature* armature = drawingArmature();
    if (!armature) return transform;
    return armature->getNodeToWorldTransform() * transform;
}

}  // namespace studio
