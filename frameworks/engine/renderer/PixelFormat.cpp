#include "renderer/PixelFormat.h"

#include <GLES2/gl2.h>

namespace ge {
namespace {

// Extension values that GLES2/gl2.h does not define.
constexpr uint32_t kGlBgra = 0x80E1;
constexpr uint32_t kPvrtcRgb2 = 0x8C01;
constexpr uint32_t kPvrtcRgba2 = 0x8C03;
constexpr uint32_t kPvrtcRgb4 = 0x8C00;
constexpr uint32_t kPvrtcRgba4 = 0x8C02;
constexpr uint32_t kS3tcDxt1 = 0x83F1;  // the RGBA variant: DXT1 blocks may punch holes
constexpr uint32_t kS3tcDxt3 = 0x83F2;
constexpr uint32_t kS3tcDxt5 = 0x83F3;
constexpr uint32_t kAtcRgb = 0x8C92;
constexpr uint32_t kAtcExplicitAlpha = 0x8C93;
constexpr uint32_t kAtcInterpolatedAlpha = 0x87EE;
// Compressed formats are uploaded whole: they have no GL format or type.
constexpr uint32_t kNoGlValue = 0xFFFFFFFFu;

PixelFormatInfoMap buildInfoMap() {
    const std::pair<PixelFormat, PixelFormatInfo> rows[] = {
        {PixelFormat::BGRA8888, {kGlBgra, kGlBgra, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        // A8 holds only alpha, yet its alpha column is "no": image alpha
        // queries rely on exactly this table.
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2, {kPvrtcRgb2, kNoGlValue, kNoGlValue, 2, true, false}},
        {PixelFormat::PVRTC2A, {kPvrtcRgba2, kNoGlValue, kNoGlValue, 2, true, true}},
        {PixelFormat::PVRTC4, {kPvrtcRgb4, kNoGlValue, kNoGlValue, 4, true, false}},
        {PixelFormat::PVRTC4A, {kPvrtcRgba4, kNoGlValue, kNoGlValue, 4, true, true}},
        // DDS and KTX data stays compressed where the GPU takes it.
        {PixelFormat::S3TC_DXT1, {kS3tcDxt1, kNoGlValue, kNoGlValue, 4, true, true}},
        {PixelFormat::S3TC_DXT3, {kS3tcDxt3, kNoGlValue, kNoGlValue, 8, true, true}},
        {PixelFormat::S3TC_DXT5, {kS3tcDxt5, kNoGlValue, kNoGlValue, 8, true, true}},
        {PixelFormat::ATC_RGB, {kAtcRgb, kNoGlValue, kNoGlValue, 4, true, false}},
        {PixelFormat::ATC_EXPLICIT_ALPHA, {kAtcExplicitAlpha, kNoGlValue, kNoGlValue, 8, true, true}},
        {PixelFormat::ATC_INTERPOLATED_ALPHA, {kAtcInterpolatedAlpha, kNoGlValue, kNoGlValue, 8, true, true}},
    };
    PixelFormatInfoMap map;
    for (const auto& [format, info] : rows) {
        map.emplace(format, info);
    }
    return map;
}

}  // namespace

const PixelFormatInfoMap& getPixelFormatInfoMap() {
    static const PixelFormatInfoMap map = buildInfoMap();
    return map;
}

const PixelFormatInfo* findPixelFormatInfo(PixelFormat format) {
    const PixelFormatInfoMap& map = getPixelFormatInfoMap();
    auto it = map.find(format);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace ge
