/*
 * Builds a tree of bones from the records of a named armature, moves it with a player and draws
 * what the bones show. Initialisation checks the name and the load budget, builds each bone after
 * its parent, applies the first frame of the first movement, and then measures the bones to set
 * content size and anchor. Each update advances the player before the bones, starting from the
 * root bones. The bones are held three ways, by name, as a list of roots and as direct scene
 * children, and adding or removing a bone has to keep these in step. Drawing walks the scene
 * children, not the bone tree.
 */
#include "armature/Armature.h"

#include <algorithm>
#include <vector>

#include "armature/ArmatureDataManager.h"
#include "armature/BatchNode.h"
#include "armature/Skin.h"
#include "core/LoadBudget.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/math/AffineTransform.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/DrawPrimitives.h"

namespace studio {

namespace {

constexpr const char* kNewArmatureName = "new_armature";
// Nested armature displays deeper than this are refused: real characters
// nest a few levels, a loop through the files nests without end.
constexpr int kMaxNesting = 16;

// The armatures being built right now, outermost first (main thread only).
std::vector<std::string>& namesBeingBuilt() {
    // One list shared by all init calls, so that the init of a nested armature sees the names of
    // those being built around it.
    static std::vector<std::string> names;
    return names;
}

// The armature joins the autorelease pool only after a successful init; a failed one is deleted at
// once, so the destructor must cope with an armature that has no player or only some of its bones.
template <class Init>
Armature* makeArmature(Init init) {
    auto* armature = new Armature();
    if (!init(armature)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

}  // namespace

Armature* Armature::create() {
    return makeArmature([](Armature* armature) { return armature->init(); });
}

Armature* Armature::create(const std::string& name) {
    return makeArmature([&](Armature* armature) { return armature->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    return makeArmature([&](Armature* armature) { return armature->init(name, parentBone); });
}

// Someone else may have retained the player or a bone, so both are told to let go of this armature
// before it disappears.
Armature::~Armature() {
    if (_animation) _animation->detachArmature();
    clearBones();
}

// Back pointers are cleared before the containers drop their references, since a bone retained
// elsewhere outlives this call. A bone that meanwhile belongs to another armature keeps that link.
// Children that are not bones are removed as well.
void Armature::clearBones() {
    for (const auto& [name, bone] : _boneDic) {
        bone->getDisplayManager()->detachFromArmature(this);
        if (bone->getArmature() == this) bone->setArmature(nullptr);
    }
    _boneDic.clear();
    _rootBones.clear();
    removeAllChildren();
}

bool Armature::init() { return init(std::string()); }

bool Armature::init(const std::string& name, Bone* parentBone) {
    // Stored before the bones are built, so they join an armature that already knows its parent
    // bone.
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name) {
    if (!ge::Node::init()) return false;
    // Nested armature displays are built inside this call and share its budget.
    ge::LoadBudget::Scope budget("armature " + name, ge::LoadBudget::Names::Content);
    auto& building = namesBeingBuilt();
    if (!name.empty()) {
        // If A shows B and B shows A, the list holds A and B when A comes up again, and that inner
        // A is refused. The length test stops long chains without a repeated name: with 16 names
        // in the list, a further named level fails.
        if (std::find(building.begin(), building.end(), name) != building.end() ||
            static_cast<int>(building.size()) >= kMaxNesting) {
            ge::LoadBudget::refuse("studio: armature %s would show itself through its displays; refused", name.c_str());
            return false;
        }
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ArmatureData* armatureData = name.empty() ? nullptr : manager->getArmatureData(name);
    if (!name.empty() && !armatureData) {
        ge::log("studio: no armature named %s has been loaded", name.c_str());
        return false;
    }
    // The armature and all its bones are charged before any bone is built, so a load over its
    // budget stops before that work.
    if (armatureData && (!ge::LoadBudget::charge(ge::LoadBudget::Kind::Armature) ||
                         !ge::LoadBudget::charge(ge::LoadBudget::Kind::Bone, armatureData->bones.size()))) {
        return false;
    }

    // Reached only after the checks above, so a repeated init that is refused there still has its
    // earlier bones and player.
    clearBones();
    if (_animation) _animation->detachArmature();
    _animation = ge::RefPtr<ArmatureAnimation>::adopt(new ArmatureAnimation());
    _animation->init(this);
    _blendFunc = ge::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    if (!name.empty()) {
        // Paired with the pop_back after the loop. A return added in between would leave the name
        // in the list, and later attempts to build this armature would be refused as a loop.
        building.push_back(name);
        AnimationData* animationData = manager->getAnimationData(name);
        _animation->setAnimationData(animationData);
        // Set before the loop, because buildBone looks up its records here.
        _armatureData = armatureData;
        MovementData* firstMovement = nullptr;
        if (animationData && !animationData->movementNames.empty()) {
            firstMovement = animationData->getMovement(animationData->movementNames.front());
        }
        // Copied: building a nested armature may load records into the manager.
        const ge::Map<std::string, BoneData*> records = armatureData->bones;
        for (const auto& [boneName, record] : records) {
            // May return a bone that was already built as the parent of an earlier one; it still
            // gets its starting pose below.
            Bone* bone = buildBone(record->name);
            if (!bone || !firstMovement) continue;
            MovementBoneData* track = firstMovement->getMovementBoneData(bone->getName());
            if (track && !track->frames.empty()) {
                FrameData* first = track->frames.at(0);
                bone->getTweenData()->copy(first);
                bone->changeDisplayWithIndex(first->displayIndex, false);
            }
        }
        building.pop_back();
        // Nested armatures built in the loop draw on the same budget, so it can run out here
        // although this armature's own charge went through.
        if (budget.exceeded()) return false;
        // A step of zero seconds brings the bones to their starting pose without advancing time;
        // it has to come first, since updateOffsetPoint measures the bones.
        update(0.0f);
        updateOffsetPoint();
    } else {
        // A nameless armature gets blank records under the shared name, registered with the data
        // manager, so that its data and its player's data are set as in the named case.
        setName(kNewArmatureName);
        ArmatureData* emptyArmature = ArmatureData::create();
        emptyArmature->name = kNewArmatureName;
        AnimationData* emptyAnimation = AnimationData::create();
        emptyAnimation->name = kNewArmatureName;
        _armatureData = emptyArmature;
        manager->addArmatureData(kNewArmatureName, emptyArmature, "");
        manager->addAnimationData(kNewArmatureName, emptyAnimation, "");
        _animation->setAnimationData(emptyAnimation);
    }

    setGLProgramState(ge::GLProgramState::getOrCreateWithGLProgramName(ge::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Returns the bone if it exists, else builds its missing ancestors first: for a hand below an arm
// below a body, asking for the hand creates body, arm and hand in that order. Null when there is
// no record of that name.
Bone* Armature::buildBone(const std::string& boneName) {
    if (Bone* existing = getBone(boneName)) return existing;
    BoneData* record = _armatureData ? _armatureData->getBoneData(boneName) : nullptr;
    if (!record) return nullptr;
    std::string parentName = record->parentName;

    // A parent named in a loop of records, or not recorded at all, leaves the
    // bone at the root.
    std::vector<std::string> chain{boneName};
    // Walks up the records, not the built bones. With a below b and b below a, the walk for a
    // visits b, meets a again and makes a a root; b ends the same way. A bone that merely hangs
    // below such a loop also becomes a root.
    for (std::string ancestor = parentName; !ancestor.empty();) {
        if (std::find(chain.begin(), chain.end(), ancestor) != chain.end()) {
            ge::log("studio: bone %s of armature %s is its own ancestor; it becomes a root bone", boneName.c_str(),
                    getName().c_str());
            parentName.clear();
            break;
        }
        BoneData* ancestorRecord = _armatureData->getBoneData(ancestor);
        if (!ancestorRecord) {
            ge::log("studio: bone %s of armature %s names a missing parent %s", boneName.c_str(), getName().c_str(),
                    ancestor.c_str());
            // Only a missing direct parent changes this bone. If the gap is further up, as with a
            // hand below an arm whose parent is missing, the hand stays below the arm and the arm
            // becomes the root when it is built.
            if (ancestor == parentName) parentName.clear();
            break;
        }
        chain.push_back(ancestor);
        ancestor = ancestorRecord->parentName;
    }

    // addBone finds the parent by name among the built bones, so the parent must exist by now. The
    // recursion ends because the walk above has ruled out loops.
    if (!parentName.empty()) buildBone(parentName);
    Bone* bone = Bone::create(boneName);
    addBone(bone, parentName);
    bone->setBoneData(record);
    // Starts at display index -1; init then switches to the index in the bone's first frame, if
    // the first movement has a track for it.
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone) {
        ge::log("studio: Armature::addBone: no bone");
        return;
    }
    if (bone->getArmature() && bone->getArmature() != this) {
        ge::log("studio: bone %s belongs to another armature", bone->getName().c_str());
        return;
    }
    // A parent name that is not in the armature gives null here, and the bone is then added as a
    // root without a log line.
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent && parent->isSelfOrAncestor(bone)) {
        ge::log("studio: bone %s cannot be added below itself", bone->getName().c_str());
        return;
    }
    ge::RefPtr<Bone> keep(bone);
    // A bone stored before under the same name leaves the armature.
    Bone* replaced = _boneDic.at(bone->getName());
    if (replaced && replaced != bone) removeBone(replaced, false);
    if (parent) {
        parent->addChildBone(bone);
    } else if (!_rootBones.contains(bone)) {
        _rootBones.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    // Whatever its parent bone, a bone is a direct scene child of the armature: the bone tree
    // serves movement, the flat child list serves drawing order. The test keeps a bone that is
    // added again from becoming a child twice.
    if (bone->getParent() != this) ge::Node::addChild(bone);
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    // Compares the bone itself, not just its name, so a different bone that shares a name with one
    // in here is refused.
    if (!bone || _boneDic.at(bone->getName()) != bone) {
        ge::log("studio: Armature::changeBoneParent: the bone is not in this armature");
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    // Tested before any link is cut, so a refused move leaves the tree as it was.
    if (parent && parent->isSelfOrAncestor(bone)) {
        ge::log("studio: bone %s cannot be moved below itself", bone->getName().c_str());
        return;
    }
    if (Bone* oldParent = bone->getParentBone()) oldParent->removeChildBone(bone, false);
    if (parentName.empty()) return;
    if (parent) {
        parent->addChildBone(bone);
        _rootBones.eraseObject(bone);
    } else {
        _rootBones.pushBack(bone);
    }
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone || bone->getArmature() != this) {
        ge::log("studio: Armature::removeBone: the bone is not in this armature");
        return;
    }
    // The containers may hold the last references, and the bone is used until the end of this
    // method.
    ge::RefPtr<Bone> keep(bone);
    bone->getDisplayManager()->detachFromArmature(this);
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _rootBones.eraseObject(bone);
    // The name may already belong to another bone; that entry has to stay.
    if (_boneDic.at(bone->getName()) == bone) _boneDic.erase(bone->getName());
    removeChild(bone, true);
}

Bone* Armature::getBoneAtPoint(float x, float y) const {
    const auto& children = _children.raw();
    // Runs backwards because later children are drawn on top, so the first hit is the front one.
    // The list is taken as it stands; sorting happens in visit.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* bone = dynamic_cast<Bone*>(*it);
        if (bone && bone->getDisplayManager()->containPoint(x, y)) return bone;
    }
    return nullptr;
}

void Armature::updateOffsetPoint() {
    const ge::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint = ge::Vec2(-rect.origin.x, -rect.origin.y);
    // Skipped for a box without width or height, which would divide by zero. For a box with origin
    // (-50, 0) and size 100 x 200, the offset is (50, 0) and the anchor becomes (0.5, 0).
    if (rect.size.width != 0.0f && rect.size.height != 0.0f) {
        setAnchorPoint(ge::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

void Armature::setAnimation(ArmatureAnimation* animation) {
    if (!animation) {
        ge::log("studio: Armature::setAnimation: an armature needs a player");
        return;
    }
    if (animation == _animation.get()) return;
    _animation = animation;
    // The tweens report their frame events to the new player.
    for (const auto& [name, bone] : _boneDic) bone->setArmature(this);
}

void Armature::setParentBone(Bone* bone) {
    _parentBone = bone;
    for (const auto& [name, each] : _boneDic) each->setArmature(this);
}

// Follows the parent bones outwards, so `other` is found when it encloses this armature, directly
// or through several levels. The depth limit ends the walk even if the chain runs in a circle.
bool Armature::isShownThrough(const Armature* other) const {
    int depth = 0;
    for (const Bone* bone = _parentBone; bone && depth <= kMaxNesting; ++depth) {
        const Armature* outer = bone->getArmature();
        if (!outer) break;
        if (outer == other) return true;
        bone = outer->getParentBone();
    }
    return false;
}

void Armature::setAnchorPoint(const ge::Vec2& anchorPoint) {
    if (anchorPoint == _anchorPoint) return;
    _anchorPoint = anchorPoint;
    // Two versions are kept: this one takes the offset off, the reported one does not. With width
    // 100, anchor 0.5 and offset 50, x is 100 x 0.5 - 50 = 0 here, so the bones' origin stays at
    // the node's position, while callers are told 50.
    _anchorPointInPoints = ge::Vec2(_contentSize.width * anchorPoint.x - _offsetPoint.x,
                                    _contentSize.height * anchorPoint.y - _offsetPoint.y);
    _reportedAnchorPointInPoints = ge::Vec2(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformDirty();
}

void Armature::onEnter() {
    ge::Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    ge::Node::onExit();
    unscheduleUpdate();
}

void Armature::update(float dt) {
    ge::RefPtr<Armature> keep(this);  // a listener may remove the armature
    // The player goes first, so that the bones update from this step's values and not from those
    // of the step before.
    if (_animation) _animation->update(dt);
    // A listener may change the bones: walk a copy.
    const ge::Vector<Bone*> roots = _rootBones;
    for (Bone* bone : roots) bone->update(dt);
    // Lowered only after all the bones, so that the mark stays up for the whole pass.
    _armatureTransformDirty = false;
}

const ge::Mat4& Armature::getNodeToParentTransform() const {
    // Copied before the base call, which brings the matrix up to date and may lower the mark.
    if (_transformDirty) _armatureTransformDirty = true;
    return ge::Node::getNodeToParentTransform();
}

void Armature::visit(ge::Renderer* renderer, const ge::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    ge::Director* director = ge::Director::getInstance();
    director->pushMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(ge::Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // draw goes through the children in list order, so they must be sorted first for the z order
    // to hold.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
}

void Armature::draw(ge::Renderer* renderer, const ge::Mat4& transform, uint32_t flags) {
    for (ge::Node* child : _children) {
        if (!child) continue;
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            child->visit(renderer, transform, flags);
            continue;
        }
        ge::Node* node = bone->getDisplayRenderNode();
        if (!node) continue;
        switch (bone->getDisplayRenderNodeType()) {
        case ARMATURE_DISPLAY:
            // Calls draw, not visit: the nested armature is drawn with this armature's transform
            // and does not go through its own matrix setup or child sorting.
            if (auto* nested = dynamic_cast<Armature*>(node)) nested->draw(renderer, transform, flags);
            break;
        case SPRITE_DISPLAY:
            if (auto* skin = dynamic_cast<Skin*>(node)) {
                skin->updateTransform();
                ge::BlendFunc blend = bone->getBlendFunc();
                // ALPHA_PREMULTIPLIED on a bone counts as no choice of its own. The armature's
                // blend then applies if it differs from that default; failing that, a skin without
                // a texture, or whose texture lacks premultiplied alpha, gets the
                // non-premultiplied blend. Any other blend on the bone is used as it is.
                if (blend == ge::BlendFunc::ALPHA_PREMULTIPLIED) {
                    if (_blendFunc != ge::BlendFunc::ALPHA_PREMULTIPLIED) {
                        blend = _blendFunc;
                    } else if (!skin->getTexture() || !skin->getTexture()->hasPremultipliedAlpha()) {
                        blend = ge::BlendFunc::ALPHA_NON_PREMULTIPLIED;
                    }
                }
                skin->setBlendFunc(blend);
                skin->draw(renderer, transform, flags);
            } else {
                node->visit(renderer, transform, flags);
            }
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

ge::Rect Armature::getBoundingBox() const {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    ge::Rect box;
    for (ge::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) continue;
        const ge::Rect r = bone->getDisplayManager()->getBoundingBox();
        // An all-zero box means the bone has nothing to measure; counting it would stretch the
        // result to the origin.
        if (r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0) continue;
        // The first box sets the limits, as starting from zero would also pull in the origin.
        // Boxes from (10, 10) to (30, 30) and from (40, 0) to (50, 10) join to origin (10, 0) and
        // size 40 x 30.
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
        box = ge::Rect(minX, minY, maxX - minX, maxY - minY);
    }
    // The union is in the armature's own space; the result is in its parent's.
    return ge::RectApplyTransform(box, getNodeToParentTransform());
}

void Armature::drawColliders() {
    // Goes through the bones by name, so bodies are outlined whether or not their bone currently
    // shows anything; bones without a detector and bodies without vertices are passed over.
    for (const auto& [name, bone] : _boneDic) {
        ColliderDetector* detector = bone->getColliderDetector();
        if (!detector) continue;
        for (ColliderBody* body : detector->getBodies()) {
            const std::vector<ge::Vec2>& vertices = body->getTransformedVertices();
            if (vertices.empty()) continue;
            ge::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), true);
        }
    }
}

}  // namespace studio
