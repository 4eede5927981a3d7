/*
 * Plays the video stream of a file or an HTTP(S) address, picture by picture, on a clock the
 * caller drives. The constructor opens a Decoder; advance adds the elapsed seconds to _position,
 * and decodeTo pulls frames until the next one lies in the future, leaving the latest due picture
 * as RGBA in _frame. _frameSerial counts converted pictures, and 0 means that the next one shows
 * whatever its time. A decoding error destroys the decoder, after which play only reports a
 * playback error.
 */
#include "platform-linux/MoviePlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Log.h"
#include "core/SystemLibrary.h"
#include "core/LoggableURL.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace ge {

namespace {
// Pictures larger than this on a side are refused before anything is allocated.
constexpr int kMaxSide = 8192;
// The longest the main thread waits for a source: to open it, and for each
// read from it (a server that stops answering).
constexpr std::chrono::seconds kSourceWait{5};

// FFmpeg's libraries (and the hundred codec libraries they link) are opened on
// the first video, not at start-up (core/SystemLibrary.h).
#define GE_LIBAV_FUNCTIONS(X)                                                                              \
    X(avutil, av_log_set_level) X(avutil, av_dict_set) X(avutil, av_dict_free) X(avutil, av_frame_alloc)    \
    X(avutil, av_frame_free) X(avcodec, av_packet_alloc) X(avcodec, av_packet_free)                       \
    X(avcodec, av_packet_unref) X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_free_context)        \
    X(avcodec, avcodec_parameters_to_context) X(avcodec, avcodec_open2) X(avcodec, avcodec_send_packet)    \
    X(avcodec, avcodec_receive_frame) X(avcodec, avcodec_flush_buffers) X(avformat, avformat_alloc_context) \
    X(avformat, avformat_open_input)                                                                       \
    X(avformat, avformat_close_input) X(avformat, avformat_find_stream_info) X(avformat, av_find_best_stream) \
    X(avformat, av_read_frame) X(avformat, av_seek_frame) X(swscale, sws_getCachedContext)                 \
    X(swscale, sws_scale) X(swscale, sws_freeContext)

// One typed pointer per entry of the list above, with the signature taken from the FFmpeg headers.
// The same list drives the resolving below, so a function added there is both declared and loaded.
struct LibAv {
#define GE_LIBAV_POINTER(library, name) decltype(&::name) name = nullptr;
    GE_LIBAV_FUNCTIONS(GE_LIBAV_POINTER)
#undef GE_LIBAV_POINTER
};

