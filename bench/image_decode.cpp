// PNG decoding through ge::Image (decode and premultiply) against a plain
// libpng decode of the same 2048 × 2048 RGBA file. Goal: within 1.2×.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/Image.h"

namespace {

// Encodes one PNG in memory and feeds its bytes to two timed loops, so no disk access enters
// either figure. testPng does the encoding through appendToVector on its first call, and both
// benchmarks fetch the result before their loops start. The plain loop pulls the bytes back
// through readFromMemory and a Reader cursor, while the other hands the whole buffer to the image.
// Both report throughput by decoded size, so their rates compare directly.
constexpr int kSize = 2048;

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A photo-like RGBA image: smooth gradients with a little noise, so the
// filters and inflate do representative work.
const std::vector<unsigned char>& testPng() {
    static const std::vector<unsigned char> file = [] {
        std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize * 4);
        unsigned int seed = 12345;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Unsigned arithmetic wraps by definition, so the fixed seed gives the same pixels
                // on every run.
                seed = seed * 1103515245u + 12345u;
                unsigned char* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
                const int noise = static_cast<int>((seed >> 16) & 7);
                // The mask wraps the sum: at x = 2047 with noise 7, 255 + 7 = 262 becomes 6.
                p[0] = static_cast<unsigned char>((x / 8 + noise) & 0xFF);
                p[1] = static_cast<unsigned char>((y / 8 + noise) & 0xFF);
                p[2] = static_cast<unsigned char>(((x + y) / 16) & 0xFF);
                // Alpha falls from 255 along the top and left edges to 0 at the far corner, where
                // 2047 * 2047 >> 14 is 255.
                p[3] = static_cast<unsigned char>(255 - ((x * y) >> 14));
            }
        }
        std::vector<unsigned char> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, appendToVector, nullptr);
        png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kSize; ++y) {
            png_write_row(png, &pixels[static_cast<size_t>(y) * kSize * 4]);
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return file;
}

struct Reader {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // offset never passes size, so the subtraction cannot wrap; png_error does not return, so the
    // copy runs only when enough bytes remain.
    if (length > reader->size - reader->offset) {
        png_error(png, "read past the end");
    }
    memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

void BM_PlainLibpngDecode(benchmark::State& state) {
    const std::vector<unsigned char>& file = testPng();
    for (auto _ : state) {
        // Each iteration needs a new cursor at offset 0, because the previous decode has consumed
        // the bytes.
        Reader reader{file.data(), file.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &reader, readFromMemory);
        png_read_info(png, info);
        png_read_update_info(png, info);
        // No transforms are requested, so a row stays 2048 * 4 = 8192 bytes and the whole image
        // takes 16 MiB.
        const size_t rowBytes = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        unsigned char* pixels = static_cast<unsigned char*>(malloc(rowBytes * height));
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y) {
            rows[y] = pixels + y * rowBytes;
        }
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    // Counts decoded bytes, not compressed ones, in 64 bits: 128 iterations of 16,777,216 bytes
    // would already exceed a 32-bit int.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_PlainLibpngDecode)->Unit(benchmark::kMillisecond);

void BM_ImageDecodePng(benchmark::State& state) {
    const std::vector<unsigned char>& file = testPng();
    for (auto _ : state) {
        ge::Image* image = new ge::Image();
        const bool ok = image->initWithImageData(file.data(), static_cast<ssize_t>(file.size()));
        benchmark::DoNotOptimize(ok);
        // Released inside the loop, so cleanup is timed here as free is in the plain decode.
        image->release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_ImageDecodePng)->Unit(benchmark::kMillisecond);

}  // namespace
