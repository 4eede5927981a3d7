#include "core/math/Color.h"

#include <GLES2/gl2.h>

namespace ge {

static_assert(GL_ZERO == 0 && GL_ONE == 1 && GL_SRC_ALPHA == 0x0302 &&
              GL_ONE_MINUS_SRC_ALPHA == 0x0303);

namespace {

// A float channel (nominally 0..1) as a byte. Values outside the range
// saturate rather than wrap, so 1.5 is 255 and -0.1 is 0; NaN gives 0.
uint8_t channelToByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<uint8_t>(scaled);  // truncation toward zero
}

}  // namespace

Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}

Color3B::Color3B(const Color4F& c)
    : r(channelToByte(c.r)), g(channelToByte(c.g)), b(channelToByte(c.b)) {}

Color4B::Color4B(const Color4F& c)
    : r(channelToByte(c.r)), g(channelToByte(c.g)), b(channelToByte(c.b)), a(channelToByte(c.a)) {}

bool Color4B::operator==(const Color4F& c) const {
    return *this == Color4B(c);
}

bool Color4F::operator==(const Color4B& c) const {
    return r == c.r / 255.0f && g == c.g / 255.0f && b == c.b / 255.0f && a == c.a / 255.0f;
}

}  // namespace ge
