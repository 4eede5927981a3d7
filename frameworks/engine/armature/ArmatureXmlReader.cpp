// The XML form of armature files: degrees, a downward y axis, frame values
// in armature space (re-expressed here against the parent bone's frame of
// the same time), and a closing frame on every bone track.
#include <cstdint>
#include <cstring>
#include <tinyxml2.h>

#include "armature/ArmatureData.h"
#include "armature/DataReaderHelper.h"
#include "core/LoadBudget.h"
#include "armature/TransformUtil.h"
#include "core/Log.h"

namespace studio {

namespace {
using tinyxml2::XMLElement;

// Pi / 180: 90 degrees times this is 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t GL_ONE_FACTOR = 1;
constexpr uint32_t GL_SRC_ALPHA_FACTOR = 0x302;
constexpr uint32_t GL_ONE_MINUS_SRC_ALPHA_FACTOR = 0x303;
constexpr uint32_t GL_ONE_MINUS_SRC_COLOR_FACTOR = 0x301;
constexpr uint32_t GL_DST_COLOR_FACTOR = 0x306;

// A root element without a version counts as 0, so the plain x, y, pX and pY names apply to it.
bool versionTwo(const DataReaderHelper::ReadContext* context) { return context->xmlVersion >= 2.0f; }
const char* xName(const DataReaderHelper::ReadContext* context) { return versionTwo(context) ? "ge" : "x"; }
const char* yName(const DataReaderHelper::ReadContext* context) { return versionTwo(context) ? "ge_y" : "y"; }

// The easing of a "twE" attribute: "NaN" is linear, 2 reads as 3.
void readEasing(const XMLElement* element, int& easing) {
    // An absent attribute, or one that is neither NaN nor an integer, leaves the caller's easing
    // as it was. NaN has to be tested as text first: the integer query would fail on it and keep
    // the old value instead of setting 0.
    const char* text = element->Attribute("twE");
    if (!text) return;
    if (std::strcmp(text, "NaN") == 0) {
        easing = 0;
        return;
    }
    int value = 0;
    if (element->QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS) easing = value == 2 ? 3 : value;
}

// Builds one armature record from its b elements, each with its d displays. A missing attribute
// leaves the value the record was made with, because tinyxml2's Query calls do not touch their
// target on failure; the other readers here lean on the same rule.
ArmatureData* readArmature(const XMLElement* element, DataReaderHelper::ReadContext* context) {
    auto* armature = ge::CreateAccess::make<ArmatureData>();
    armature->init();
    if (const char* name = element->Attribute("name")) armature->name = name;
    for (const XMLElement* boneElement = element->FirstChildElement("b"); boneElement;
         boneElement = boneElement->NextSiblingElement("b")) {
        const char* boneName = boneElement->Attribute("name");
        if (!boneName) {
            ge::log("studio: armature %s in %s: a bone without a name is skipped", armature->name.c_str(),
                    context->filePath.c_str());
            continue;
        }
        auto* bone = ge::CreateAccess::make<BoneData>();
        bone->init();
        bone->name = boneName;
        if (const char* parent = boneElement->Attribute("parent")) bone->parentName = parent;
        boneElement->QueryIntAttribute("z", &bone->zOrder);
        for (const XMLElement* displayElement = boneElement->FirstChildElement("d"); displayElement;
             displayElement = displayElement->NextSiblingElement("d")) {
            int isArmature = 0;
            DisplayData* display = nullptr;
            if (displayElement->QueryIntAttribute("isArmature", &isArmature) == tinyxml2::XML_SUCCESS &&
                isArmature != 0) {
                display = ge::CreateAccess::make<ArmatureDisplayData>();
            } else {
                display = ge::CreateAccess::make<SpriteDisplayData>();
            }
            if (const char* name = displayElement->Attribute("name")) display->displayName = name;
            bone->addDisplayData(display);
            context->release(display);
        }
        // The lookup has to come before addBoneData, while the name still leads to a bone read
        // earlier. When two b elements share a name, the earlier record goes to retire here and
        // the later one is added.
        context->retire(armature->getBoneData(bone->name));
        armature->addBoneData(bone);
        context->release(bone);
    }
    // Parents are checked only after the loop, as a child may stand before its parent in the file.
    // An unknown parent is logged, and the bone stays in the armature with its parentName
    // unchanged.
    for (const auto& entry : armature->bones) {
        const BoneData* bone = entry.second;
        if (!bone->parentName.empty() && !armature->getBoneData(bone->parentName)) {
            ge::log("studio: armature %s in %s: bone %s names a parent %s that the armature lacks",
                    armature->name.c_str(), context->filePath.c_str(), bone->name.c_str(), bone->parentName.c_str());
        }
    }
    return armature;
}

// The frame's own attributes, its colour transform and easing; then, with a
// parent frame, its transform re-expressed against the parent's.
FrameData* readFrame(const XMLElement* element, const XMLElement* parentFrame,
                     DataReaderHelper::ReadContext* context) {
    auto* frame = ge::CreateAccess::make<FrameData>();
    if (const char* text = element->Attribute("mov")) frame->movementName = text;
    if (const char* text = element->Attribute("evt")) frame->eventName = text;
    if (const char* text = element->Attribute("sd")) frame->soundName = text;
    if (const char* text = element->Attribute("sdE")) frame->soundEffectName = text;
    element->QueryBoolAttribute("tweenFrame", &frame->tweened);

    float value = 0.0f;
    // Values pass through a local so that a missing attribute keeps the frame's default and a
    // present one can change sign or unit on the way: a y of 30 is stored as -30.
    if (element->QueryFloatAttribute(xName(context), &value) == tinyxml2::XML_SUCCESS) frame->x = value;
    if (element->QueryFloatAttribute(yName(context), &value) == tinyxml2::XML_SUCCESS) frame->y = -value;
    element->QueryFloatAttribute("cX", &frame->scaleX);
    element->QueryFloatAttribute("cY", &frame->scaleY);
    // The two skews take opposite signs: kX of 90 becomes 1.5708 and kY of 90 becomes -1.5708.
    // Bone::update adds a node's rotation with the same pair of signs.
    if (element->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS) frame->skewX = value * kDegreesToRadians;
    if (element->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS) frame->skewY = value * -kDegreesToRadians;
    element->QueryIntAttribute("dr", &frame->duration);
    element->QueryIntAttribute("dI", &frame->displayIndex);
    element->QueryIntAttribute("z", &frame->zOrder);
    element->QueryFloatAttribute("twR", &frame->tweenRotation);
    int blend = 0;
    // Without bd the frame keeps the blend function it was made with. A number that has no case
    // takes the default pair.
    if (element->QueryIntAttribute("bd", &blend) == tinyxml2::XML_SUCCESS) {
        switch (blend) {
            case 3: frame->blendFunc = {GL_DST_COLOR_FACTOR, GL_ONE_MINUS_SRC_ALPHA_FACTOR}; break;
            case 5: frame->blendFunc = {GL_ONE_FACTOR, GL_ONE_MINUS_SRC_COLOR_FACTOR}; break;
            case 8: frame->blendFunc = {GL_SRC_ALPHA_FACTOR, GL_ONE_FACTOR}; break;
            default: frame->blendFunc = {GL_ONE_FACTOR, GL_ONE_MINUS_SRC_ALPHA_FACTOR}; break;
        }
    }

    if (const XMLElement* colour = element->FirstChildElement("colorTransform")) {
        // Multipliers are percentages (absent: 100), offsets are added
        // (absent: 0); an absent blue offset counts as 100 and an absent
        // blue multiplier as 0, as the editor writes them.
        int alpha = 0, red = 0, green = 0, blue = 100;
        int alphaM = 100, redM = 100, greenM = 100, blueM = 0;
        colour->QueryIntAttribute("a", &alpha);
        colour->QueryIntAttribute("r", &red);
        colour->QueryIntAttribute("g", &green);
        colour->QueryIntAttribute("b", &blue);
        colour->QueryIntAttribute("aM", &alphaM);
        colour->QueryIntAttribute("rM", &redM);
        colour->QueryIntAttribute("gM", &greenM);
        colour->QueryIntAttribute("bM", &blueM);
        // One percent is 2.55 steps of 255, so a multiplier of 50 with an offset of 10 gives 127.5
        // + 10 = 137.5 before clampToInt turns it into an integer.
        frame->a = DataReaderHelper::clampToInt(2.55 * alphaM + alpha);
        frame->r = DataReaderHelper::clampToInt(2.55 * redM + red);
        frame->g = DataReaderHelper::clampToInt(2.55 * greenM + green);
        frame->b = DataReaderHelper::clampToInt(2.55 * blueM + blue);
        frame->hasColor = true;
    }
    readEasing(element, frame->easing);

    // The parent's values are read from its XML again and not taken from its FrameData, which may
    // already be relative to the grandparent. They get the same names, signs and units as the
    // frame's own above; if the two conversions differed, relativeToParent would compare unlike
    // numbers. The parent's scale is not read. This step comes last because it rewrites the frame
    // in place.
    if (parentFrame) {
        BaseData parent;
        parent.x = parentFrame->FloatAttribute(xName(context), 0.0f);
        parent.y = -parentFrame->FloatAttribute(yName(context), 0.0f);
        parent.skewX = parentFrame->FloatAttribute("kX", 0.0f) * kDegreesToRadians;
        parent.skewY = parentFrame->FloatAttribute("kY", 0.0f) * -kDegreesToRadians;
        TransformUtil::relativeToParent(*frame, parent);
    }
    return frame;
}

// Reads one bone's frames in file order while walking the parent's track alongside, so each frame
// meets the parent frame of its own time. parentTrack is null for a root bone or when the movement
// does not animate the parent; the frames then stay in armature space.
MovementBoneData* readTrack(const XMLElement* element, const XMLElement* parentTrack,
                            DataReaderHelper::ReadContext* context) {
    auto* track = ge::CreateAccess::make<MovementBoneData>();
    track->init();
    element->QueryFloatAttribute("sc", &track->scale);
    float delay = 0.0f;
    if (element->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS) {
        // A positive delay moves down by one: 0.25 becomes -0.75 and 1 becomes 0. Zero and
        // negative values stay as they are.
        track->delay = delay > 0.0f ? delay - 1.0f : delay;
    }
    std::vector<const XMLElement*> parentFrames;
    if (parentTrack) {
        for (const XMLElement* f = parentTrack->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
            parentFrames.push_back(f);
        }
    }
    if (const char* name = element->Attribute("name")) track->name = name;

    // Frame positions in 64 bits: durations come from the file.
    int64_t total = 0;
    int64_t parentStart = 0;
    int64_t parentLength = 0;
    size_t parentIndex = 0;
    const XMLElement* parentFrame = nullptr;
    for (const XMLElement* f = element->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
        if (parentTrack) {
            // The parent frame whose span holds this frame's start; past the
            // parent's last frame, the last one.
            while (parentIndex < parentFrames.size() &&
                   (!parentFrame || total < parentStart || total >= parentStart + parentLength)) {
                // With parent durations 5 and 10 and child frames starting at 0, 4 and 8, the
                // first two meet the parent's first frame, span 0 to 5. At 8 the loop steps on:
                // the start becomes 5, the length 10, and 8 lies inside 5 to 15.
                parentFrame = parentFrames[parentIndex];
                // Added before parentLength is replaced: the new frame starts where the old one
                // ended. On the first pass the length is still 0, so the start stays 0.
                parentStart += parentLength;
                int length = 0;
                if (parentFrame->QueryIntAttribute("dr", &length) == tinyxml2::XML_SUCCESS) parentLength = length;
                ++parentIndex;
            }
        }
        FrameData* frame = readFrame(f, parentFrame, context);
        track->addFrameData(frame);
        context->release(frame);
        // The frame is still used after its release, which relies on the track holding it. Its
        // index is the sum of the durations before it: durations 5 and 3 give indices 0 and 5, and
        // a track duration of 8.
        frame->frameIndex = DataReaderHelper::clampToInt(static_cast<double>(total));
        total += frame->duration;
        track->duration = static_cast<float>(total);
    }
    // An empty track is still returned and joins the movement, but skips the two steps below,
    // which work on the finished list of frames.
    if (track->frames.empty()) {
        ge::log("studio: %s: the track of bone %s has no frames", context->filePath.c_str(), track->name.c_str());
        return track;
    }
    DataReaderHelper::unwrapRotations(track);
    DataReaderHelper::addClosingFrame(track, context);
    return track;
}

MovementData* readMovement(const XMLElement* element, const ArmatureData* armature,
                           DataReaderHelper::ReadContext* context) {
    auto* movement = ge::CreateAccess::make<MovementData>();
    if (const char* name = element->Attribute("name")) movement->name = name;
    element->QueryIntAttribute("dr", &movement->duration);
    element->QueryIntAttribute("to", &movement->transitionFrames);
    element->QueryIntAttribute("drTW", &movement->tweenFrames);
    int loop = 0;
    if (element->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS) movement->loop = loop != 0;
    readEasing(element, movement->easing);

    for (const XMLElement* trackElement = element->FirstChildElement("b"); trackElement;
         trackElement = trackElement->NextSiblingElement("b")) {
        const char* name = trackElement->Attribute("name");
        if (!name) {
            ge::log("studio: %s: movement %s has a bone track without a name", context->filePath.c_str(),
                    movement->name.c_str());
            continue;
        }
        if (movement->getMovementBoneData(name)) continue;  // the first track of a bone counts
        const BoneData* bone = armature->getBoneData(name);
        if (!bone) {
            ge::log("studio: %s: movement %s animates bone %s, which armature %s lacks", context->filePath.c_str(),
                    movement->name.c_str(), name, armature->name.c_str());
            continue;
        }
        // The first b element with the parent's name is taken, in line with the rule above that
        // the first track of a bone counts. Searching the elements rather than the tracks already
        // read lets a child's track stand before its parent's.
        const XMLElement* parentTrack = nullptr;
        if (!bone->parentName.empty()) {
            for (const XMLElement* candidate = element->FirstChildElement("b"); candidate;
                 candidate = candidate->NextSiblingElement("b")) {
                const char* candidateName = candidate->Attribute("name");
                if (candidateName && bone->parentName == candidateName) {
                    parentTrack = candidate;
                    break;
                }
            }
        }
        MovementBoneData* track = readTrack(trackElement, parentTrack, context);
        movement->addMovementBoneData(track);
        context->release(track);
    }
    return movement;
}

TextureData* readTexture(const XMLElement* element, DataReaderHelper::ReadContext* context) {
    auto* texture = ge::CreateAccess::make<TextureData>();
    texture->init();
    if (const char* name = element->Attribute("name")) texture->name = name;
    const char* pivotXName = versionTwo(context) ? "ge_pX" : "pX";
    const char* pivotYName = versionTwo(context) ? "ge_pY" : "pY";
    float width = 0.0f;
    float height = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    // A width of 0 counts as missing, since the pivot is divided by it. Each axis is judged apart,
    // so a texture without a width can still get its pivotY.
    const bool hasWidth = element->QueryFloatAttribute("width", &width) == tinyxml2::XML_SUCCESS && width != 0.0f;
    element->QueryFloatAttribute("height", &height);
    if (hasWidth) {
        if (element->QueryFloatAttribute(pivotXName, &pivotX) == tinyxml2::XML_SUCCESS) {
            // The pivot becomes a fraction of the size: 20 on a width of 80 is 0.25.
            texture->pivotX = pivotX / width;
        }
    } else {
        ge::log("studio: %s: SubTexture %s has no width; its pivot stays at the centre", context->filePath.c_str(),
                texture->name.c_str());
    }
    if (height != 0.0f && element->QueryFloatAttribute(pivotYName, &pivotY) == tinyxml2::XML_SUCCESS) {
        // The file measures down from the top and the record up from the bottom: a pivot of 30 on
        // a height of 100 gives 0.7.
        texture->pivotY = (height - pivotY) / height;
    }
    for (const XMLElement* contourElement = element->FirstChildElement("con"); contourElement;
         contourElement = contourElement->NextSiblingElement("con")) {
        auto* contour = ge::CreateAccess::make<ContourData>();
        contour->init();
        for (const XMLElement* point = contourElement->FirstChildElement("con_vt"); point;
             point = point->NextSiblingElement("con_vt")) {
            contour->addVertex(ge::Vec2(point->FloatAttribute("x", 0.0f), -point->FloatAttribute("y", 0.0f)));
        }
        texture->addContourData(contour);
        context->release(contour);
    }
    return texture;
}
}  // namespace

// Takes effect only if the context finds an armature of the animation's name, as the bones'
// parents are needed to read its tracks. Otherwise it logs and adds nothing. readXmlDocument puts
// this call off for a background load that lacks the armature.
void DataReaderHelper::readXmlAnimation(const XMLElement* element, ReadContext* context) {
    const char* name = element->Attribute("name");
    const ArmatureData* armature = name ? context->findArmature(name) : nullptr;
    if (!armature) {
        ge::log("studio: %s: animation %s has no armature of its name", context->filePath.c_str(), name ? name : "");
        return;
    }
    auto* animation = ge::CreateAccess::make<AnimationData>();
    animation->name = name;
    for (const XMLElement* movementElement = element->FirstChildElement("mov"); movementElement;
         movementElement = movementElement->NextSiblingElement("mov")) {
        MovementData* movement = readMovement(movementElement, armature, context);
        context->retire(animation->getMovement(movement->name));
        animation->addMovement(movement);
        context->release(movement);
    }
    context->addAnimation(animation);
}

// False means that the text did not parse or has no root. Anything missing below that level is
// logged or passed over, and the result is still true.
bool DataReaderHelper::readXmlDocument(const std::string& content, ReadContext* context) {
    ge::LoadBudget::Scope budget(context ? context->filePath : std::string());
    auto document = std::make_shared<tinyxml2::XMLDocument>();
    if (document->Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
        ge::LoadBudget::refuse("studio: the armature XML does not parse: %s", document->ErrorStr());
        return false;
    }
    const XMLElement* root = document->RootElement();
    if (!root) {
        ge::LoadBudget::refuse("studio: the armature XML has no root element");
        return false;
    }
    // Set before any section is read, because the attribute names for positions and pivots depend
    // on it.
    context->xmlVersion = root->FloatAttribute("version", 0.0f);

    // Armatures come before animations so that an animation can find one defined in the same
    // document.
    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* element = armatures->FirstChildElement("armature"); element;
             element = element->NextSiblingElement("armature")) {
            context->addArmature(readArmature(element, context));
        }
    }
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* element = animations->FirstChildElement("animation"); element;
             element = element->NextSiblingElement("animation")) {
            const char* name = element->Attribute("name");
            // An animation without a name is not put off: no lookup could find its armature, so
            // readXmlAnimation logs it at once.
            if (context->background && name && !context->findArmature(name)) {
                // The armature may come from another file, which only the
                // engine thread may look up: read at delivery.
                context->deferredAnimations.push_back(element);
                // The deferred elements are pointers into this document's tree. The shared pointer
                // keeps the tree alive after this function returns; without it they would dangle.
                context->xmlDocument = document;
                continue;
            }
            readXmlAnimation(element, context);
        }
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* element = atlas->FirstChildElement("SubTexture"); element;
             element = element->NextSiblingElement("SubTexture")) {
            context->addTexture(readTexture(element, context));
        }
    }
    return true;
}

}  // namespace studio
