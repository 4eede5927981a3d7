#pragma once
// The platform's movie player: plays a video file or an HTTP(S) stream,
// decoded with FFmpeg's libraries into RGBA frames. Time moves only when the
// owner advances it (once per engine frame), so playback follows the frame
// clock and is reproducible. State changes and the end of playback are
// reported through two callbacks on the main thread, as they happen.
//
// A file source is opened as a local file only; a stream as HTTP or HTTPS
// only. A source that cannot be opened or decoded finishes with an error
// reason when played (or when decoding fails), and nothing plays.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Geometry.h"

namespace ge {

class MoviePlayer {
public:
    enum class SourceType { UNKNOWN = 0, FILE = 1, STREAMING = 2 };
    enum class PlaybackState { STOPPED = 0, PLAYING = 1, PAUSED = 2, INTERRUPTED = 3 };
    enum class FinishReason { PLAYBACK_ENDED = 0, PLAYBACK_ERROR = 1 };
    enum class ScalingMode { NONE = 0, ASPECT_FIT = 1, ASPECT_FILL = 2, FILL = 3 };

    // `url` is a path for a file source and a URL for a stream.
    MoviePlayer(const std::string& url, SourceType type);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void setStateChangeCallback(std::function<void()> callback) { _onStateChange = std::move(callback); }
    void setFinishCallback(std::function<void(FinishReason)> callback) { _onFinish = std::move(callback); }

    // --- playback ---------------------------------------------------------------
    // Plays from the current time; an unplayable source finishes with an error.
    void play();
    void pause();
    // Back to the start.
    void stop();
    // Seconds from the start, clamped to the clip.
    void setCurrentPlaybackTime(double seconds);
    double currentPlaybackTime() const { return _position; }
    double duration() const;
    PlaybackState playbackState() const { return _state; }
    // Moves playing time on by `seconds` and decodes what it reached; the
    // end of the clip finishes playback (ended) and then stops it.
    void advance(double seconds);
    bool isPlayable() const;
    const std::string& error() const { return _error; }

    // --- the picture --------------------------------------------------------------
    // The frame shown now: RGBA rows top first; empty before the first.
    const std::vector<uint8_t>& frame() const { return _frame; }
    int frameWidth() const { return _width; }
    int frameHeight() const { return _height; }
    // Changes whenever a new frame is shown.
    uint64_t frameSerial() const { return _frameSerial; }

    // --- the view -----------------------------------------------------------------
    void setScalingMode(ScalingMode mode) { _scalingMode = mode; }
    ScalingMode scalingMode() const { return _scalingMode; }
    void setFullscreen(bool fullscreen) { _fullscreen = fullscreen; }
    bool isFullscreen() const { return _fullscreen; }
    void setViewFrame(const Rect& frame) { _viewFrame = frame; }
    const Rect& viewFrame() const { return _viewFrame; }
    void setViewHidden(bool hidden) { _viewHidden = hidden; }
    bool isViewHidden() const { return _viewHidden; }
    const std::string& url() const { return _url; }
    SourceType sourceType() const { return _sourceType; }

private:
    struct Decoder;

    void setState(PlaybackState state);
    void finish(FinishReason reason);
    // Decodes frames up to the current position; false at the end or on an error.
    bool decodeTo(double seconds);

    std::string _url;
    SourceType _sourceType;
    std::unique_ptr<Decoder> _decoder;
    std::string _error;
    PlaybackState _state = PlaybackState::STOPPED;
    double _position = 0;
    std::vector<uint8_t> _frame;
    int _width = 0;
    int _height = 0;
    uint64_t _frameSerial = 0;
    ScalingMode _scalingMode = ScalingMode::ASPECT_FIT;
    bool _fullscreen = false;
    Rect _viewFrame;
    bool _viewHidden = false;
    std::function<void()> _onStateChange;
    std::function<void(FinishReason)> _onFinish;
};

}  // namespace ge