// The loaded functions, or null when a library or a function is missing
// (logged once). Loaded once; the libraries stay for the rest of the run.
const LibAv* libAv() {
    // The initialiser of a local static runs once, and a null result is kept as well: a failed
    // load is not tried again in this run.
    static const LibAv* const loaded = []() -> const LibAv* {
        constexpr const char* kFeature = "video decoding";
        struct Library {
            const char* soname;
            void* handle;
        };
        // The major version comes from the headers this was compiled with, because the code reads
        // FFmpeg's structs directly and their layout may change between major versions.
        Library avutil{"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), nullptr};
        Library avcodec{"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), nullptr};
        Library avformat{"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), nullptr};
        Library swscale{"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), nullptr};
        for (Library* library : {&avutil, &avcodec, &avformat, &swscale}) {
            library->handle = systemlibrary::open(library->soname, kFeature);
            if (!library->handle) return nullptr;
        }
        // Static, so that the reference each Decoder keeps to the table stays valid.
        static LibAv functions;
#define GE_LIBAV_RESOLVE(library, name)                                                                        \
    functions.name =                                                                                          \
        reinterpret_cast<decltype(&::name)>(systemlibrary::function(library.handle, library.soname, #name, kFeature)); \
    if (!functions.name) return nullptr;
        GE_LIBAV_FUNCTIONS(GE_LIBAV_RESOLVE)
#undef GE_LIBAV_RESOLVE
        // What goes wrong is logged by the player once, not by the libraries.
        functions.av_log_set_level(AV_LOG_QUIET);
        return &functions;
    }();
    return loaded;
}
#undef GE_LIBAV_FUNCTIONS
}  // namespace

// The FFmpeg state of one opened video. It owns every pointer below except the function table, and
// `picture` and `packet` are reused for each frame and each read.
struct MoviePlayer::Decoder {
    const LibAv& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    // Seconds per timestamp tick of the chosen stream.
    double timeBase = 0;
    double duration = 0;
    double nextPts = 0;      // of the frame decoded but not yet shown
    bool hasPending = false;  // a decoded frame waits in `picture`
    bool drained = false;     // the decoder has given its last frame

    // Opening and reading give up once this has passed.
    std::chrono::steady_clock::time_point deadline;

    explicit Decoder(const LibAv& functions) : av(functions) {}
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Also runs after an open that failed halfway; FFmpeg's free functions accept pointers that
    // are still null.
    ~Decoder() {
        av.sws_freeContext(scaler);
        av.av_frame_free(&picture);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&format);
    }

    // Fills the members step by step and returns false with a reason in `error` at the first
    // failure. What was allocated by then is left to the destructor, so a Decoder that failed to
    // open is only fit to be destroyed.
    bool open(const std::string& url, SourceType type, std::string* error) {
        AVDictionary* options = nullptr;
        // Only what the source kind names: a file is a file, a stream is HTTP(S).
        av.av_dict_set(&options, "protocol_whitelist", type == SourceType::STREAMING ? "http,https,tcp,tls" : "file", 0);
        // The explicit prefix keeps a path with a colon in it from being read as a protocol name.
        const std::string location = type == SourceType::STREAMING ? url : "file:" + url;
        format = av.avformat_alloc_context();
        if (!format) {
            av.av_dict_free(&options);
            return fail(error, "out of memory");
        }
        // Opening can block too, so the context is allocated by hand and given its interrupt
        // callback before avformat_open_input sees it.
        format->interrupt_callback.callback = &Decoder::pastDeadline;
        format->interrupt_callback.opaque = this;
        waitFromNow();
        // On a failure the context is freed and `format` emptied.
        const int opened = av.avformat_open_input(&format, location.c_str(), nullptr, &options);
        // avformat_open_input leaves the options it did not use in the dictionary, which stays the
        // caller's to free on success and on failure.
        av.av_dict_free(&options);
        if (opened < 0) return fail(error, pastDeadline(this) ? "no answer in time" : "cannot open");
        waitFromNow();
        if (av.avformat_find_stream_info(format, nullptr) < 0) {
            return fail(error, pastDeadline(this) ? "no answer in time" : "no stream information");
        }
        const AVCodec* decoder = nullptr;
        stream = av.av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) return fail(error, "no video stream");
        AVStream* video = format->streams[stream];
        codec = av.avcodec_alloc_context3(decoder);
        if (!codec || av.avcodec_parameters_to_context(codec, video->codecpar) < 0) return fail(error, "no decoder");
        // Checked before the decoder is opened, so an oversized picture costs no frame buffers.
        // toRGBA checks again, since a stream may change its size later.
        if (codec->width <= 0 || codec->height <= 0 || codec->width > kMaxSide || codec->height > kMaxSide) {
            return fail(error, "picture size out of range");
        }
        if (av.avcodec_open2(codec, decoder, nullptr) < 0) return fail(error, "decoder does not open");
        timeBase = av_q2d(video->time_base);
        // The stream's own length counts in its time base: 900000 ticks of 1/90000 s are 10 s. The
        // container's length, the fallback, counts in AV_TIME_BASE units, so 10000000 is also 10
        // s. With neither the duration stays 0.
        if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
            duration = static_cast<double>(video->duration) * timeBase;
        } else if (format->duration > 0) {
            duration = static_cast<double>(format->duration) / AV_TIME_BASE;
        }
        picture = av.av_frame_alloc();
        packet = av.av_packet_alloc();
        if (!picture || !packet) return fail(error, "out of memory");
        return true;
    }

    // Each blocking step gets a fresh allowance; a deadline left from an earlier step would
    // interrupt the next one at once.
    void waitFromNow() { deadline = std::chrono::steady_clock::now() + kSourceWait; }

    // FFmpeg's interrupt callback: nonzero ends the blocking call.
    static int pastDeadline(void* decoder) {
        return std::chrono::steady_clock::now() > static_cast<const Decoder*>(decoder)->deadline ? 1 : 0;
    }

    static bool fail(std::string* error, const char* why) {
        *error = why;
        return false;
    }

    // The next decoded frame into `picture`: 1, 0 at the end, -1 on an error.
    int next() {
        for (;;) {
            const int received = av.avcodec_receive_frame(codec, picture);
            if (received == 0) return 1;
            if (received == AVERROR_EOF) return 0;
            if (received != AVERROR(EAGAIN)) return -1;
            waitFromNow();
            const int read = av.av_read_frame(format, packet);
            if (read == AVERROR_EOF) {
                // A null packet marks the end of input. The decoder then hands out the frames it
                // was holding back, and receive answers AVERROR_EOF after the last, which ends the
                // loop with 0.
                if (av.avcodec_send_packet(codec, nullptr) < 0) return 0;
                continue;
            }
            if (read < 0) return -1;
            // Packets of other streams, such as sound, are dropped here; each packet must be
            // unreferenced before the next read reuses it.
            if (packet->stream_index != stream) {
                av.av_packet_unref(packet);
                continue;
            }
            const int sent = av.avcodec_send_packet(codec, packet);
            av.av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) return -1;
        }
    }

    double ptsOf(const AVFrame* frame) const {
        // FFmpeg's best estimate goes first, as a frame's own timestamp may be absent. 45000 ticks
        // of 1/90000 s give 0.5 s; a frame with neither counts as 0.
        const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        return pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(pts) * timeBase;
    }

    bool rewind() {
        waitFromNow();
        if (av.av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
        // The decoder still holds frames from the old place, and once drained it takes no packets
        // until it is flushed. The pending picture belongs to the old place too.
        av.avcodec_flush_buffers(codec);
        hasPending = false;
        drained = false;
        return true;
    }

    bool toRGBA(std::vector<uint8_t>* out, int* width, int* height) {
        const int w = picture->width;
        const int h = picture->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
        // The cached context is reused while size and format stay the same and replaced when they
        // change, so the returned pointer must be stored again.
        scaler = av.sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(picture->format), w, h,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        // Rows are packed without padding: 640 by 360 takes a stride of 2560 and 921600 bytes.
        out->resize(static_cast<size_t>(w) * h * 4);
        uint8_t* planes[4] = {out->data(), nullptr, nullptr, nullptr};
        int strides[4] = {w * 4, 0, 0, 0};
        if (av.sws_scale(scaler, picture->data, picture->linesize, 0, h, planes, strides) != h) return false;
        *width = w;
        *height = h;
        return true;
    }
};

MoviePlayer::MoviePlayer(const std::string& url, SourceType type) : _url(url), _sourceType(type) {
    const LibAv* av = libAv();
    if (!av) {
        _error = "no video decoder";
        log("ge: the video \"%s\" cannot be played: %s", loggableURL(url).c_str(), _error.c_str());
        return;
    }
    auto decoder = std::make_unique<Decoder>(*av);
    // Only a fully opened decoder is kept, so a non-null _decoder means the video can be read.
    if (decoder->open(url, type, &_error)) {
        _decoder = std::move(decoder);
    } else {
        log("ge: the video \"%s\" cannot be played: %s", loggableURL(url).c_str(), _error.c_str());
    }
}

MoviePlayer::~MoviePlayer() = default;

bool MoviePlayer::isPlayable() const { return _decoder != nullptr; }

double MoviePlayer::duration() const { return _decoder ? _decoder->duration : 0.0; }

void MoviePlayer::setState(PlaybackState state) {
    if (_state == state) return;
    // Stored before the callback, which therefore sees the new state; setting the same state again
    // raises nothing.
    _state = state;
    if (_onStateChange) _onStateChange();
}

void MoviePlayer::finish(FinishReason reason) {
    if (_onFinish) _onFinish(reason);
}

void MoviePlayer::play() {
    if (!_decoder) {
        finish(FinishReason::PLAYBACK_ERROR);
        return;
    }
    if (_state == PlaybackState::PLAYING) return;
    // At a first start or after stop the opening picture is decoded before the state callback
    // hears PLAYING. Resuming from a pause finds a nonzero serial and decodes nothing here.
    if (_frameSerial == 0 && !decodeTo(_position)) return;
    setState(PlaybackState::PLAYING);
}

void MoviePlayer::pause() {
    if (_state == PlaybackState::PLAYING) setState(PlaybackState::PAUSED);
}

void MoviePlayer::stop() {
    if (_state == PlaybackState::STOPPED) return;
    _position = 0;
    if (_decoder) _decoder->rewind();
    // Makes the next play show the first picture at once. The reset comes before setState, whose
    // callback may already call play.
    _frameSerial = 0;
    setState(PlaybackState::STOPPED);
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    if (!_decoder || !std::isfinite(seconds)) return;
    // With a duration of 10, a request for 12 becomes 10 and one for -1 becomes 0.
    const double target = std::clamp(seconds, 0.0, _decoder->duration);
    // Decoding only runs forward, so an earlier target, or any target once the decoder is drained,
    // starts again from the beginning. Going from 8 s to 3 s decodes the first 3 s anew; going
    // from 3 s to 8 s just reads on.
    if (target < _position || _decoder->drained) _decoder->rewind();
    _position = target;
    decodeTo(_position);
}

void MoviePlayer::advance(double seconds) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // steps.
    if (_state != PlaybackState::PLAYING || !_decoder || !(seconds > 0)) return;
    _position += seconds;
    if (!decodeTo(_position)) return;
    // Both are needed: the last picture stays up for its full time. If it starts at 9.96 s of 10
    // s, the decoder may drain earlier, but the end is reported once the position reaches 10. With
    // a duration of 0 draining alone decides.
    if (_decoder->drained && _position >= _decoder->duration) {
        finish(FinishReason::PLAYBACK_ENDED);
        if (_state == PlaybackState::PLAYING) stop();
    }
}

// Needs a decoder. Converts every frame due by `seconds`, each overwriting the one before, and
// keeps the first later frame pending for another call. With frames at 0, 0.04 and 0.08 s, a call
// for 0.05 shows the one at 0.04 and holds the one at 0.08. Returns false once the decoder has
// been destroyed.
bool MoviePlayer::decodeTo(double seconds) {
    Decoder& d = *_decoder;
    for (;;) {
        if (!d.hasPending) {
            if (d.drained) break;
            const int got = d.next();
            if (got < 0) {
                _error = "decoding failed";
                log("ge: the video \"%s\" stopped: %s", loggableURL(_url).c_str(), _error.c_str());
                // `d` refers to the destroyed object from here on, so this branch has to return.
                // The state is set directly because setState would raise its callback before the
                // finish callback.
                _decoder.reset();
                _state = PlaybackState::STOPPED;
                // The finish callback may end this player: nothing of it is
                // read after that call.
                const std::function<void()> stateChanged = _onStateChange;
                finish(FinishReason::PLAYBACK_ERROR);
                if (stateChanged) stateChanged();
                return false;
            }
            if (got == 0) {
                // No frame is left, so the last picture stays in _frame and later calls stop here
                // until a rewind.
                d.drained = true;
                break;
            }
            d.hasPending = true;
            d.nextPts = d.ptsOf(d.picture);
        }
        // The first frame shows at once; later ones when their time comes.
        if (_frameSerial != 0 && d.nextPts > seconds + 1e-6) break;
        if (!d.toRGBA(&_frame, &_width, &_height)) {
            _error = "frame conversion failed";
            _decoder.reset();
            finish(FinishReason::PLAYBACK_ERROR);
            return false;
        }
        ++_frameSerial;
        d.hasPending = false;
    }
    return true;
}

}  // namespace ge
