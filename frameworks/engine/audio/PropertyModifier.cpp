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
            const double u = double(t) * t * (3.0 - 2.0 * t);
            return static_cast<float>(start + (end - start) * u);
        }
        case kCDInterpolationExponential:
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
    : _interpolator(new CDFloatInterpolator(interpolationType, startVal, endVal)),
      _startValue(startVal),
      _endValue(endVal),
      _target(target) {
    if (_target) _target->retain();
}

CDPropertyModifier::~CDPropertyModifier() {
    if (_target) _target->release();
    _interpolator->release();
}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

void CDPropertyModifier::setStartValue(float value) {
    _startValue = value;
    _interpolator->start = value;
}

void CDPropertyModifier::setEndValue(float value) {
    _endValue = value;
    _interpolator->end = value;
}

void CDPropertyModifier::_setTargetProperty(float) {}
float CDPropertyModifier::_getTargetProperty() { return 0.0f; }
void CDPropertyModifier::_stopTarget() {}

namespace {
CDSoundSource* asSource(ge::Ref* ref) { return static_cast<CDSoundSource*>(ref); }
}  // namespace

CDSoundSourceFader::CDSoundSourceFader(CDSoundSource* t, int type, float s, float e) : CDPropertyModifier(t, type, s, e) {}
void CDSoundSourceFader::_setTargetProperty(float value) { if (target()) asSource(target())->setGain(value); }
float CDSoundSourceFader::_getTargetProperty() { return target() ? asSource(target())->gain() : 0.0f; }
void CDSoundSourceFader::_stopTarget() { if (target()) asSource(target())->stop(); }

CDSoundSourcePanner::CDSoundSourcePanner(CDSoundSource* t, int type, float s, float e) : CDPropertyModifier(t, type, s, e) {}
void CDSoundSourcePanner::_setTargetProperty(float value) { if (target()) asSource(target())->setPan(value); }
float CDSoundSourcePanner::_getTargetProperty() { return target() ? asSource(target())->pan() : 0.0f; }
void CDSoundSourcePanner::_stopTarget() { if (target()) asSource(target())->stop(); }

CDSoundSourcePitchBender::CDSoundSourcePitchBender(CDSoundSource* t, int type, float s, float e)
    : CDPropertyModifier(t, type, s, e) {}
void CDSoundSourcePitchBender::_setTargetProperty(float value) { if (target()) asSource(target())->setPitch(value); }
float CDSoundSourcePitchBender::_getTargetProperty() { return target() ? asSource(target())->pitch() : 0.0f; }
void CDSoundSourcePitchBender::_stopTarget() { if (target()) asSource(target())->stop(); }

CDSoundEngineFader::CDSoundEngineFader(CDSoundEngine* t, int type, float s, float e) : CDPropertyModifier(t, type, s, e) {}
void CDSoundEngineFader::_setTargetProperty(float value) {
    if (target()) static_cast<CDSoundEngine*>(target())->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    return target() ? static_cast<CDSoundEngine*>(target())->masterGain() : 0.0f;
}
void CDSoundEngineFader::_stopTarget() {
    if (target()) static_cast<CDSoundEngine*>(target())->stopAllSounds();
}

CDLongAudioSourceFader::CDLongAudioSourceFader(CDLongAudioSource* t, int type, float s, float e)
    : CDPropertyModifier(t, type, s, e) {}
void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (target()) static_cast<CDLongAudioSource*>(target())->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() {
    return target() ? static_cast<CDLongAudioSource*>(target())->volume() : 0.0f;
}
void CDLongAudioSourceFader::_stopTarget() {
    if (target()) static_cast<CDLongAudioSource*>(target())->pause();
}

}  // namespace ge::audio
