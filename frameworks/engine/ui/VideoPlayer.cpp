/*
 * Drives a decoded video from the frame clock and shows it as a sprite. Each update goes through
 * VideoView::advance to the movie player, and showCurrentFrame then copies a new frame into a
 * texture. Events travel the other way: the player's closures call playStateChange or
 * videoFinished, which call onPlayEvent, which calls the listener. That listener may load another
 * source or drop the widget in the middle of the call, so VideoView keeps lists of retired and
 * notifying players, and the widget holds a reference to itself around calls that can raise
 * events.
 */
#include "ui/VideoPlayer.h"

#include <algorithm>
#include <new>

#include "core/FileUtils.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "ui/NativeViewFrame.h"

namespace ge::experimental::ui {

namespace {

constexpr int kFrameSpriteZ = -1;

}  // namespace

// ===================================================================== VideoView

VideoView::VideoView(VideoPlayer* owner) : _videoPlayer(owner) {}

// The owner is going: the player is stopped without telling it.
VideoView::~VideoView() {
    // Cleared before the stop, because both event handlers return at once when there is no owner.
    _videoPlayer = nullptr;
    if (_moviePlayer) _moviePlayer->stop();
}

// The numbers are stored even with no player; play() hands them to a player that setURL made
// later.
void VideoView::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer) _moviePlayer->setViewFrame(Rect(left, top, width, height));
}

// Destroys the retired players that have no callback on the stack. With _retired holding A and B
// and _notifying holding A, B is destroyed and A waits for a later call.
void VideoView::letRetiredGo() {
    _retired.erase(std::remove_if(_retired.begin(), _retired.end(),
                                  [this](const std::unique_ptr<MoviePlayer>& retired) {
                                      return std::find(_notifying.begin(), _notifying.end(), retired.get()) ==
                                             _notifying.end();
                                  }),
                   _retired.end());
}

void VideoView::setURL(int source, const std::string& url) {
    if (_moviePlayer) {
        // Retired first, so its stop is not reported.
        _retired.push_back(std::move(_moviePlayer));
        // The move left _moviePlayer null, so a state change raised by this stop fails the
        // identity test in playStateChange.
        _retired.back()->stop();
        // A player goes at once unless a listener of its own replaced it: its
        // call goes on after the listener returns.
        letRetiredGo();
    }
    if (source == 1) {
        _moviePlayer = std::make_unique<MoviePlayer>(url, MoviePlayer::SourceType::STREAMING);
    } else {
        // Every source value but 1 is taken as a file name. Without a FileUtils instance the name
        // is used unresolved.
        FileUtils* files = FileUtils::getInstance();
        const std::string path = files ? files->fullPathForFilename(url) : url;
        _moviePlayer = std::make_unique<MoviePlayer>(path, MoviePlayer::SourceType::FILE);
    }
    // The ratio setting lives in the view, so it carries over from one source's player to the
    // next.
    _moviePlayer->setScalingMode(_keepRatioEnabled ? MoviePlayer::ScalingMode::ASPECT_FIT
                                                   : MoviePlayer::ScalingMode::FILL);
    MoviePlayer* player = _moviePlayer.get();
    // The closure names its own player, so the handlers can tell a replaced player from the
    // current one.
    player->setStateChangeCallback([this, player] {
        // While this entry stands, letRetiredGo will not destroy the player. The closure still
        // needs its captured view after the handler returns, so the entry must go last. Nested
        // callbacks finish in reverse order, which is why popping the back removes the right one.
        _notifying.push_back(player);
        playStateChange(player);
        _notifying.pop_back();
    });
    player->setFinishCallback([this, player](MoviePlayer::FinishReason reason) {
        _notifying.push_back(player);
        videoFinished(player, reason);
        _notifying.pop_back();
    });
}

void VideoView::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer) _moviePlayer->setFullscreen(enabled);
}

bool VideoView::isFullScreenEnabled() const { return _moviePlayer && _moviePlayer->isFullscreen(); }

void VideoView::seekTo(float seconds) {
    if (_moviePlayer) _moviePlayer->setCurrentPlaybackTime(seconds);
}

void VideoView::setVisible(bool visible) {
    if (_moviePlayer) _moviePlayer->setViewHidden(!visible);
}

void VideoView::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_moviePlayer) {
        _moviePlayer->setScalingMode(enabled ? MoviePlayer::ScalingMode::ASPECT_FIT : MoviePlayer::ScalingMode::FILL);
    }
}

void VideoView::play() {
    if (!_moviePlayer) return;
    // Passes on a frame that may have been set before this player existed.
    _moviePlayer->setViewFrame(Rect(_left, _top, _width, _height));
    _moviePlayer->play();
}

void VideoView::pause() {
    if (_moviePlayer) _moviePlayer->pause();
}

