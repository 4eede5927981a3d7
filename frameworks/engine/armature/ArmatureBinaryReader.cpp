// The studio binary form of armature files (".csb"): the JSON form's content
// as a tree of named nodes with text values. Most records are read by member
// name; the armature, display, colour and contour-point nodes by position,
// and every position is checked against the node's child count.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "armature/ArmatureData.h"
#include "armature/DataReaderHelper.h"
#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "studio-base/StudioLoader.h"

namespace studio {

namespace {
// The node kind that isObject compares with. The root, each armature and each colour have to be of
// this kind before their members are read.
constexpr int kObjectKind = 3;

// One document being read: the loader the nodes belong to, and the context.
struct BinaryReader {
    // Nodes find their names, values and children through the loader, so neither this reader nor a
    // node pointer may be used after the loader is gone.
    const StudioLoader& loader;
    // Carries contentScale and dataVersion from nodes already read to those read later, which
    // makes the order of the document matter.
    DataReaderHelper::ReadContext* context;

    // A null node counts as having no children, so a loop over a missing member simply does not
    // run.
    int count(const stExpStudioNode* node) const { return node ? node->GetChildNum() : 0; }
    // Child i, or null past the node's children.
    const stExpStudioNode* child(const stExpStudioNode* node, int i) const {
        // Null is accepted and passed on, which lets lookups be chained, as readDisplay does for
        // the skin, with a single check at the end.
        if (!node || i < 0 || i >= node->GetChildNum()) return nullptr;
        const stExpStudioNode* first = node->GetChildArray(&loader);
        return first ? first + i : nullptr;
    }
    // Needs a node that is not null, and so does named(); text(), count() and child() accept null.
    const char* name(const stExpStudioNode* node) const { return node->GetName(&loader); }
    const char* text(const stExpStudioNode* node) const { return node ? node->GetValue(&loader) : ""; }
    bool named(const stExpStudioNode* node, const char* key) const { return std::strcmp(name(node), key) == 0; }
    bool isObject(const stExpStudioNode* node) const { return node && node->GetType(&loader) == kObjectKind; }

    // atoi's reading, saturated at the int range.
    int integer(const stExpStudioNode* node) const {
        // Reading stops at the first character that is not a digit, so "12ab" gives 12 and text
        // without a leading number gives 0. Where long has 64 bits, "3000000000" is cut to
        // 2147483647 by the check below; where it has 32, strtol already stops at the limit.
        const long value = std::strtol(text(node), nullptr, 10);
        if (value > INT_MAX) return INT_MAX;
        if (value < INT_MIN) return INT_MIN;
        return static_cast<int>(value);
    }
    float number(const stExpStudioNode* node) const { return static_cast<float>(ge::utils::atof(text(node))); }

    void readColour(const stExpStudioNode* colour, BaseData* values) const {
        // The parts are told apart by position alone, in the order alpha, red, green, blue. A node
        // with any other number of children is ignored and the earlier values stay.
        if (!isObject(colour) || count(colour) != 4) return;
        values->a = integer(child(colour, 0));
        values->r = integer(child(colour, 1));
        values->g = integer(child(colour, 2));
        values->b = integer(child(colour, 3));
    }

