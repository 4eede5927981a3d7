#pragma once
// The device services: the screen's dots per inch, the accelerometer switch
// and rate, keeping the screen on, and text drawn with a system font into an
// RGBA bitmap (for system-font labels and text textures).
#include <cstdint>

#include "core/Data.h"

namespace platform {
struct DeviceInfo;
}

namespace ge {

struct FontDefinition;

class Device {
public:
    // Text alignment in a box: low nibble horizontal (1 left, 2 right,
    // 3 centre), high nibble vertical (1 top, 2 bottom, 3 centre).
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Worked out on the first call from the device's idiom and the main
    // screen's scale, then remembered.
    static int getDPI();
    // scale × (132 on a pad, 163 on a phone or a device without an idiom,
    // 160 otherwise), truncated; the scale is 1 when the screen reports none.
    static int computeDPI(const platform::DeviceInfo& info, float screenScale);

    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float seconds);
    static void setKeepScreenOn(bool keepOn);

    // The text drawn in the definition's font, size, box, colours and stroke:
    // width × height × 4 bytes of premultiplied RGBA, rows top to bottom.
    // Empty when the text is null, no font can be made or the bitmap would
    // exceed the maximum texture size or the limit of decoded pixels.
    static Data getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);
    // The largest side of a text bitmap: the GL context's texture limit, or
    // 16384 before a context reported one.
    static int getMaxTextTextureSize();
};

}  // namespace ge
