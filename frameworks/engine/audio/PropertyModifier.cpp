/*
 * Turns a progress value t into a property value and writes it to a target. modify asks the
 * interpolator for the value while t is below 1, then sets the exact end value and optionally
 * stops the target. The virtual setters reach the typed target through the Access structs, whose
 * bodies are at the end.
 */
#include "audio/PropertyModifier.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "audio/SoundEngine.h"

namespace ge::audio {

CDFloatInterpolator::CDFloatInterpolator(int type, float startVal, float endVal)
    : start(startVal), end(endVal), interpolationType(type) {}

float CDFloatInterpolator::interpolate(float t) const {
    if (!(t < 1.0f)) return end;  // 1 or more, or not a number
    switch (interpolationType) {
        case kCDInterpolationLinear:
            return start + (end - start) * t;
        case kCDInterpolationSCurve: {
            // Eases in and out: t = 0.25 gives 0.15625 of the way, and t = 0.5 gives half.
            const double u = double(t) * t * (3.0 - 2.0 * t);
            return static_cast<float>(start + (end - start) * u);
        }
        case kCDInterpolationExponential:
            // Rising values start slowly (t = 0.5 covers about 0.03 of the way) and falling ones
            // drop fast (about 0.97). At t = 0 the rising formula would land just below start, so
            // 0 is used instead.
            if (end > start) {
                const double u = t == 0.0f ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0)) - 0.001;
                return static_cast<float>(start + (end - start) * u);
            }
            return static_cast<float>(start + (end - start) * (1.0 - std::pow(2.0, -10.0 * t)));
        default:
            return 0.0f;
    }
}

CDPropertyModifier::CDPropertyModifier(ge::Ref* target, int interpolationType, float startVal, float endVal)
    : _interpolator(ge::RefPtr<CDFloatInterpolator>::adopt(new CDFloatInterpolator(interpolationType, startVal, endVal))),
      _startValue(startVal),
      _endValue(endVal),
      _target(target) {}

CDPropertyModifier::~CDPropertyModifier() = default;

// A t that is not a number fails the comparison and so counts as complete.
void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

// Both copies must change together: the interpolator's shapes the curve, while modify finishes on
// _endValue.
void CDPropertyModifier::setStartValue(float value) {
    _startValue = value;
    _interpolator->start = value;
}

void CDPropertyModifier::setEndValue(float value) {
    _endValue = value;
    _interpolator->end = value;
}

// The base class does nothing to its target; CDTargetModifier overrides these three.
void CDPropertyModifier::_setTargetProperty(float) {}
float CDPropertyModifier::_getTargetProperty() { return 0.0f; }
void CDPropertyModifier::_stopTarget() {}

// Defined here because the header only forward-declares the source and engine classes, whose
// members these bodies need.
void CDSourceGainAccess::set(CDSoundSource* source, float value) { source->setGain(value); }
float CDSourceGainAccess::get(CDSoundSource* source) { return source->gain(); }
void CDSourceGainAccess::stop(CDSoundSource* source) { source->stop(); }
void CDSourcePanAccess::set(CDSoundSource* source, float value) { source->setPan(value); }
float CDSourcePanAccess::get(CDSoundSource* source) { return source->pan(); }
void CDSourcePitchAccess::set(CDSoundSource* source, float value) { source->setPitch(value); }
float CDSourcePitchAccess::get(CDSoundSource* source) { return source->pitch(); }
void CDMasterGainAccess::set(CDSoundEngine* engine, float value) { engine->setMasterGain(value); }
float CDMasterGainAccess::get(CDSoundEngine* engine) { return engine->masterGain(); }
void CDMasterGainAccess::stop(CDSoundEngine* engine) { engine->stopAllSounds(); }
void CDLongAudioVolumeAccess::set(CDLongAudioSource* source, float value) { source->setVolume(value); }
float CDLongAudioVolumeAccess::get(CDLongAudioSource* source) { return source->volume(); }
void CDLongAudioVolumeAccess::stop(CDLongAudioSource* source) { source->pause(); }

}  // namespace ge::audio