    // A member of the values a bone or a frame shares; false for other names.
    bool readNodeValue(const stExpStudioNode* member, BaseData* values) const {
        // Returning true means that the member is used up, so readBone and readFrame go on to the
        // next one. On false they try their own keys.
        const char* key = name(member);
        if (std::strcmp(key, "x") == 0) {
            // Positions are lengths and take the document's content scale: "12.5" at scale 2
            // becomes 25. Skew and scale factors do not depend on it and are stored as read.
            values->x = number(member) * context->contentScale;
        } else if (std::strcmp(key, "y") == 0) {
            values->y = number(member) * context->contentScale;
        } else if (std::strcmp(key, "z") == 0) {
            values->zOrder = integer(member);
        } else if (std::strcmp(key, "kX") == 0) {
            values->skewX = number(member);
        } else if (std::strcmp(key, "kY") == 0) {
            values->skewY = number(member);
        } else if (std::strcmp(key, "cX") == 0) {
            values->scaleX = number(member);
        } else if (std::strcmp(key, "cY") == 0) {
            values->scaleY = number(member);
        } else if (std::strcmp(key, "color") == 0) {
            // Below 1.1 the colour is left to readOldColour, yet the name still counts as handled.
            // The test is the exact opposite of the one there, so for a given version just one of
            // the two reads the colour.
            if (!(context->dataVersion < 1.1f)) {
                values->hasColor = true;
                readColour(member, values);
            }
        } else {
            return false;
        }
        return true;
    }
    // Below 1.1 the colour is the node's first child, when that has children.
    void readOldColour(const stExpStudioNode* node, BaseData* values) const {
        // Runs after the member loop in readBone and readFrame, and does nothing from version 1.1
        // on.
        if (!(context->dataVersion < 1.1f)) return;
        const stExpStudioNode* first = child(node, 0);
        if (count(first) < 1) return;
        values->hasColor = true;
        readColour(first, values);
    }

    // Members are taken by position: the name first, the kind second and, for a sprite, the skin
    // third. Null means the display was skipped, and readBone goes on with the next one.
    DisplayData* readDisplay(const stExpStudioNode* node) const {
        const stExpStudioNode* kindNode = child(node, 1);
        if (!kindNode || !named(kindNode, "displayType")) {
            ge::log("studio: %s: a display without \"displayType\" in second place is skipped",
                    context->filePath.c_str());
            return nullptr;
        }
        const int kind = integer(kindNode);
        DisplayData* display = nullptr;
        switch (kind) {
            case SPRITE_DISPLAY: {
                auto* sprite = ge::CreateAccess::make<SpriteDisplayData>();
                sprite->displayName = text(child(node, 0));
                // The skin values sit one level down, in the first child of the third member. If
                // either level is missing, the count is 0 and the skin keeps its initial values.
                const stExpStudioNode* skin = child(child(node, 2), 0);
                for (int i = 0; i < count(skin); ++i) {
                    const stExpStudioNode* member = child(skin, i);
                    const char* key = name(member);
                    if (std::strcmp(key, "x") == 0) sprite->skin.x = number(member);
                    else if (std::strcmp(key, "y") == 0) sprite->skin.y = number(member);
                    else if (std::strcmp(key, "cX") == 0) sprite->skin.scaleX = number(member);
                    else if (std::strcmp(key, "cY") == 0) sprite->skin.scaleY = number(member);
                    else if (std::strcmp(key, "kX") == 0) sprite->skin.skewX = number(member);
                    else if (std::strcmp(key, "kY") == 0) sprite->skin.skewY = number(member);
                }
                // Scaling waits until all members are read and touches the offset alone, so an
                // offset that is absent from the file is scaled from its initial value too.
                sprite->skin.x *= context->contentScale;
                sprite->skin.y *= context->contentScale;
                display = sprite;
                break;
            }
            case ARMATURE_DISPLAY:
                // Named like a sprite display, by its first member.
                display = ge::CreateAccess::make<ArmatureDisplayData>();
                display->displayName = text(child(node, 0));
                break;
            case PARTICLE_DISPLAY:
                display = ge::CreateAccess::make<ParticleDisplayData>();
                // Unlike the other kinds, a particle display is named by the member called
                // "plist", wherever it stands. If there are several, the last one counts.
                for (int i = 0; i < count(node); ++i) {
                    if (named(child(node, i), "plist")) display->displayName = ge::namedFileName(text(child(node, i)), context->basePath);
                }
                break;
            default:
                // An unknown kind still gives a record, without a name, so the displays after it
                // keep their index in the bone. The number from the file is stored below.
                display = ge::CreateAccess::make<SpriteDisplayData>();
                break;
        }
        display->displayType = kind;
        return display;
    }