// Only a paused player is started, so entering the scene does not start a video that was stopped
// or never played.
void VideoView::resume() {
    if (_moviePlayer && _moviePlayer->playbackState() == MoviePlayer::PlaybackState::PAUSED) _moviePlayer->play();
}

void VideoView::stop() {
    if (_moviePlayer) _moviePlayer->stop();
}

void VideoView::advance(float seconds) {
    // A player that was replaced by its own listener is normally freed here, on the next tick,
    // once its callback has returned.
    letRetiredGo();
    if (_moviePlayer) _moviePlayer->advance(seconds);
}

// Only the current player reports; a replaced one is silent.
void VideoView::playStateChange(MoviePlayer* player) {
    if (!_videoPlayer || player != _moviePlayer.get()) return;
    switch (player->playbackState()) {
        case MoviePlayer::PlaybackState::STOPPED:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
            break;
        case MoviePlayer::PlaybackState::PLAYING:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING));
            break;
        case MoviePlayer::PlaybackState::PAUSED:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED));
            break;
        // Other states raise no event and leave the widget's _isPlaying as it was.
        default:
            break;
    }
}

// An error is reported whatever the playback state. Any other finish becomes COMPLETED only if the
// player is not STOPPED, so a finish found in that state adds no event of its own.
void VideoView::videoFinished(MoviePlayer* player, MoviePlayer::FinishReason reason) {
    if (!_videoPlayer || player != _moviePlayer.get()) return;
    if (reason == MoviePlayer::FinishReason::PLAYBACK_ERROR) {
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::ERROR));
        return;
    }
    if (player->playbackState() != MoviePlayer::PlaybackState::STOPPED) {
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
    }
}

// =================================================================== VideoPlayer

VideoPlayer::VideoPlayer() : _videoView(std::make_unique<VideoView>(this)) {}

// Destroys the view, and with it stops the player, while the widget's other members still exist.
VideoPlayer::~VideoPlayer() { _videoView.reset(); }

VideoPlayer* VideoPlayer::create() {
    return createWith<VideoPlayer>([](VideoPlayer* player) {
        if (!player->init()) return false;
        player->_frameSprite = Sprite::create();
        // A missing sprite does not fail the creation: showCurrentFrame returns early without one.
        if (player->_frameSprite) {
            // Hidden until showCurrentFrame finds a decoded frame.
            player->_frameSprite->setVisible(false);
            player->addProtectedChild(player->_frameSprite, kFrameSpriteZ, -1);
            player->_frameSprite->markAsPartOf(player);
        }
        return true;
    });
}

// The source kind and the name are kept together so that copySpecialProperties can load the same
// video into a clone.
void VideoPlayer::setFileName(const std::string& videoPath) {
    _videoURL = videoPath;
    _videoSource = 0;
    _videoView->setURL(_videoSource, _videoURL);
}

void VideoPlayer::setURL(const std::string& videoURL) {
    _videoURL = videoURL;
    _videoSource = 1;
    _videoView->setURL(_videoSource, _videoURL);
}

// A listener may remove the player while it is told: every command keeps it
// alive until it returns.
void VideoPlayer::play() {
    if (_videoURL.empty()) return;
    RefPtr<VideoPlayer> guard(this);
    _videoView->play();
    // Shows a frame that is already decoded without waiting for the next update.
    showCurrentFrame();
}

void VideoPlayer::pause() {
    if (_videoURL.empty()) return;
    RefPtr<VideoPlayer> guard(this);
    _videoView->pause();
}

void VideoPlayer::resume() {
    if (_videoURL.empty()) return;
    RefPtr<VideoPlayer> guard(this);
    _videoView->resume();
}

void VideoPlayer::stop() {
    if (_videoURL.empty()) return;
    RefPtr<VideoPlayer> guard(this);
    _videoView->stop();
}

void VideoPlayer::seekTo(float seconds) {
    if (_videoURL.empty()) return;
    RefPtr<VideoPlayer> guard(this);
    _videoView->seekTo(seconds);
    showCurrentFrame();
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable) {
    if (_keepAspectRatioEnabled == enable) return;
    _keepAspectRatioEnabled = enable;
    _videoView->setKeepRatioEnabled(enable);
    // A frame with serial 0 is never shown, so 0 cannot match the current frame and the next call
    // goes on to the scaling step.
    _shownSerial = 0;  // fit the sprite again
    showCurrentFrame();
}

void VideoPlayer::setFullScreenEnabled(bool enabled) {
    if (!_videoURL.empty()) _videoView->setFullScreenEnabled(enabled);
}

bool VideoPlayer::isFullScreenEnabled() const { return !_videoURL.empty() && _videoView->isFullScreenEnabled(); }

