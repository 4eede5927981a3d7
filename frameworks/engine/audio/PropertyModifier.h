#pragma once

// Fades, pans and pitch bends: a property modifier moves one property of its
// target from a start to an end value along an interpolation curve as the
// caller advances t from 0 to 1, and may stop the target at the end.

#include "core/Ref.h"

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
    ge::Ref* target() const { return _target; }

private:
    CDFloatInterpolator* _interpolator;
    float _startValue;
    float _endValue;
    ge::Ref* _target;
    bool _stopTargetWhenComplete = false;
};

class CDSoundSource;
class CDSoundEngine;
class CDLongAudioSource;

class CDSoundSourceFader : public CDPropertyModifier {
public:
    CDSoundSourceFader(CDSoundSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePanner : public CDPropertyModifier {
public:
    CDSoundSourcePanner(CDSoundSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    CDSoundSourcePitchBender(CDSoundSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundEngineFader : public CDPropertyModifier {
public:
    CDSoundEngineFader(CDSoundEngine* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    CDLongAudioSourceFader(CDLongAudioSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

}  // namespace ge::audio
