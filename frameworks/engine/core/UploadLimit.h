#pragma once
// The limit of decoded pixels: what one image or texture may take, the
// setting "image.maxDecodedBytes" (EngineSettings::kMaxImageBytes). The
// image decoders (renderer/ImagePixels.h) bound what they decode by it;
// every texture upload and pixel conversion (Texture2D) and every bitmap the
// platform draws text into for a texture asks uploadBytesFit first.
#include <cstdint>
#include <string>

namespace ge {

// The most bytes the pixels of one image may take, all its levels together.
uint64_t maxImageBytes();

// Whether `bytes` of pixels are within maxImageBytes() and the engine's
// signed 32-bit lengths; logs one line naming `what` and its bytes when not.
bool uploadBytesFit(uint64_t bytes, const std::string& what);

}  // namespace ge