    BoneData* readBone(const stExpStudioNode* node) const {
        auto* bone = ge::CreateAccess::make<BoneData>();
        bone->init();
        for (int i = 0; i < count(node); ++i) {
            const stExpStudioNode* member = child(node, i);
            // The shared values are tried first; a member they accept is not compared with the
            // bone's own keys.
            if (readNodeValue(member, bone)) continue;
            if (named(member, "name")) {
                bone->name = text(member);
            } else if (named(member, "parent")) {
                bone->parentName = text(member);
            } else if (named(member, "display_data")) {
                for (int d = 0; d < count(member); ++d) {
                    DisplayData* display = readDisplay(child(member, d));
                    if (!display) continue;
                    // Adding comes before releasing: released first, the record could be gone
                    // before the bone takes it.
                    bone->addDisplayData(display);
                    context->release(display);
                }
            }
        }
        readOldColour(node, bone);
        return bone;
    }

    ArmatureData* readArmature(const stExpStudioNode* node) const {
        // Version, name and bones are read at positions 1, 2 and 3, hence the minimum of four
        // children. The first child is not read at all.
        if (!isObject(node) || count(node) < 4) {
            ge::log("studio: %s: an armature needs four members (version, name and bones from the second on)",
                    context->filePath.c_str());
            return nullptr;
        }
        auto* armature = ge::CreateAccess::make<ArmatureData>();
        armature->init();
        armature->version = number(child(node, 1));
        // Set before the bones are read, because their colour format depends on it. It also stays
        // in force after this armature: frames read later in the document are interpreted by the
        // version of the armature read last.
        context->dataVersion = armature->version;
        armature->name = text(child(node, 2));
        const stExpStudioNode* bones = child(node, 3);
        for (int i = 0; i < count(bones); ++i) {
            BoneData* bone = readBone(child(bones, i));
            // A bone already stored under the same name is handed to the context before the new
            // one is added, while the lookup by name still finds it.
            context->retire(armature->getBoneData(bone->name));
            armature->addBoneData(bone);
            context->release(bone);
        }
        return armature;
    }

    FrameData* readFrame(const stExpStudioNode* node) const {
        auto* frame = ge::CreateAccess::make<FrameData>();
        // Frame timing has two forms. Below version 0.3 a frame gives its length in "dr"; from 0.3
        // on it gives its position in "fi". The key of the other form is recognised but not
        // stored.
        const bool oldFrames = context->dataVersion < 0.3f;
        for (int i = 0; i < count(node); ++i) {
            const stExpStudioNode* member = child(node, i);
            if (readNodeValue(member, frame)) continue;
            const char* key = name(member);
            if (std::strcmp(key, "twE") == 0) {
                frame->easing = integer(member);
            } else if (std::strcmp(key, "dI") == 0) {
                frame->displayIndex = integer(member);
            } else if (std::strcmp(key, "bd_src") == 0) {
                frame->blendFunc.src = static_cast<uint32_t>(integer(member));
            } else if (std::strcmp(key, "bd_dst") == 0) {
                frame->blendFunc.dst = static_cast<uint32_t>(integer(member));
            } else if (std::strcmp(key, "tweenFrame") == 0) {
                // Only the exact text "1" turns tweening on; "true" or "01" leaves it off.
                frame->tweened = std::strcmp(text(member), "1") == 0;
            } else if (std::strcmp(key, "evt") == 0) {
                frame->eventName = text(member);
            } else if (std::strcmp(key, "dr") == 0) {
                if (oldFrames) frame->duration = integer(member);
            } else if (std::strcmp(key, "fi") == 0) {
                if (!oldFrames) frame->frameIndex = integer(member);
            } else if (std::strcmp(key, "twEP") == 0) {
                // Count and array are set together, so easingParamCount matches the array's
                // length. An empty list leaves both at their initial state.
                const int params = count(member);
                if (params > 0) {
                    frame->easingParamCount = params;
                    frame->easingParams = std::make_unique<float[]>(params);
                    for (int p = 0; p < params; ++p) frame->easingParams[p] = number(child(member, p));
                }
            }
        }
        readOldColour(node, frame);
        return frame;
    }

