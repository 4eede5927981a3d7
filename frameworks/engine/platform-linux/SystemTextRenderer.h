#pragma once
// Draws text with an installed system font into a premultiplied RGBA bitmap,
// rows top to bottom: FreeType for the glyphs, fontconfig to find fonts by
// name and to pick fallback fonts for characters the chosen font lacks.
// Main thread only (the faces are shared and carry their size).
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Color.h"

namespace ge::systemtext {

struct TextStyle {
    std::string fontName;  // a family name; a path keeps only its file name without extension
    int fontSize = 0;      // points, drawn one pixel per point
    float width = 0;       // the box; 0 means unconstrained
    float height = 0;
    Color3B fillColor = Color3B::WHITE;
    bool strokeEnabled = false;
    Color3B strokeColor = Color3B::BLACK;
    float strokeSize = 0;
    // Low nibble horizontal (1 left, 2 right, 3 centre), high nibble vertical
    // (1 top, 2 bottom, 3 centre).
    uint8_t alignment = 0x33;
};

struct TextBitmap {
    unsigned char* pixels = nullptr;  // malloc'ed; the caller frees it
    int width = 0;
    int height = 0;
};

// False, with a log line, when no font can be made, the text is not valid
// UTF-8, the bitmap would be empty, larger than maxSize on a side or take
// more bytes than a texture may upload (uploadBytesFit, core/UploadLimit.h).
bool renderText(const char* text, const TextStyle& style, int maxSize, TextBitmap* out);

// The font file a font name resolves to (the system font when no installed
// family has the name); empty when there is none.
std::string resolveFontFile(const std::string& fontName);

// The size the text takes, before the box and the stroke margin: the widest
// line and the lines' height, in whole pixels. False when no font can be made.
bool measureText(const char* text, const TextStyle& style, int* width, int* height);

// What measuring many stretches of one text needs: each character's advance
// on a line renderText does not wrap (0 for control characters; line breaks
// are the caller's), in pixels, and the height of a line. The size
// renderText gives a stretch without a box or stroke is then the sum of its
// advances in order, line by line, and its lines times the line height, each
// rounded up. False when no font can be made.
bool measureAdvances(const std::u32string& text, const TextStyle& style, std::vector<float>* advances,
                     float* lineHeight);

}  // namespace ge::systemtext
