/*
 * Builds keyed curves per bone from a loaded bundle, samples them at a given time, and caches the
 * finished animations. Animation3D::create looks in the cache first; on a miss Bundle3D reads the
 * keys, and init turns them into one BoneCurves record per bone name through three buildCurves
 * passes. Playback then calls evaluate, which clamps outside the keys, finds the segment by binary
 * search and blends its two keys. The cache retains what it holds until removeAllAnimations is
 * called.
 */
#include "3d/Animation3D.h"

#include <cstring>

#include "3d/Bundle3D.h"
#include "core/FileIdentity.h"
#include "core/LoadBudget.h"
#include "core/math/Quaternion.h"

namespace ge {

template <int N>
AnimationCurve<N>* AnimationCurve<N>::create(const float* keyTimes, const float* values, int32_t count) {
    if (!keyTimes || !values || count < 1) {
        return nullptr;
    }
    return createWith<AnimationCurve<N>>([&](AnimationCurve<N>* curve) {
        curve->keyTimes.assign(keyTimes, keyTimes + count);
        curve->values.assign(values, values + static_cast<size_t>(count) * N);
        curve->count = count;
        return true;
    });
}

template <int N>
int32_t AnimationCurve<N>::findSegment(float time) const {
    // Segments are 0 .. count - 2: key i to key i + 1.
    int64_t low = 0;
    // A single key gives a high of -1, so the loop is skipped and -1 is returned.
    int64_t high = static_cast<int64_t>(count) - 2;
    // With keys at 0, 0.5 and 1 and a time of 0.7, segment 0 ends at 0.5 and moves low to 1, and
    // segment 1 holds the time. A NaN time fails each comparison, so low runs past high and the
    // result is -1.
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        if (keyTimes[mid] <= time && time <= keyTimes[mid + 1]) {
            return static_cast<int32_t>(mid);
        }
        if (keyTimes[mid] > time) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}

template <int N>
void AnimationCurve<N>::evaluate(float time, float* destination, CurveEvaluation evaluation) const {
    if (count < 1 || !destination) {
        return;
    }
    // Times at or beyond the first or last key take that key's value in every evaluation mode, so
    // a custom evaluator is called just for times between them.
    if (count == 1 || time <= keyTimes[0]) {
        memcpy(destination, values.data(), sizeof(float) * N);
        return;
    }
    if (time >= keyTimes[count - 1]) {
        memcpy(destination, values.data() + static_cast<size_t>(count - 1) * N, sizeof(float) * N);
        return;
    }
    const int32_t i = findSegment(time);
    if (i < 0) {
        // Key times out of order (or a NaN time): the first key.
        memcpy(destination, values.data(), sizeof(float) * N);
        return;
    }
    const float* from = values.data() + static_cast<size_t>(i) * N;
    const float* to = from + N;
    const float span = keyTimes[i + 1] - keyTimes[i];
    // Two equal key times hold no span: the earlier key.
    const float fraction = span > 0.0f ? (time - keyTimes[i]) / span : 0.0f;
    switch (evaluation) {
        case CurveEvaluation::Linear:
            for (int c = 0; c < N; ++c) {
                destination[c] = from[c] + fraction * (to[c] - from[c]);
            }
            break;
        case CurveEvaluation::Nearest:
            // A fraction of exactly 0.5 stays with the earlier key.
            memcpy(destination, fraction > 0.5f ? to : from, sizeof(float) * N);
            break;
        case CurveEvaluation::QuaternionSlerp:
            // A quaternion needs four components; on a three-component curve this mode writes
            // nothing.
            if constexpr (N == 4) {
                Quaternion q;
                const Quaternion a(from[0], from[1], from[2], from[3]);
                const Quaternion b(to[0], to[1], to[2], to[3]);
                if (fraction >= 0.0f) {
                    Quaternion::slerp(a, b, fraction, &q);
                } else {
                    Quaternion::slerp(b, a, fraction, &q);
                }
                destination[0] = q.x;
                destination[1] = q.y;
                destination[2] = q.z;
                destination[3] = q.w;
            }
            break;
        case CurveEvaluation::Custom:
            if (customEvaluator) {
                customEvaluator(time, destination);
            }
            break;
        default:
            break;
    }
}

// The member templates are defined in this file, so the two sizes in use are instantiated here to
// match the header's extern declarations.
template class AnimationCurve<3>;
template class AnimationCurve<4>;

namespace {

template <int N, typename Key, typename Store>
void buildCurves(const std::map<std::string, std::vector<Key>>& keys,
                 std::unordered_map<std::string, std::unique_ptr<Animation3D::BoneCurves>>& boneCurves,
                 Store store) {
    for (const auto& [bone, list] : keys) {
        // The three passes share the map, so a bone's record is made by whichever pass names it
        // first and completed by the others.
        std::unique_ptr<Animation3D::BoneCurves>& record = boneCurves[bone];
        if (!record) {
            record = std::make_unique<Animation3D::BoneCurves>();
        }
        // A bone with no keys of this kind keeps its record with a null curve, which
        // Animate3D::update then skips.
        if (list.empty()) {
            continue;
        }
        std::vector<float> times;
        std::vector<float> values;
        times.reserve(list.size());
        values.reserve(list.size() * N);
        for (const Key& key : list) {
            times.push_back(key.time);
            store(key, values);
        }
        AnimationCurve<N>* curve = AnimationCurve<N>::create(times.data(), values.data(), static_cast<int32_t>(list.size()));
        // The compile-time branches are needed because QuaternionStore has no field() and a
        // four-component curve does not fit the other members.
        if constexpr (N == 4) {
            record->rotation = curve;
        } else {
            (void)curve;
        }
        if constexpr (N == 3) {
            // Translation and scale share the key type: the caller picks the field.
            store.field(*record) = curve;
        }
    }
}

// Holds a pointer to member, so one type can fill either the translation or the scale of a record.
struct Vec3Store {
    RefPtr<AnimationCurve<3>> Animation3D::BoneCurves::*member;
    void operator()(const Vec3KeyFrame& key, std::vector<float>& values) const {
        values.insert(values.end(), {key.value.x, key.value.y, key.value.z});
    }
    RefPtr<AnimationCurve<3>>& field(Animation3D::BoneCurves& record) const { return record.*member; }
};

struct QuaternionStore {
    void operator()(const QuaternionKeyFrame& key, std::vector<float>& values) const {
        values.insert(values.end(), {key.value.x, key.value.y, key.value.z, key.value.w});
    }
};

}  // namespace

bool Animation3D::init(const AnimationData& data) {
    duration = data.totalTime;
    buildCurves<3>(data.translationKeys, boneCurves, Vec3Store{&BoneCurves::translation});
    buildCurves<4>(data.rotationKeys, boneCurves, QuaternionStore{});
    buildCurves<3>(data.scaleKeys, boneCurves, Vec3Store{&BoneCurves::scale});
    return true;
}

Animation3D::BoneCurves* Animation3D::findBoneCurves(const std::string& name) const {
    auto it = boneCurves.find(name);
    return it == boneCurves.end() ? nullptr : it->second.get();
}

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    LoadBudget::Scope budget(filename);
    const std::string fullPath = fileIdentity(filename);
    // Each animation name in a file gets its own cache entry: path#walk and path#run are kept
    // apart.
    const std::string key = fullPath + "#" + animationName;
    Animation3DCache* cache = Animation3DCache::getInstance();
    if (Animation3D* cached = cache->getAnimation(key)) {
        return cached;
    }
    Bundle3D* bundle = Bundle3D::getInstance();
    AnimationData data;
    // Failures are not cached, so the next call tries the file again.
    if (!bundle->load(fullPath) || !bundle->loadAnimation(animationName, &data)) {
        return nullptr;
    }
    Animation3D* animation = createWith<Animation3D>(&Animation3D::init, data);
    if (animation) {
        cache->addAnimation(key, animation);
    }
    return animation;
}

Animation3DCache* Animation3DCache::getInstance() {
    // Made on first use and not deleted, so cached animations live until they are removed or the
    // process ends.
    static Animation3DCache* instance = new Animation3DCache();
    return instance;
}

Animation3D* Animation3DCache::getAnimation(const std::string& key) const {
    auto it = _animations.find(key);
    return it == _animations.end() ? nullptr : it->second.get();
}

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation) {
    if (!animation || _animations.count(key)) {
        return;
    }
    _animations.emplace(key, RefPtr<Animation3D>(animation));
}

}  // namespace ge
