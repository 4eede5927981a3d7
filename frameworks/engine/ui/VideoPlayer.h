#pragma once
// A widget that plays a video file or an HTTP(S) stream. The platform's
// movie player (platform-linux/MoviePlayer.h) decodes it; its current frame
// is drawn as a sprite over the widget's rectangle (filled, or fitted when
// the aspect ratio is kept), and the native view's frame follows the widget
// on screen. Playback advances with the frame clock while the widget is in
// the running scene; leaving the scene pauses the video, entering resumes a
// paused one. State changes come back as events to one listener: PLAYING,
// PAUSED, STOPPED, COMPLETED (finished while not stopped), and ERROR (the
// source cannot be played or decoding failed). Every playback command does
// nothing until a source is set. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "platform-linux/MoviePlayer.h"
#include "ui/Widget.h"

namespace ge {
class Sprite;
class Texture2D;
}  // namespace ge

namespace ge::experimental::ui {

class VideoPlayer;

// The native view of one player: the last frame it was given (view points)
// and the movie player of the current source.
class VideoView {
public:
    explicit VideoView(VideoPlayer* owner);
    ~VideoView();

    void setFrame(int left, int top, int width, int height);
    // 0: a file name resolved through the search paths; 1: a URL.
    void setURL(int source, const std::string& url);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void play();
    void pause();
    void resume();
    void stop();
    // Advances playback.
    void advance(float seconds);

    MoviePlayer* getMoviePlayer() const { return _moviePlayer.get(); }
    int left() const { return _left; }
    int top() const { return _top; }
    int width() const { return _width; }
    int height() const { return _height; }
    bool isKeepRatioEnabled() const { return _keepRatioEnabled; }

private:
    void playStateChange(MoviePlayer* player);
    void videoFinished(MoviePlayer* player, MoviePlayer::FinishReason reason);

    int _left = 0, _top = 0, _width = 0, _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlayer* _videoPlayer;  // not retained: it owns this view
    std::unique_ptr<MoviePlayer> _moviePlayer;
    // Lets go of the replaced players but those whose callbacks are running.
    void letRetiredGo();

    // Players replaced while one of their own calls is still running.
    std::vector<std::unique_ptr<MoviePlayer>> _retired;
    // Players whose callbacks are running (innermost last): they are on the
    // stack under a listener, which may replace them.
    std::vector<const MoviePlayer*> _notifying;
};

class VideoPlayer : public ge::ui::Widget {
public:
    enum class EventType { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3, ERROR = 4 };
    using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

    static VideoPlayer* create();

    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return _videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }
    virtual void play();
    virtual void stop();
    virtual void seekTo(float seconds);
    virtual bool isPlaying() const { return _isPlaying; }
    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool enabled);
    virtual bool isFullScreenEnabled() const;
    virtual void addEventListener(const ccVideoPlayerCallback& callback) { _eventCallback = callback; }
    // As if the platform reported the event: playing exactly for PLAYING,
    // then the listener.
    virtual void onPlayEvent(int event);

    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The node's pause and resume, run when it leaves and enters the scene.
    void pause() override;
    void resume() override;
    void onEnter() override;
    void onExit() override;
    void update(float delta) override;

    VideoView* getVideoView() const { return _videoView.get(); }
    // The sprite that shows the current frame (a protected child).
    Sprite* getFrameSprite() const { return _frameSprite; }

    VideoPlayer();
    ~VideoPlayer() override;

protected:
    ge::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(ge::ui::Widget* model) override;
    void showCurrentFrame();

    bool _isPlaying = false;
    bool _keepAspectRatioEnabled = false;
    std::string _videoURL;
    int _videoSource = 0;
    ccVideoPlayerCallback _eventCallback;
    std::unique_ptr<VideoView> _videoView;
    Sprite* _frameSprite = nullptr;
    RefPtr<Texture2D> _frameTexture;
    uint64_t _shownSerial = 0;
    const MoviePlayer* _shownPlayer = nullptr;
};

}  // namespace ge::experimental::ui
