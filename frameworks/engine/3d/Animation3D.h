#pragma once
// Skeletal animation of a 3D model as keyed curves per bone, read once from
// a 3D bundle, and the cache that keeps every animation loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "3d/Bundle3DData.h"
#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge {

enum class CurveEvaluation : int32_t {
    Linear = 0,
    Nearest = 1,
    QuaternionSlerp = 2,
    Custom = 3,
};

// A keyed curve of N floats per key (3: translation and scale, 4: rotation
// quaternions x, y, z, w). Key times ascend.
template <int N>
class AnimationCurve : public Ref {
public:
    // Copies count key times and count * N values; null when count < 1 or an
    // array is missing.
    static AnimationCurve* create(const float* keyTimes, const float* values, int32_t count);

    // Writes N floats for the time (or nothing: Custom without an evaluator,
    // an unknown evaluation). Allocates nothing.
    void evaluate(float time, float* destination, CurveEvaluation evaluation) const;
    // Index of the key that begins the segment holding the time, or -1.
    int32_t findSegment(float time) const;

    std::vector<float> values;    // count * N floats, key after key
    std::vector<float> keyTimes;  // count floats
    int32_t count = 0;
    int32_t componentSizeInBytes = N * 4;
    std::function<void(float time, float* destination)> customEvaluator;  // used by Custom only

private:

    friend struct CreateAccess;
    AnimationCurve() = default;
};

extern template class AnimationCurve<3>;
extern template class AnimationCurve<4>;

class Animation3D : public Ref {
public:
    // A bone's curves; each null or retained by the record.
    struct BoneCurves {
        RefPtr<AnimationCurve<3>> translation;
        RefPtr<AnimationCurve<4>> rotation;
        RefPtr<AnimationCurve<3>> scale;
    };

    // The cached animation for the file's full path and the name, or one
    // newly loaded (and cached), or null.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");

    float getDuration() const { return duration; }
    // The bone's curves, or null; owned by the animation.
    BoneCurves* findBoneCurves(const std::string& name) const;

    bool init(const AnimationData& data);

private:
    friend struct CreateAccess;
    Animation3D() = default;

public:
    std::unordered_map<std::string, std::unique_ptr<BoneCurves>> boneCurves;
    float duration = 0.0f;
};

class Animation3DCache {
public:
    static Animation3DCache* getInstance();

    Animation3D* getAnimation(const std::string& key) const;
    // Stores and retains the animation unless the key is present already.
    void addAnimation(const std::string& key, Animation3D* animation);
    // Drops every animation kept (those still playing stay with their actions).
    void removeAllAnimations() { _animations.clear(); }

private:
    std::unordered_map<std::string, RefPtr<Animation3D>> _animations;
};

}  // namespace ge
