#pragma once
// Shared by the image decoders: the one place that sizes pixel buffers.
#include <cstddef>
#include <cstdint>

namespace ge {

// Whether width × height pixels of bytesPerPixel bytes are a size the engine
// accepts (logs why not). Lets a decoder refuse before the library allocates.
bool imageSizeFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel);

// malloc's width × height × bytesPerPixel bytes and stores the size. Refuses
// (logging, returning null) empty sizes and sizes that do not fit the
// engine's signed 32-bit lengths, before anything is allocated.
unsigned char* allocateImagePixels(uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                                   size_t* size);

}  // namespace ge
