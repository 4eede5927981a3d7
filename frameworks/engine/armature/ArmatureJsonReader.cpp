// The JSON form of armature files (".ExportJson", ".json"): radians, y up,
// parent-relative values, positions scaled by the document's content scale.
// Members are read through the typed accessors, so a member of another type
// than expected reads as its default.
#include <rapidjson/document.h>

#include "armature/ArmatureData.h"
#include "armature/DataReaderHelper.h"
#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "core/JsonReader.h"
#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"

namespace studio {

namespace {
using Json = rapidjson::Value;

// Looks the shared helper up at each use, so no reader here holds on to a pointer to it.
DictionaryHelper& json() { return *DictionaryHelper::getInstance(); }

// Element i of the array member, when it is an object; logged otherwise.
const Json* objectAt(const Json& parent, const char* key, int index, const DataReaderHelper::ReadContext* context) {
    // Callers skip a null result and go on with the next element, so one malformed entry costs
    // itself and not the whole file. The pointer leads into the parsed document and must not
    // outlive it.
    const Json& element = json().getSubDictionary_json(parent, key, index);
    if (element.IsObject()) return &element;
    ge::log("studio: %s: element %d of \"%s\" is not an object", context->filePath.c_str(), index, key);
    return nullptr;
}

std::string textOf(const Json& object, const char* key) {
    const char* text = json().getStringValue_json(object, key);
    // A null text pointer must not reach the std::string constructor, so a missing text becomes an
    // empty string.
    return text ? text : std::string();
}

// Channels left out count as 255, so an empty colour object gives opaque white. It still marks the
// record as coloured, and the numbers are not clamped here.
void readColour(const Json& colour, BaseData* values) {
    values->a = json().getIntValue_json(colour, "a", 255);
    values->r = json().getIntValue_json(colour, "r", 255);
    values->g = json().getIntValue_json(colour, "g", 255);
    values->b = json().getIntValue_json(colour, "b", 255);
    values->hasColor = true;
}

// The values a bone or a frame shares.
void readNode(const Json& node, BaseData* values, const DataReaderHelper::ReadContext* context) {
    // The content scale applies to positions alone, since scales are ratios and skews are angles.
    // With a content scale of 0.5, an x of 40 is stored as 20 while a cX of 2 stays 2.
    values->x = json().getFloatValue_json(node, "x") * context->contentScale;
    values->y = json().getFloatValue_json(node, "y") * context->contentScale;
    values->zOrder = json().getIntValue_json(node, "z");
    values->skewX = json().getFloatValue_json(node, "kX");
    values->skewY = json().getFloatValue_json(node, "kY");
    values->scaleX = json().getFloatValue_json(node, "cX", 1.0f);
    values->scaleY = json().getFloatValue_json(node, "cY", 1.0f);
    // From data version 1.1 on, the colour is an object under "color"; a node without it keeps
    // hasColor false and its white default. The version comes from the armature read last, so it
    // has to be set before nodes are read.
    if (!(context->dataVersion < 1.1f)) {
        if (json().checkObjectExist_json(node, "color")) readColour(json().getSubDictionary_json(node, "color"), values);
    } else if (node.IsArray() && node.Size() > 0) {
        readColour(node[0], values);
    }
}

DisplayData* readDisplay(const Json& object, const DataReaderHelper::ReadContext* context) {
    // A display that does not state its type is read as a sprite.
    const int kind = json().getIntValue_json(object, "displayType", SPRITE_DISPLAY);
    DisplayData* display = nullptr;
    switch (kind) {
        case SPRITE_DISPLAY: {
            auto* sprite = ge::CreateAccess::make<SpriteDisplayData>();
            sprite->displayName = textOf(object, "name");
            // The skin is the first element of an array, and further elements are ignored. Without
            // one the skin keeps its defaults: no offset, no skew and a scale of 1.
            const Json& skin = json().getSubDictionary_json(object, "skin_data", 0);
            if (skin.IsObject()) {
                sprite->skin.x = json().getFloatValue_json(skin, "x") * context->contentScale;
                sprite->skin.y = json().getFloatValue_json(skin, "y") * context->contentScale;
                sprite->skin.scaleX = json().getFloatValue_json(skin, "cX", 1.0f);
                sprite->skin.scaleY = json().getFloatValue_json(skin, "cY", 1.0f);
                sprite->skin.skewX = json().getFloatValue_json(skin, "kX", 1.0f);
                sprite->skin.skewY = json().getFloatValue_json(skin, "kY", 1.0f);
            }
            display = sprite;
            break;
        }
        case ARMATURE_DISPLAY:
            display = ge::CreateAccess::make<ArmatureDisplayData>();
            display->displayName = textOf(object, "name");
            break;
        case PARTICLE_DISPLAY:
            display = ge::CreateAccess::make<ParticleDisplayData>();
            // The file name is resolved against the base path of the armature file. Without a
            // "plist" member the display is still created, with an empty name.
            if (const char* plist = json().getStringValue_json(object, "plist")) {
                display->displayName = ge::namedFileName(plist, context->basePath);
            }
            break;
        default:
            // An unknown number still yields a record, so the displays after it keep their
            // indexes, which key frames refer to.
            display = ge::CreateAccess::make<SpriteDisplayData>();
            break;
    }
    // Puts the file's own number over the one set by the constructor. A displayType of 7 therefore
    // gives a SpriteDisplayData whose type reads 7, so the class alone does not tell what kind of
    // display it is.
    display->displayType = kind;
    return display;
}

ArmatureData* readArmature(const Json& object, DataReaderHelper::ReadContext* context) {
    auto* armature = ge::CreateAccess::make<ArmatureData>();
    armature->init();
    armature->name = textOf(object, "name");
    armature->version = json().getFloatValue_json(object, "version", 0.1f);
    // Must come before the bones, because readNode picks the colour's form by it. It also stays in
    // force for the animations read later; with several armatures in a file, the last one's
    // version applies to all its key frames.
    context->dataVersion = armature->version;
    const int bones = json().getArrayCount_json(object, "bone_data");
    for (int i = 0; i < bones; ++i) {
        const Json* boneObject = objectAt(object, "bone_data", i, context);
        if (!boneObject) continue;
        auto* bone = ge::CreateAccess::make<BoneData>();
        bone->init();
        readNode(*boneObject, bone, context);
        bone->name = textOf(*boneObject, "name");
        bone->parentName = textOf(*boneObject, "parent");
        const int displays = json().getArrayCount_json(*boneObject, "display_data");
        for (int d = 0; d < displays; ++d) {
            const Json* displayObject = objectAt(*boneObject, "display_data", d, context);
            if (!displayObject) continue;
            DisplayData* display = readDisplay(*displayObject, context);
            bone->addDisplayData(display);
            // Let go after the bone's list has taken the display, so that the list's reference
            // keeps it alive.
            context->release(display);
        }
        // Two bones of one name leave the later one in the map. The earlier one has to be looked
        // up and handed over before the insert, since afterwards the same name would find the new
        // bone. The name must already be read by then.
        context->retire(armature->getBoneData(bone->name));
        armature->addBoneData(bone);
        context->release(bone);
    }
    return armature;
}

FrameData* readFrame(const Json& object, const DataReaderHelper::ReadContext* context) {
    auto* frame = ge::CreateAccess::make<FrameData>();
    readNode(object, frame, context);
    frame->easing = json().getIntValue_json(object, "twE");
    frame->displayIndex = json().getIntValue_json(object, "dI");
    // The defaults are GL_ONE and, with 771 being 0x303, GL_ONE_MINUS_SRC_ALPHA: the usual pair
    // for premultiplied alpha, and the same as FrameData's own.
    frame->blendFunc.src = static_cast<uint32_t>(json().getIntValue_json(object, "bd_src", 1));
    frame->blendFunc.dst = static_cast<uint32_t>(json().getIntValue_json(object, "bd_dst", 771));
    frame->tweened = json().getBooleanValue_json(object, "tweenFrame", true);
    frame->eventName = textOf(object, "evt");
    // Older data gives a frame's length, data from 0.3 on gives its position in the track. The
    // value not read keeps its default at this point: frameIndex 0 in the first case, duration 1
    // in the second.
    if (context->dataVersion < 0.3f) {
        frame->duration = json().getIntValue_json(object, "dr", 1);
    } else {
        frame->frameIndex = json().getIntValue_json(object, "fi");
    }
    const int params = json().getArrayCount_json(object, "twEP");
    if (params > 0) {
        // Count and array are set together and have the same size. Without parameters both stay at
        // their defaults, a count of 0 and no array.
        frame->easingParamCount = params;
        frame->easingParams = std::make_unique<float[]>(params);
        for (int i = 0; i < params; ++i) frame->easingParams[i] = json().getFloatValueFromArray_json(object, "twEP", i);
    }
    return frame;
}

MovementBoneData* readTrack(const Json& object, DataReaderHelper::ReadContext* context) {
    auto* track = ge::CreateAccess::make<MovementBoneData>();
    track->init();
    track->delay = json().getFloatValue_json(object, "dl");
    track->name = textOf(object, "name");
    const int frames = json().getArrayCount_json(object, "frame_data");
    for (int i = 0; i < frames; ++i) {
        const Json* frameObject = objectAt(object, "frame_data", i, context);
        // Frames go to the shared helper in file order, with elements that are not objects left
        // out, so an index in the track can be lower than in the file.
        if (frameObject) DataReaderHelper::addFileFrame(track, readFrame(*frameObject, context), context);
    }
    // Called once the last frame is in, so that it works on the complete track; a track without
    // frames passes through it too.
    DataReaderHelper::finishFileTrack(track, context);
    return track;
}

MovementData* readMovement(const Json& object, DataReaderHelper::ReadContext* context) {
    auto* movement = ge::CreateAccess::make<MovementData>();
    movement->loop = json().getBooleanValue_json(object, "lp", true);
    movement->tweenFrames = json().getIntValue_json(object, "drTW");
    movement->transitionFrames = json().getIntValue_json(object, "to");
    movement->duration = json().getIntValue_json(object, "dr");
    // The scale counts only beside a duration: "dr" 30 with "sc" 0.5 gives 0.5, while "sc" 0.5
    // without "dr" gives 1.
    movement->scale = json().checkObjectExist_json(object, "dr") ? json().getFloatValue_json(object, "sc", 1.0f) : 1.0f;
    movement->easing = json().getIntValue_json(object, "twE");
    movement->name = textOf(object, "name");
    const int tracks = json().getArrayCount_json(object, "mov_bone_data");
    for (int i = 0; i < tracks; ++i) {
        const Json* trackObject = objectAt(object, "mov_bone_data", i, context);
        if (!trackObject) continue;
        MovementBoneData* track = readTrack(*trackObject, context);
        // As with bones, the track that is about to be replaced is handed over first. Tracks are
        // found by bone name, so one movement keeps one track for a bone.
        context->retire(movement->getMovementBoneData(track->name));
        movement->addMovementBoneData(track);
        context->release(track);
    }
    return movement;
}

AnimationData* readAnimation(const Json& object, DataReaderHelper::ReadContext* context) {
    auto* animation = ge::CreateAccess::make<AnimationData>();
    animation->name = textOf(object, "name");
    const int movements = json().getArrayCount_json(object, "mov_data");
    for (int i = 0; i < movements; ++i) {
        const Json* movementObject = objectAt(object, "mov_data", i, context);
        if (!movementObject) continue;
        MovementData* movement = readMovement(*movementObject, context);
        // readMovement has filled in the name by now, which both this lookup and the insert depend
        // on. Of two movements with one name, the later one stays in the map.
        context->retire(animation->getMovement(movement->name));
        animation->addMovement(movement);
        context->release(movement);
    }
    return animation;
}

TextureData* readTexture(const Json& object, DataReaderHelper::ReadContext* context) {
    auto* texture = ge::CreateAccess::make<TextureData>();
    texture->init();
    texture->name = textOf(object, "name");
    // The size, and the contour points further down, are stored as the file gives them; the
    // content scale is not applied to them here.
    texture->width = json().getFloatValue_json(object, "width");
    texture->height = json().getFloatValue_json(object, "height");
    texture->pivotX = json().getFloatValue_json(object, "pX");
    texture->pivotY = json().getFloatValue_json(object, "pY");
    const int contours = json().getArrayCount_json(object, "contour_data");
    for (int i = 0; i < contours; ++i) {
        const Json* contourObject = objectAt(object, "contour_data", i, context);
        if (!contourObject) continue;
        auto* contour = ge::CreateAccess::make<ContourData>();
        contour->init();
        // Stored from the last point to the first.
        for (int v = json().getArrayCount_json(*contourObject, "vertex"); v-- > 0;) {
            const Json& point = json().getSubDictionary_json(*contourObject, "vertex", v);
            contour->addVertex(ge::Vec2(json().getFloatValue_json(point, "x"), json().getFloatValue_json(point, "y")));
        }
        texture->addContourData(contour);
        context->release(contour);
    }
    return texture;
}
}  // namespace

bool DataReaderHelper::readJsonDocument(const std::string& content, ReadContext* context) {
    ge::LoadBudget::Scope budget(context ? context->filePath : std::string());
    // The reader skips a byte order mark itself.
    rapidjson::Document document;
    std::string error;
    // Both refusals come before anything is added to the context, so a false result leaves no
    // partial records from this document.
    if (!ge::json::parseDocument(content.data(), content.size(), &document, &error)) {
        ge::LoadBudget::refuse("studio: the armature JSON does not parse: %s", error.c_str());
        return false;
    }
    if (!document.IsObject()) {
        ge::LoadBudget::refuse("studio: the armature JSON is not an object");
        return false;
    }
    // Read first, because the bone, skin and frame positions below are multiplied by it.
    context->contentScale = json().getFloatValue_json(document, "content_scale", 1.0f);

    // Armatures come before animations whatever their order in the file, since reading an armature
    // sets the data version that the key frames are read by.
    const int armatures = json().getArrayCount_json(document, "armature_data");
    for (int i = 0; i < armatures; ++i) {
        if (const Json* object = objectAt(document, "armature_data", i, context)) {
            context->addArmature(readArmature(*object, context));
        }
    }
    const int animations = json().getArrayCount_json(document, "animation_data");
    for (int i = 0; i < animations; ++i) {
        if (const Json* object = objectAt(document, "animation_data", i, context)) {
            context->addAnimation(readAnimation(*object, context));
        }
    }
    const int textures = json().getArrayCount_json(document, "texture_data");
    for (int i = 0; i < textures; ++i) {
        if (const Json* object = objectAt(document, "texture_data", i, context)) {
            context->addTexture(readTexture(*object, context));
        }
    }

    std::vector<std::string> sheets;
    const int entries = json().getArrayCount_json(document, "config_file_path");
    for (int i = 0; i < entries; ++i) {
        const char* entry = json().getStringValueFromArray_json(document, "config_file_path", i);
        // An entry that is not a string is kept as an empty one, so the list has as many entries
        // as the file's array.
        sheets.emplace_back(entry ? entry : "");
    }
    addSpriteSheets(sheets, context);
    // Elements skipped along the way do not make the read fail; true means the document parsed and
    // its root was an object.
    return true;
}

}  // namespace studio
