#pragma once

// The audio session of the application: the category the audio manager
// chose, whether the session is active, whether other applications' audio
// plays and the output route. On this platform nothing outside the process
// changes them; tests set them, and begin and end interruptions, by hand.

#include <functional>
#include <string>

namespace ge::audio {

constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

// The application's lifecycle notifications the audio classes observe.
constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

// Posted on every interruption, with the user-info key
// "AVAudioSessionInterruptionTypeKey": 1 when it begins, 0 when it ends.
constexpr const char* AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
constexpr const char* AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";

class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

class AudioSession {
public:
    static AudioSession& sharedInstance();

    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }
    bool setActive(bool active);
    bool isActive() const { return _active; }
    void setDelegate(AudioSessionDelegate* delegate) { _delegate = delegate; }
    AudioSessionDelegate* delegate() const { return _delegate; }

    bool isOtherAudioPlaying() const { return _otherAudioPlaying; }
    const std::string& route() const { return _route; }

    // Test knobs: the session's state as the system would report it, and
    // the answers of the next activations and category changes.
    void setOtherAudioPlaying(bool playing) { _otherAudioPlaying = playing; }
    void setRoute(const std::string& route) { _route = route; }
    void setActivationResult(std::function<bool(bool)> result) { _activationResult = std::move(result); }
    void setCategoryResult(bool ok) { _categoryOk = ok; }
    // Tell the delegate and post AVAudioSessionInterruptionNotification.
    void beginInterruption();
    void endInterruption();
    // Whether the application is in the foreground (it is unless a test
    // says otherwise).
    bool isApplicationActive() const { return _applicationActive; }
    void setApplicationActive(bool active) { _applicationActive = active; }
    // Back to the defaults: no category, inactive, no other audio, a
    // speaker route, every change accepted, no delegate.
    void reset();

private:
    std::string _category;
    bool _active = false;
    bool _otherAudioPlaying = false;
    std::string _route = "Speaker";
    std::function<bool(bool)> _activationResult;
    bool _categoryOk = true;
    bool _applicationActive = true;
    AudioSessionDelegate* _delegate = nullptr;
};

}  // namespace ge::audio
