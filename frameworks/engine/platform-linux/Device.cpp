/*
 * Turns static device calls into work for the accelerometer dispatcher, the application object and
 * the system text renderer, keeping no state but a remembered DPI. For text, a font definition is
 * copied into a renderer style, drawn under the current texture limit, and handed back as pixels
 * with their size. Callers test the returned data first, since the size and alpha outputs are
 * written only on success.
 */
#include "platform-linux/Device.h"

#include "app/DeviceInfo.h"
#include "app/SystemApplication.h"
#include "core/Configuration.h"
#include "core/FontDefinition.h"
#include "platform-linux/GEAccelerometerDispatcher.h"
#include "platform-linux/Screen.h"
#include "platform-linux/SystemTextRenderer.h"

namespace ge {

namespace {

// The limit when no GL context has reported its own.
constexpr int kFallbackMaxTextureSize = 16384;

}  // namespace

int Device::computeDPI(const platform::DeviceInfo& info, float screenScale) {
    const float scale = info.screenReportsScale ? screenScale : 1.0f;
    float base = 160.0f;
    // Without a reported idiom the idiom field is ignored. A phone at scale 1.5 gives 244.5,
    // returned as 244.
    if (!info.reportsIdiom || info.idiom == platform::UserInterfaceIdiom::Phone) {
        base = 163.0f;
    } else if (info.idiom == platform::UserInterfaceIdiom::Pad) {
        base = 132.0f;
    }
    return static_cast<int>(scale * base);
}

int Device::getDPI() {
    // Initialised once, so a later change of screen scale is not seen.
    static const int dpi = computeDPI(platform::DeviceInfo::current(), Screen::getMainScreenScale());
    return dpi;
}

void Device::setAccelerometerEnabled(bool enabled) {
    GEAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(enabled);
}

void Device::setAccelerometerInterval(float seconds) {
    GEAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(seconds);
}

void Device::setKeepScreenOn(bool keepOn) { platform::SystemApplication::shared().setIdleTimerDisabled(keepOn); }

int Device::getMaxTextTextureSize() {
    // Asked anew each time, so a limit reported later replaces the fallback.
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    return maxSize > 0 ? maxSize : kFallbackMaxTextureSize;
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha) {
    Data data;
    if (!text) return data;
    systemtext::TextStyle style;
    style.fontName = definition._fontName;
    style.fontSize = definition._fontSize;
    style.width = definition._dimensions.width;
    style.height = definition._dimensions.height;
    style.fillColor = definition._fontFillColor;
    style.strokeEnabled = definition._stroke._strokeEnabled;
    style.strokeColor = definition._stroke._strokeColor;
    style.strokeSize = definition._stroke._strokeSize;
    // Both nibbles travel in one byte: TOP_RIGHT goes as 0x12, vertical 1 and horizontal 2.
    style.alignment = static_cast<uint8_t>(align);

    systemtext::TextBitmap bitmap;
    if (!systemtext::renderText(text, style, getMaxTextTextureSize(), &bitmap)) return data;
    width = bitmap.width;
    height = bitmap.height;
    // The cast comes first to widen the product: 32768 x 4 x 32768 would overflow a 32-bit int.
    data.fastSet(bitmap.pixels, static_cast<ssize_t>(bitmap.width) * 4 * bitmap.height);
    hasPremultipliedAlpha = true;
    return data;
}

}  // namespace ge