    MovementBoneData* readTrack(const stExpStudioNode* node) const {
        auto* track = ge::CreateAccess::make<MovementBoneData>();
        track->init();
        for (int i = 0; i < count(node); ++i) {
            const stExpStudioNode* member = child(node, i);
            if (named(member, "name")) {
                track->name = text(member);
            } else if (named(member, "dl")) {
                track->delay = number(member);
            } else if (named(member, "frame_data")) {
                for (int f = 0; f < count(member); ++f) {
                    // The new frame goes straight to addFileFrame together with the context; this
                    // function keeps no pointer to it.
                    DataReaderHelper::addFileFrame(track, readFrame(child(member, f)), context);
                }
            }
        }
        // Runs once after the loop, when all frames are in and the name and delay are known in
        // whatever order the file gave them. A track without frames passes through it too.
        DataReaderHelper::finishFileTrack(track, context);
        return track;
    }

    MovementData* readMovement(const stExpStudioNode* node) const {
        auto* movement = ge::CreateAccess::make<MovementData>();
        // Stands when the file has no "sc" member.
        movement->scale = 1.0f;
        for (int i = 0; i < count(node); ++i) {
            const stExpStudioNode* member = child(node, i);
            const char* key = name(member);
            if (std::strcmp(key, "name") == 0) {
                movement->name = text(member);
            } else if (std::strcmp(key, "lp") == 0) {
                movement->loop = std::strcmp(text(member), "1") == 0;
            } else if (std::strcmp(key, "drTW") == 0) {
                // A value of 0 is meaningful: ArmatureAnimation::play then uses the movement's
                // duration as the tween length.
                movement->tweenFrames = integer(member);
            } else if (std::strcmp(key, "to") == 0) {
                // Used by ArmatureAnimation::play when its caller passes -1 for the transition.
                movement->transitionFrames = integer(member);
            } else if (std::strcmp(key, "dr") == 0) {
                movement->duration = integer(member);
            } else if (std::strcmp(key, "sc") == 0) {
                movement->scale = number(member);
            } else if (std::strcmp(key, "twE") == 0) {
                movement->easing = integer(member);
            } else if (std::strcmp(key, "mov_bone_data") == 0) {
                for (int t = 0; t < count(member); ++t) {
                    MovementBoneData* track = readTrack(child(member, t));
                    // Tracks are stored by bone name, so an earlier track of the same name is
                    // handed to the context before this one is added.
                    context->retire(movement->getMovementBoneData(track->name));
                    movement->addMovementBoneData(track);
                    context->release(track);
                }
            }
        }
        return movement;
    }

    AnimationData* readAnimation(const stExpStudioNode* node) const {
        auto* animation = ge::CreateAccess::make<AnimationData>();
        for (int i = 0; i < count(node); ++i) {
            const stExpStudioNode* member = child(node, i);
            if (named(member, "name")) {
                animation->name = text(member);
            } else if (named(member, "mov_data")) {
                for (int m = 0; m < count(member); ++m) {
                    MovementData* movement = readMovement(child(member, m));
                    // As with bones and tracks, an earlier movement of the same name goes to the
                    // context first. The name has to be final by now, since it is the key for
                    // play().
                    context->retire(animation->getMovement(movement->name));
                    animation->addMovement(movement);
                    context->release(movement);
                }
            }
        }
        return animation;
    }

    ContourData* readContour(const stExpStudioNode* node) const {
        auto* contour = ge::CreateAccess::make<ContourData>();
        contour->init();
        for (int i = 0; i < count(node); ++i) {
            const stExpStudioNode* vertices = child(node, i);
            if (!named(vertices, "vertex")) continue;
            // From the last point to the first; each point is (x, y) by position.
            for (int v = count(vertices); v-- > 0;) {
                const stExpStudioNode* point = child(vertices, v);
                if (count(point) < 2) {
                    ge::log("studio: %s: a contour point needs two members", context->filePath.c_str());
                    // A short point is left out by itself; the remaining points still form the
                    // contour.
                    continue;
                }
                // Contour points are stored as they stand in the file, without the content scale
                // that bone and frame positions get.
                contour->addVertex(ge::Vec2(number(child(point, 0)), number(child(point, 1))));
            }
            // One "vertex" member makes up the contour; any further ones are not read.
            break;
        }
        return contour;
    }

