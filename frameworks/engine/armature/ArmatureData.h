#pragma once
// The records an armature file is read into: armatures (named bone trees
// with the displays each bone can show), animations (per armature, named
// movements with one key-frame track per bone) and texture records (size,
// pivot and collision contours of each image). Plain value holders: the
// readers fill them, the data manager keeps them by name and the armature
// runtime reads them while it plays.
//
// Positions are points with y up, relative to the parent bone; skews are
// radians; frame counts are editor frames. A parent record owns its children
// through retaining containers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Color.h"
#include "core/math/Vec2.h"

namespace studio {

// What a display shows. Files may hold other numbers; they are kept as read.
enum DisplayType : int {
    SPRITE_DISPLAY = 0,    // a sprite frame of a sprite sheet
    ARMATURE_DISPLAY = 1,  // another armature nested in the bone
    PARTICLE_DISPLAY = 2,  // a particle system
    NO_DISPLAY_KIND = 3,   // a plain DisplayData: no kind set
};

// The bone tween's easing kind that means "no tweening between key frames".
constexpr int kNoTweenEasing = 10000;

// GL blend factors, source then destination.
struct ArmatureBlendFunc {
    uint32_t src;
    uint32_t dst;
    bool operator==(const ArmatureBlendFunc&) const = default;
};

// The transform and colour of a bone or a key frame.
class BaseData : public ge::Ref {
public:
    static BaseData* create();
    ~BaseData() override = default;

    virtual void copy(const BaseData* other);
    // Makes this record `to` minus `from`, the distance a tween covers:
    // skews brought into (-pi, pi] when `limit`, then `to`'s extra turns
    // added.
    virtual void computeDifference(const BaseData* from, const BaseData* to, bool limit);
    // Stores the colour's channels (does not set hasColor).
    virtual void setColor(const ge::Color4B& color);
    virtual ge::Color4B getColor() const;

    ge::Vec2 getPosition() const { return ge::Vec2(x, y); }

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotation = 0.0f;  // extra full turns when tweening towards this record
    bool hasColor = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

// One thing a bone can show.
class DisplayData : public ge::Ref {
public:
    static DisplayData* create();
    ~DisplayData() override = default;

    // The name cut at its last '.' (a name without '.' whole).
    static std::string changeDisplayToTexture(const std::string& displayName);

    virtual void copy(const DisplayData* other);

    int displayType = NO_DISPLAY_KIND;
    std::string displayName;
};

// A sprite frame, placed by its skin transform relative to the bone.
class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = SPRITE_DISPLAY; }

    void copy(const DisplayData* other) override;

    BaseData skin;  // held by value, not a separate reference
};

// Another armature, named by displayName.
class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = ARMATURE_DISPLAY; }
};

// A particle system; displayName is the definition file's path.
class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = PARTICLE_DISPLAY; }
};

// One bone of an armature; the base values are its rest transform relative
// to its parent.
class BoneData : public BaseData {
public:
    static BoneData* create();
    virtual bool init() { return true; }

    void addDisplayData(DisplayData* display);
    // The display at the index; null outside the list.
    DisplayData* getDisplayData(int index) const;

    std::string name;
    std::string parentName;  // empty at the root
    ge::Vector<DisplayData*> displays;
};

class ArmatureData : public ge::Ref {
public:
    static ArmatureData* create();
    bool init() { return true; }

    // Stores the bone under its name (replacing one stored there).
    void addBoneData(BoneData* bone);
    BoneData* getBoneData(const std::string& boneName) const { return bones.at(boneName); }

    std::string name;
    ge::Map<std::string, BoneData*> bones;
    // From 0.3 on, frame values are offsets from the bones' rest values.
    float version = 0.1f;
};

// One key frame of one bone in one movement.
class FrameData : public BaseData {
public:
    static FrameData* create();

    // Also copies displayIndex, duration, easing with its parameters, the
    // blend function and tweened when `other` is a FrameData (frameIndex and
    // the names are not copied).
    void copy(const BaseData* other) override;

    int frameIndex = 0;
    int duration = 1;
    int easing = 0;
    int easingParamCount = 0;
    std::unique_ptr<float[]> easingParams;  // the custom curve's parameters
    bool tweened = true;
    int displayIndex = 0;  // -1: no display
    ArmatureBlendFunc blendFunc{1 /* GL_ONE */, 0x303 /* GL_ONE_MINUS_SRC_ALPHA */};
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

// One bone's track in one movement.
class MovementBoneData : public ge::Ref {
public:
    static MovementBoneData* create();
    virtual bool init() { return true; }

    void addFrameData(FrameData* frame);
    // The frame at the index; null outside the track.
    FrameData* getFrameData(int index) const;

    float delay = 0.0f;
    float scale = 1.0f;
    float duration = 0.0f;
    std::string name;  // the bone's name
    ge::Vector<FrameData*> frames;
};

// One movement (a named clip).
class MovementData : public ge::Ref {
public:
    static MovementData* create();

    void addMovementBoneData(MovementBoneData* track);
    MovementBoneData* getMovementBoneData(const std::string& boneName) const { return boneMovements.at(boneName); }

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int transitionFrames = 0;
    int tweenFrames = 0;  // 0: the duration
    bool loop = true;
    int easing = 0;
    ge::Map<std::string, MovementBoneData*> boneMovements;
};

// The movements of one armature (named after it).
class AnimationData : public ge::Ref {
public:
    static AnimationData* create();

    void addMovement(MovementData* movement);
    MovementData* getMovement(const std::string& movementName) const { return movements.at(movementName); }
    // Entries of `movements` (a name added twice counts once).
    int getMovementCount() const { return static_cast<int>(movements.size()); }

    std::string name;
    ge::Map<std::string, MovementData*> movements;
    std::vector<std::string> movementNames;
};

// One collision polygon.
class ContourData : public ge::Ref {
public:
    static ContourData* create();
    virtual bool init() { return true; }
    virtual void addVertex(const ge::Vec2& vertex) { vertices.push_back(vertex); }

    std::vector<ge::Vec2> vertices;
};

// One image that sprite displays use.
class TextureData : public ge::Ref {
public:
    static TextureData* create();
    virtual bool init() { return true; }

    void addContourData(ContourData* contour);
    // The contour at the index; null outside the list.
    ContourData* getContourData(int index) const;

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;  // anchor as a fraction of the width
    float pivotY = 0.5f;  // anchor as a fraction of the height, from the bottom
    std::string name;
    ge::Vector<ContourData*> contours;
};

}  // namespace studio
