#pragma once

// Fades, pans and pitch bends: a property modifier moves one property of its
// target from a start to an end value along an interpolation curve as the
// caller advances t from 0 to 1, and may stop the target at the end.

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge::audio {

enum tCDInterpolationType { kCDInterpolationLinear = 0, kCDInterpolationSCurve = 1, kCDInterpolationExponential = 2 };

class CDFloatInterpolator : public ge::Ref {
public:
    CDFloatInterpolator(int type, float startVal, float endVal);
    float interpolate(float t) const;
    float start = 0.0f;
    float end = 0.0f;
    float lastValue = 0.0f;
    int interpolationType = kCDInterpolationLinear;
};

class CDPropertyModifier : public ge::Ref {
public:
    // The target is retained while the modifier lives.
    CDPropertyModifier(ge::Ref* target, int interpolationType, float startVal, float endVal);
    ~CDPropertyModifier() override;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator->interpolationType; }
    void setInterpolationType(int type) { _interpolator->interpolationType = type; }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

protected:
    virtual void _setTargetProperty(float value);
    virtual float _getTargetProperty();
    virtual void _stopTarget();
    ge::Ref* target() const { return _target.get(); }

private:
    ge::RefPtr<CDFloatInterpolator> _interpolator;
    float _startValue;
    float _endValue;
    ge::RefPtr<ge::Ref> _target;
    bool _stopTargetWhenComplete = false;
};

class CDSoundSource;
class CDSoundEngine;
class CDLongAudioSource;

// A modifier of one property of a target of class Target; Access names how
// the property is set and read and how the target stops (PropertyModifier.cpp).
template <class Target, class Access>
class CDTargetModifier : public CDPropertyModifier {
public:
    CDTargetModifier(Target* target, int type, float startVal, float endVal)
        : CDPropertyModifier(target, type, startVal, endVal) {}

protected:
    Target* typedTarget() const { return static_cast<Target*>(target()); }
    void _setTargetProperty(float value) override {
        if (typedTarget()) Access::set(typedTarget(), value);
    }
    float _getTargetProperty() override { return typedTarget() ? Access::get(typedTarget()) : 0.0f; }
    void _stopTarget() override {
        if (typedTarget()) Access::stop(typedTarget());
    }
};

struct CDSourceGainAccess;
struct CDSourcePanAccess;
struct CDSourcePitchAccess;
struct CDMasterGainAccess;
struct CDLongAudioVolumeAccess;

// A sound source's gain, pan and pitch (stopping the source), the engine's
// master gain (stopping every sound), a music channel's volume (pausing it).
class CDSoundSourceFader : public CDTargetModifier<CDSoundSource, CDSourceGainAccess> {
    using CDTargetModifier::CDTargetModifier;
};
class CDSoundSourcePanner : public CDTargetModifier<CDSoundSource, CDSourcePanAccess> {
    using CDTargetModifier::CDTargetModifier;
};
class CDSoundSourcePitchBender : public CDTargetModifier<CDSoundSource, CDSourcePitchAccess> {
    using CDTargetModifier::CDTargetModifier;
};
class CDSoundEngineFader : public CDTargetModifier<CDSoundEngine, CDMasterGainAccess> {
    using CDTargetModifier::CDTargetModifier;
};
class CDLongAudioSourceFader : public CDTargetModifier<CDLongAudioSource, CDLongAudioVolumeAccess> {
    using CDTargetModifier::CDTargetModifier;
};

struct CDSourceGainAccess {
    static void set(CDSoundSource* source, float value);
    static float get(CDSoundSource* source);
    static void stop(CDSoundSource* source);
};
struct CDSourcePanAccess {
    static void set(CDSoundSource* source, float value);
    static float get(CDSoundSource* source);
    static void stop(CDSoundSource* source) { CDSourceGainAccess::stop(source); }
};
struct CDSourcePitchAccess {
    static void set(CDSoundSource* source, float value);
    static float get(CDSoundSource* source);
    static void stop(CDSoundSource* source) { CDSourceGainAccess::stop(source); }
};
struct CDMasterGainAccess {
    static void set(CDSoundEngine* engine, float value);
    static float get(CDSoundEngine* engine);
    static void stop(CDSoundEngine* engine);
};
struct CDLongAudioVolumeAccess {
    static void set(CDLongAudioSource* source, float value);
    static float get(CDLongAudioSource* source);
    static void stop(CDLongAudioSource* source);
};

}  // namespace ge::audio