    // Size and pivot are stored without the content scale. Members with unknown names are passed
    // over.
    TextureData* readTexture(const stExpStudioNode* node) const {
        auto* texture = ge::CreateAccess::make<TextureData>();
        texture->init();
        for (int i = 0; i < count(node); ++i) {
            const stExpStudioNode* member = child(node, i);
            const char* key = name(member);
            if (std::strcmp(key, "name") == 0) {
                texture->name = text(member);
            } else if (std::strcmp(key, "width") == 0) {
                texture->width = number(member);
            } else if (std::strcmp(key, "height") == 0) {
                texture->height = number(member);
            } else if (std::strcmp(key, "pX") == 0) {
                texture->pivotX = number(member);
            } else if (std::strcmp(key, "pY") == 0) {
                texture->pivotY = number(member);
            } else if (std::strcmp(key, "contour_data") == 0) {
                for (int c = 0; c < count(member); ++c) {
                    ContourData* contour = readContour(child(member, c));
                    texture->addContourData(contour);
                    context->release(contour);
                }
            }
        }
        return texture;
    }
};
}  // namespace

bool DataReaderHelper::readBinaryDocument(const unsigned char* bytes, size_t size, ReadContext* context) {
    ge::LoadBudget::Scope budget(context ? context->filePath : std::string());
    StudioLoader loader;
    // The tests run from left to right, so the loader is not called for a null or empty buffer.
    if (!bytes || size == 0 || !loader.ReadStudioBinBuff(bytes, size)) {
        // The binary reader said why (quiet then); an empty file is named here.
        budget.failed("studio: the armature binary cannot be read");
        return false;
    }
    const BinaryReader reader{loader, context};
    const stExpStudioNode* root = loader.GetRootNode();
    // Everything below looks up the root's members by name, so a root of another kind ends the
    // read before the context is changed.
    if (!reader.isObject(root)) {
        ge::LoadBudget::refuse("studio: the armature binary has no object at its root");
        return false;
    }
    // Reset for each document, so that a scale left in the context by an earlier one does not
    // carry over. Members that come before "content_scale" are read at 1.
    context->contentScale = 1.0f;
    std::vector<std::string> sheets;
    for (int i = 0; i < reader.count(root); ++i) {
        const stExpStudioNode* member = reader.child(root, i);
        if (reader.named(member, "content_scale")) {
            context->contentScale = reader.number(member);
        } else if (reader.named(member, "armature_data")) {
            for (int a = 0; a < reader.count(member); ++a) {
                // A null result is an armature that was refused and logged; the others in the list
                // are still added.
                if (ArmatureData* armature = reader.readArmature(reader.child(member, a))) context->addArmature(armature);
            }
        } else if (reader.named(member, "animation_data")) {
            for (int a = 0; a < reader.count(member); ++a) context->addAnimation(reader.readAnimation(reader.child(member, a)));
        } else if (reader.named(member, "texture_data")) {
            for (int t = 0; t < reader.count(member); ++t) context->addTexture(reader.readTexture(reader.child(member, t)));
        } else if (reader.named(member, "config_file_path")) {
            for (int s = 0; s < reader.count(member); ++s) sheets.emplace_back(reader.text(reader.child(member, s)));
        }
    }
    // The sheet names are collected during the loop and handed over once, after all armatures,
    // animations and textures of the document have been added to the context.
    addSpriteSheets(sheets, context);
    // True means that the document was readable as a whole; single displays, armatures or contour
    // points may still have been skipped with a log line.
    return true;
}

}  // namespace studio
