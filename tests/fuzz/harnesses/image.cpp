// The fuzzing harness of images and texture containers (PNG, JPEG, WebP, TIFF, TGA, PVR, KTX, PKM, DDS), made into textures.
#include "Harness.h"

GE_FUZZ_HARNESS(image, "images and texture containers (PNG, JPEG, WebP, TIFF, TGA, PVR, KTX, PKM, DDS), made into textures", {{"images/rgba.png"}, {"images/colour.jpg"}, {"images/colour_progressive.jpg"}, {"images/rgba_lossless.webp"}, {"images/rgb_lossy.webp"}, {"images/rgba.tif"}, {"images/rle24.tga"}, {"images/rgb_interlaced.png"}, {"images/palette_trns.png"}, {"compressed/pvr3_rgba8888.pvr"}, {"compressed/pvr2_rgba8888_mips.pvr"}, {"compressed/atc_interp_8x4.ktx"}, {"compressed/etc1_8x8.pkm"}, {"compressed/dxt5_8x4.dds"}, {"compressed/pvr2_rgba8888_mips.pvr.gez"}}) {
    ge::fuzz::writeContent("fuzz.png", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::writeContent("fuzz.tga", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::makeTextures({"fuzz.png", "fuzz.tga"});
    return 0;
}
