#pragma once
// Animated GIF pictures: the decoder (giflib) turns a GIF's bytes into
// whole frames and their delays, and `GifView` plays them in turn on the
// toolkit's clock, looping, for as long as it lives.
#include <optional>
#include <string>
#include <vector>

#include "views/Controls.h"

namespace platform::ui {

struct GifAnimation {
    std::vector<ge::RefPtr<Image>> frames;  // each the whole picture, RGBA
    std::vector<double> delays;             // seconds each frame stays
};

// Decodes a GIF: every frame drawn over the ones before as their disposal
// says. Nullopt when the bytes are not a GIF, a frame lies outside the
// picture or names a missing colour, or the picture is larger than 4096 ×
// 4096 or holds more than 1,000 frames. A frame's delay under 0.02 s
// reads 0.1 s.
std::optional<GifAnimation> decodeGif(const std::string& bytes);

class GifView : public ImageView {
public:
    static ge::RefPtr<GifView> create() { return make<GifView>(); }
    GifView() = default;
    ~GifView() override;
    const char* kindName() const override { return "GifView"; }

    // Shows the GIF's first frame and plays the rest; false (logged, the
    // view then shows nothing) when the bytes cannot be decoded.
    bool loadData(const std::string& bytes);
    // The same for a GIF of the app's resources ("sdk_loading01.gif").
    bool loadNamed(const std::string& name);
    size_t frameCount() const { return _animation.frames.size(); }
    size_t currentFrame() const { return _current; }

private:
    void showNext();
    GifAnimation _animation;
    size_t _current = 0;
};

}  // namespace platform::ui