void VideoPlayer::setVisible(bool visible) {
    Node::setVisible(visible);
    // The sprite is not touched here; showCurrentFrame reads the player's hidden flag and applies
    // it.
    if (!_videoURL.empty()) _videoView->setVisible(visible);
}

void VideoPlayer::onPlayEvent(int event) {
    RefPtr<VideoPlayer> guard(this);
    // Set before the listener runs, so isPlaying() already agrees with the event inside it: event
    // 0 gives true, 1 to 4 give false.
    _isPlaying = event == static_cast<int>(EventType::PLAYING);
    // A copy is called, so a listener may replace itself through addEventListener without
    // destroying the function that is running.
    if (ccVideoPlayerCallback callback = _eventCallback) callback(this, static_cast<EventType>(event));
}

void VideoPlayer::onEnter() {
    Widget::onEnter();
    scheduleUpdate();
}

void VideoPlayer::onExit() {
    unscheduleUpdate();
    Widget::onExit();
}

void VideoPlayer::update(float delta) {
    // Advancing can raise events, and the sprite is still used after the listener returns.
    RefPtr<VideoPlayer> guard(this);
    _videoView->advance(delta);
    showCurrentFrame();
}

// Brings the sprite up to date with the player's frame. It is called after each tick and after
// commands that may change the picture, and uploads pixels only for a frame not shown yet.
void VideoPlayer::showCurrentFrame() {
    if (!_frameSprite) return;
    const MoviePlayer* player = _videoView->getMoviePlayer();
    const bool hasFrame = player && player->frameSerial() != 0 && !player->frame().empty();
    if (!hasFrame) {
        _frameSprite->setVisible(false);
        return;
    }
    // Done before the early return below, so hiding or showing works even while the frame stays
    // the same.
    _frameSprite->setVisible(!player->isViewHidden());
    // The serial alone is not enough: if the old source was last shown at serial 5, a new player's
    // frame 5 must still be uploaded.
    if (player == _shownPlayer && player->frameSerial() == _shownSerial) return;
    _shownPlayer = player;
    _shownSerial = player->frameSerial();

    const int w = player->frameWidth();
    const int h = player->frameHeight();
    // The texture is reused while the pixel size stays the same; a first frame or a new size needs
    // a new one.
    if (!_frameTexture || _frameTexture->getPixelsWide() != w || _frameTexture->getPixelsHigh() != h) {
        // adopt takes over the reference that new created, so the count is not raised a second
        // time.
        RefPtr<Texture2D> texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
        if (!texture || !texture->initWithData(player->frame().data(), static_cast<ssize_t>(player->frame().size()),
                                               PixelFormat::RGBA8888, w, h, Size(w, h))) {
            _frameSprite->setVisible(false);
            return;
        }
        _frameTexture = texture;
        _frameSprite->setTexture(_frameTexture.get());
        // The sprite's rectangle must follow the new texture size, or it would show the old
        // region.
        _frameSprite->setTextureRect(Rect(0, 0, w, h));
    } else {
        _frameTexture->updateWithData(player->frame().data(), 0, 0, w, h);
    }
    // Filled, or fitted and centred when the aspect ratio is kept.
    float scaleX = _contentSize.width / w;
    float scaleY = _contentSize.height / h;
    // For a 640x480 widget and a 1280x720 frame the scales are 0.5 and about 0.67. Taking the
    // smaller gives 640x360, which leaves 60 units free above and below; without it the picture is
    // stretched to 640x480.
    if (_keepAspectRatioEnabled) scaleX = scaleY = std::min(scaleX, scaleY);
    _frameSprite->setScale(scaleX, scaleY);
    _frameSprite->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    // The native frame is worked out again only when the transform has changed.
    if (!(flags & FLAGS_TRANSFORM_DIRTY)) return;
    ge::ui::NativeViewFrame frame;
    if (!ge::ui::nativeViewFrameOf(this, &frame)) return;
    // The casts drop the fraction, so 10.9 becomes 10.
    _videoView->setFrame(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                         static_cast<int>(frame.height));
}

ge::ui::Widget* VideoPlayer::createCloneInstance() { return VideoPlayer::create(); }

void VideoPlayer::copySpecialProperties(ge::ui::Widget* model) {
    auto* other = dynamic_cast<VideoPlayer*>(model);
    if (!other) return;
    _isPlaying = other->_isPlaying;
    _keepAspectRatioEnabled = other->_keepAspectRatioEnabled;
    // Must come before setURL below, which reads the view's setting when it builds the clone's
    // player.
    _videoView->setKeepRatioEnabled(_keepAspectRatioEnabled);
    _videoSource = other->_videoSource;
    _eventCallback = other->_eventCallback;
    // The clone loads the same source into its own view, ready to play.
    _videoURL = other->_videoURL;
    if (!_videoURL.empty()) _videoView->setURL(_videoSource, _videoURL);
}

}  // namespace ge::experimental::ui
