/*
 * Turns UTF-8 text into premultiplied RGBA bitmaps, or only measures it, using fontconfig to find
 * fonts and FreeType to draw them. A font name is resolved to an installed file and opened as a
 * face; both results stay in the process-wide FontLibrary, which owns the faces. A Layout then
 * breaks the text into lines; measuring reads its extents, while rendering also sizes a canvas and
 * blends the lines onto it, stroke before fill. Faces are shared and carry their pixel size as
 * state, so it is set before glyphs are loaded. Nothing here locks that shared state, so calls
 * must not overlap.
 */
#include "platform-linux/SystemTextRenderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/UploadLimit.h"

namespace ge::systemtext {

namespace {

// The family drawn when a font name names no installed family.
constexpr const char* kSystemFontFamily = "DejaVu Sans";
// Measuring without a box: the width or height that never wraps.
constexpr float kUnconstrained = 2147483647.0f;

// One face on disk. A collection file holds several faces under one path, so the index is part of
// the key by which open faces are kept.
struct FontFile {
    std::string path;
    int index = 0;
    bool operator<(const FontFile& other) const {
        return path < other.path || (path == other.path && index < other.index);
    }
};

bool equalsIgnoringCase(const FcChar8* a, const std::string& b) {
    return a && strcasecmp(reinterpret_cast<const char*>(a), b.c_str()) == 0;
}

// The faces of the process, opened once and kept; fontconfig lookups cached.
class FontLibrary {
public:
    static FontLibrary& instance() {
        static FontLibrary library;
        return library;
    }

    ~FontLibrary() { closeLibraries(); }

    // Closing FreeType closes every face; fontconfig gives back the
    // configuration it loaded. Runs at the process's end however it ends
    // (statics destroyed, or quick_exit, as the client ends), before the
    // sanitizer build's leak check.
    void closeLibraries() {
        // The face pointers die with FT_Done_FreeType below, so the maps that hold them are
        // emptied with it.
        _faces.clear();
        _fallbacks.clear();
        if (_library) FT_Done_FreeType(_library);
        // Clearing the handle, and the flag below, makes a second call do nothing and makes
        // ready() false from here on.
        _library = nullptr;
        if (_fontconfigReady) FcFini();
        _fontconfigReady = false;
    }
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    bool ready() const { return _library != nullptr && _fontconfigReady; }

    // The installed font whose family, full or PostScript name is `name`.
    bool findByName(const std::string& name, FontFile* file) {
        // An empty name is refused here because fontconfig would still offer some default font for
        // it.
        if (!ready() || name.empty()) return false;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        // Both substitutions have to run before FcFontMatch: they apply the configured aliases and
        // fill in the properties the pattern leaves open.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return false;
        // fontconfig always offers something; only a font of that name counts.
        bool named = false;
        FcChar8* value = nullptr;
        for (const char* property : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
            // A font can list several names per property, for instance in different languages; the
            // loop ends at the first index without a value, and a hit also ends the search through
            // the remaining properties.
            for (int i = 0; !named && FcPatternGetString(match, property, i, &value) == FcResultMatch; ++i) {
                named = equalsIgnoringCase(value, name);
            }
        }
        // The path is copied out before the match is destroyed, since the strings fontconfig
        // returned belong to that pattern.
        bool found = named && fileOf(match, file);
        FcPatternDestroy(match);
        return found;
    }

    // The best font for a sans-serif face, whatever its name.
    bool findAnySans(FontFile* file) {
        if (!ready()) return false;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return false;
        // No name check here: this is the last resort, so whatever fontconfig offers is taken.
        bool found = fileOf(match, file);
        FcPatternDestroy(match);
        return found;
    }

    // An installed font that has the character (Chinese text in a Latin
    // font, say); null when none has it.
    FT_Face fallbackFor(char32_t character) {
        auto cached = _fallbacks.find(character);
        // A cached null counts as an answer too, so a character that no font has is searched for
        // only once.
        if (cached != _fallbacks.end()) return cached->second;
        FT_Face face = nullptr;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcCharSet* charset = FcCharSetCreate();
        FcCharSetAddChar(charset, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, charset);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Sorting ranks the fonts by closeness to the pattern but does not promise that each has
        // the character, hence the check of every font's own set below. FcFalse keeps the list
        // untrimmed.
        FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int i = 0; fonts && i < fonts->nfont && !face; ++i) {
            FcCharSet* fontChars = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &fontChars) != FcResultMatch ||
                !FcCharSetHasChar(fontChars, character)) {
                continue;
            }
            FontFile file;
            // When the file does not open, face stays null and the loop goes on to the next font
            // in the ranking.
            if (fileOf(fonts->fonts[i], &file)) face = open(file);
        }
        if (fonts) FcFontSetDestroy(fonts);
        FcCharSetDestroy(charset);
        FcPatternDestroy(pattern);
        _fallbacks[character] = face;
        return face;
    }

    // The returned face stays owned by the library, so callers must not release it. Its pixel size
    // is whatever was last set on it, by any caller.
    FT_Face open(const FontFile& file) {
        auto it = _faces.find(file);
        if (it != _faces.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(_library, file.path.c_str(), file.index, &face) != 0) {
            log("ge: cannot open the font %s", file.path.c_str());
            face = nullptr;
        }
        // A failure is stored as null, so the same file is neither tried nor logged again.
        _faces[file] = face;
        return face;
    }

    FT_Library library() const { return _library; }

    // The font a font name was resolved to before: the installed fonts do not
    // change while the game runs, and a fontconfig match costs thousands of
    // allocations (a label whose text changes each frame matched every frame).
    const FontFile* resolved(const std::string& fontName) const {
        // The pointer handed out stays valid while entries are added, because an unordered_map
        // does not move its elements when it grows.
        auto it = _resolved.find(fontName);
        return it != _resolved.end() ? &it->second : nullptr;
    }
    void remember(const std::string& fontName, const FontFile& file) { _resolved[fontName] = file; }

private:
    FontLibrary() {
        if (FT_Init_FreeType(&_library) != 0) {
            log("ge: FreeType cannot start; system-font text is unavailable");
            _library = nullptr;
        }
        _fontconfigReady = FcInit() == FcTrue;
        if (!_fontconfigReady) log("ge: fontconfig cannot start; system-font text is unavailable");
        // quick_exit destroys no statics, so the cleanup is registered separately. The lambda
        // captures nothing because at_quick_exit takes a plain function pointer; it reaches the
        // object through instance().
        std::at_quick_exit([] { instance().closeLibraries(); });
    }

    static bool fileOf(FcPattern* pattern, FontFile* file) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
        // A pattern without an index leaves this at 0, the first face of the file.
        int index = 0;
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        file->path = reinterpret_cast<const char*>(path);
        file->index = index;
        return true;
    }

    FT_Library _library = nullptr;
    bool _fontconfigReady = false;
    // Holds null for files that failed to open. Several font names may lead to one entry, since
    // the key is the file and not the name.
    std::map<FontFile, FT_Face> _faces;
    // Borrows its faces from _faces and adds no ownership of its own.
    std::unordered_map<char32_t, FT_Face> _fallbacks;
    std::unordered_map<std::string, FontFile> _resolved;
};

// "fonts/Marker Felt.ttf" -> "Marker Felt".
std::string familyOf(const std::string& fontName) {
    std::string name = fontName;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    // A dot in first place is kept, so a name such as ".ttf" does not turn into an empty one.
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

bool resolve(const std::string& fontName, FontFile* file) {
    FontLibrary& library = FontLibrary::instance();
    // The key is the name exactly as given, with folder and extension, so a hit also skips the
    // trimming by familyOf.
    if (const FontFile* known = library.resolved(fontName)) {
        *file = *known;
        return true;
    }
    // The order is the rule: the named font, then the system family, then any sans-serif. The
    // first success fills `file` and stops the chain.
    const bool found = library.findByName(familyOf(fontName), file) || library.findByName(kSystemFontFamily, file) ||
                       library.findAnySans(file);
    // Only successes are remembered; a name that found nothing goes through all three lookups
    // again next time. A substitute is remembered under the name that was asked for.
    if (found) library.remember(fontName, *file);
    return found;
}

// Characters between which lines may break without a space.
bool isIdeographic(char32_t c) {
    // Besides ideographs the ranges take in kana, Hangul syllables and full-width forms, so Korean
    // text may break inside a word as well.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// The index means something only in the face next to it, which may be a fallback and not the
// primary one. A null face marks a control character: no advance, nothing drawn.
struct PlacedGlyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    char32_t character = 0;
    float advance = 0;
};

// The glyphs keep trailing spaces, but the width leaves them out when the line was wrapped. The
// last line of a paragraph counts them.
struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;
};

// Lines of glyphs with the primary face's metrics, at one pixel size.
class Layout {
public:
    // Has to run before advanceOf, which relies on the face and size stored here. Lines are
    // appended and glyph measures cached for one size, so each object serves a single build.
    bool build(const std::u32string& text, FT_Face primary, int pixelSize, float maxWidth) {
        _primary = primary;
        _pixelSize = pixelSize;
        if (FT_Set_Pixel_Sizes(primary, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
        const FT_Size_Metrics& metrics = primary->size->metrics;
        // FreeType gives these in 1/64 pixel: 1216 means 19 pixels.
        ascender = static_cast<float>(metrics.ascender) / 64.0f;
        lineHeight = static_cast<float>(metrics.height) / 64.0f;

        // A line break ends a paragraph; a final one adds no empty line.
        std::vector<std::u32string> paragraphs(1);
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            // The '\r' of a "\r\n" pair is skipped so that the pair makes one break, not two.
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
            if (c == U'\n' || c == U'\r') {
                paragraphs.emplace_back();
                continue;
            }
            paragraphs.back().push_back(c);
        }
        // "a\n" gives "a" and an empty paragraph, and the empty one goes; "a\n\n" keeps one blank
        // line after "a".
        if (paragraphs.size() > 1 && paragraphs.back().empty()) paragraphs.pop_back();
        // Empty text has no lines at all, hence a height of 0, whereas a lone "\n" still gives one
        // blank line.
        if (text.empty()) paragraphs.clear();
        for (const std::u32string& paragraph : paragraphs) layoutParagraph(paragraph, maxWidth);
        return true;
    }

    // The advance a line gives the character (the face's metrics set by build).
    float advanceOf(char32_t c) { return glyphFor(c).advance; }

    float widest() const {
        float width = 0;
        for (const Line& line : lines) width = std::max(width, line.width);
        return width;
    }

    std::vector<Line> lines;
    float ascender = 0;
    float lineHeight = 0;

private:
    // Each character is looked up and measured once per layout.
    PlacedGlyph glyphFor(char32_t c) {
        // try_emplace does one lookup for both cases: a new entry starts out empty and is filled
        // right away.
        auto [it, added] = _glyphs.try_emplace(c);
        if (added) it->second = measureGlyph(c);
        return it->second;
    }

    PlacedGlyph measureGlyph(char32_t c) {
        PlacedGlyph glyph;
        glyph.character = c;
        FT_Face face = _primary;
        FT_UInt index = FT_Get_Char_Index(face, c);
        // Index 0 is the font's missing glyph. If no other font has the character either, the
        // primary face and index 0 stay, so that glyph is what gets measured and drawn.
        if (index == 0 && c >= 0x20) {
            if (FT_Face fallback = FontLibrary::instance().fallbackFor(c)) {
                face = fallback;
                index = FT_Get_Char_Index(face, c);
            }
        }
        if (c < 0x20) return glyph;  // control characters take no room
        glyph.face = face;
        glyph.index = index;
        // The primary face got its size in build; a fallback may still carry the size of an
        // earlier text.
        if (face != _primary) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize));
        // A glyph that does not load keeps an advance of 0 and the text goes on without it.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            glyph.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        }
        return glyph;
    }

    static float widthOf(const std::vector<PlacedGlyph>& glyphs, size_t count) {
        float width = 0;
        for (size_t i = 0; i < count; ++i) width += glyphs[i].advance;
        return width;
    }

    // Wrapped lines drop the spaces at the break from their width.
    void finishWrappedLine(std::vector<PlacedGlyph> glyphs) {
        // Only the width is shortened; the spaces stay in the line, where drawing passes over
        // them. A line of nothing but spaces gets width 0.
        size_t visible = glyphs.size();
        while (visible > 0 && glyphs[visible - 1].character == U' ') --visible;
        Line line;
        line.width = widthOf(glyphs, visible);
        line.glyphs = std::move(glyphs);
        lines.push_back(std::move(line));
    }

    // Linear in the paragraph: the width of the line so far without its
    // trailing spaces is kept as glyphs are added, summed in the same order
    // as widthOf would, and summed again only for what moves to a new line.
    void layoutParagraph(const std::u32string& paragraph, float maxWidth) {
        // With glyphs 10 wide and maxWidth 50, "ab cdef" fills up to "ab cd"; the e would reach
        // 60, so the line is cut at the break after the space. "ab " is stored with width 20, "cd"
        // moves on, and the paragraph ends with "cdef" at 40.
        std::vector<PlacedGlyph> current;
        float width = 0;         // every glyph of `current`
        float visibleWidth = 0;  // up to its last glyph that is not a space
        size_t lastBreak = 0;    // where the next line may start; 0: nowhere yet
        for (char32_t c : paragraph) {
            PlacedGlyph glyph = glyphFor(c);
            // A space never starts a new line; it hangs past the edge, however many follow one
            // another.
            if (c != U' ') {
                // A line may also break in front of an ideograph, even right after a Latin letter.
                if (isIdeographic(c) && !current.empty()) lastBreak = current.size();
                // The check for an empty line puts at least one glyph on every line, so a box
                // narrower than a glyph still makes progress.
                if (!current.empty() && visibleWidth + glyph.advance > maxWidth) {
                    std::vector<PlacedGlyph> rest;
                    // With no break yet, a word too long for the line is cut right before this
                    // glyph. A break at the very end leaves nothing to move, so both cases end the
                    // line whole.
                    if (lastBreak > 0 && lastBreak < current.size()) {
                        rest.assign(current.begin() + static_cast<ssize_t>(lastBreak), current.end());
                        current.resize(lastBreak);
                    }
                    finishWrappedLine(std::move(current));
                    current = std::move(rest);
                    lastBreak = 0;
                    // What moved on holds no space (a space moves the break).
                    width = widthOf(current, current.size());
                    visibleWidth = width;
                }
            }
            current.push_back(glyph);
            width += glyph.advance;
            if (c != U' ') visibleWidth = width;
            // Set after the glyph is added, so the break lies behind it and a run of spaces stays
            // on the upper line.
            if (c == U' ' || isIdeographic(c)) lastBreak = current.size();
        }
        // Runs for an empty paragraph too, which is how a blank line gets its height.
        Line line;
        line.width = widthOf(current, current.size());
        line.glyphs = std::move(current);
        lines.push_back(std::move(line));
    }

    FT_Face _primary = nullptr;
    int _pixelSize = 0;
    std::unordered_map<char32_t, PlacedGlyph> _glyphs;
};

// Premultiplied "over" of one colour with coverage onto RGBA pixels.
void blendBitmap(const FT_Bitmap& bitmap, int left, int top, const Color3B& color, unsigned char* pixels, int width,
                 int height) {
    // The blend reads one coverage byte per pixel, which only this mode provides.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        int y = top + static_cast<int>(row);
        // Glyph parts outside the canvas are clipped pixel by pixel, so callers may place glyphs
        // across an edge.
        if (y < 0 || y >= height) continue;
        // The pitch is signed and may exceed the visible width, so the row start is computed in
        // signed arithmetic and not from the width.
        const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned int column = 0; column < bitmap.width; ++column) {
            int x = left + static_cast<int>(column);
            if (x < 0 || x >= width) continue;
            unsigned int coverage = source[column];
            if (coverage == 0) continue;
            unsigned char* pixel = pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
            const unsigned int keep = 255 - coverage;
            // Adding 127 rounds to the nearest value. On a clear pixel, a colour value of 200 at
            // coverage 128 gives 100 and the alpha gives 128, so the colour is stored already
            // multiplied by alpha.
            pixel[0] = static_cast<unsigned char>((color.r * coverage + pixel[0] * keep + 127) / 255);
            pixel[1] = static_cast<unsigned char>((color.g * coverage + pixel[1] * keep + 127) / 255);
            pixel[2] = static_cast<unsigned char>((color.b * coverage + pixel[2] * keep + 127) / 255);
            pixel[3] = static_cast<unsigned char>((255 * coverage + pixel[3] * keep + 127) / 255);
        }
    }
}

// A borrowed view of the bitmap: rows top first, four bytes per pixel, no padding between rows.
struct Canvas {
    unsigned char* pixels;
    int width;
    int height;
};

// Draws every line once, either the stroke (stroker set) or the fill.
void drawLines(const Layout& layout, const Canvas& canvas, float top, int pixelSize, int horizontal,
               FT_Stroker stroker, const Color3B& color) {
    for (size_t k = 0; k < layout.lines.size(); ++k) {
        const Line& line = layout.lines[k];
        float x = 0;
        // 2 sets each line against the right edge and 3 centres it by its own width; other values
        // start at the left.
        if (horizontal == 2) {
            x = static_cast<float>(canvas.width) - line.width;
        } else if (horizontal == 3) {
            x = (static_cast<float>(canvas.width) - line.width) / 2.0f;
        }
        // Each baseline is computed from the top and rounded once, so rounding errors do not add
        // up: with ascender 15 and line height 18.5 the lines sit at 15, 34 and 52.
        const int baseline =
            static_cast<int>(std::lround(top + static_cast<float>(k) * layout.lineHeight + layout.ascender));
        for (const PlacedGlyph& placed : line.glyphs) {
            float penX = x;
            // The pen moves on before the glyph can be skipped, so spaces and glyphs that fail to
            // load keep their room.
            x += placed.advance;
            if (!placed.face || placed.character == U' ') continue;
            FT_Set_Pixel_Sizes(placed.face, 0, static_cast<FT_UInt>(pixelSize));
            // Embedded bitmaps are ruled out because the stroker works on outlines only.
            if (FT_Load_Glyph(placed.face, placed.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) continue;
            FT_Glyph glyph = nullptr;
            // Takes a copy out of the face's slot, which the next load overwrites; the copy is
            // released at the end of the loop body.
            if (FT_Get_Glyph(placed.face->glyph, &glyph) != 0) continue;
            // The final 1 makes FreeType free the filled outline as it puts the stroked one in its
            // place.
            if (stroker && glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Glyph_Stroke(&glyph, stroker, 1);
            // The pen is split so that glyphs keep their subpixel position: at 12.25 the bitmap is
            // placed from pixel 12 and the outline is shifted by 16/64 before rendering.
            const float whole = std::floor(penX);
            FT_Vector origin{static_cast<FT_Pos>(std::lround((penX - whole) * 64.0f)), 0};
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
                // The cast holds only after a successful conversion. The bitmap's top counts
                // upwards from the baseline while canvas rows count downwards, hence the
                // subtraction below.
                auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                blendBitmap(bitmapGlyph->bitmap, static_cast<int>(whole) + bitmapGlyph->left,
                            baseline - bitmapGlyph->top, color, canvas.pixels, canvas.width, canvas.height);
            }
            FT_Done_Glyph(glyph);
        }
    }
}

// The box side as the text is measured in it.
float constraintOf(float side) {
    // The negation also catches NaN. A side of 0.9 means no limit, and 120.7 wraps at 120.
    if (!(side >= 1.0f)) return kUnconstrained;
    return std::min(std::floor(side), kUnconstrained);
}

// The box side as it sizes the bitmap: 0 when unconstrained.
int64_t boxOf(float side) {
    if (!(side >= 1.0f)) return 0;
    // As a float, kUnconstrained is really 2147483648, one more than a 32-bit int can hold, so the
    // result is 64-bit.
    return static_cast<int64_t>(std::min(std::floor(side), kUnconstrained));
}

bool prepareFace(const TextStyle& style, FT_Face* face) {
    if (style.fontSize <= 0) {
        log("ge: no system font of size %d", style.fontSize);
        return false;
    }
    FontLibrary& library = FontLibrary::instance();
    // Silent here because the library's constructor has already logged why it is unavailable.
    if (!library.ready()) return false;
    FontFile file;
    if (!resolve(style.fontName, &file) || !(*face = library.open(file))) {
        log("ge: no font for \"%s\"", style.fontName.c_str());
        return false;
    }
    return true;
}

// The steps shared by measuring and rendering: null text fails without a log, and the text is
// decoded before any font is looked up.
bool prepare(const char* text, const TextStyle& style, std::u32string* characters, FT_Face* face) {
    if (!text) return false;
    if (!StringUtils::UTF8ToUTF32(text, *characters)) {
        log("ge: system text is not valid UTF-8");
        return false;
    }
    return prepareFace(style, face);
}

}  // namespace

// Gives an empty string when no font is found. A substitute's path is returned like any other, so
// a result does not prove that the named font is installed.
std::string resolveFontFile(const std::string& fontName) {
    FontFile file;
    return resolve(fontName, &file) ? file.path : std::string();
}

bool measureText(const char* text, const TextStyle& style, int* width, int* height) {
    std::u32string characters;
    FT_Face face = nullptr;
    if (!prepare(text, style, &characters, &face)) return false;
    Layout layout;
    // Only the style's width shapes the measure, through wrapping; its height and stroke play no
    // part, so a rendered bitmap can be larger.
    if (!layout.build(characters, face, style.fontSize, constraintOf(style.width))) return false;
    *width = static_cast<int>(std::ceil(layout.widest()));
    *height = static_cast<int>(std::ceil(static_cast<float>(layout.lines.size()) * layout.lineHeight));
    return true;
}

bool measureAdvances(const std::u32string& text, const TextStyle& style, std::vector<float>* advances,
                     float* lineHeight) {
    FT_Face face = nullptr;
    if (!prepareFace(style, &face)) return false;
    Layout layout;
    // Built from empty text just to set the face, size and metrics; no lines are laid out. The
    // advances then follow one per character, with 0 for line breaks and other control characters.
    if (!layout.build(std::u32string(), face, style.fontSize, kUnconstrained)) return false;
    advances->resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) (*advances)[i] = layout.advanceOf(text[i]);
    *lineHeight = layout.lineHeight;
    return true;
}

bool renderText(const char* text, const TextStyle& style, int maxSize, TextBitmap* out) {
    *out = TextBitmap();
    std::u32string characters;
    FT_Face face = nullptr;
    if (!prepare(text, style, &characters, &face)) return false;
    Layout layout;
    if (!layout.build(characters, face, style.fontSize, constraintOf(style.width))) return false;

    // Sizes stay 64-bit until they have been checked against maxSize, so adding the margins cannot
    // overflow an int.
    const int64_t measuredWidth = static_cast<int64_t>(std::ceil(layout.widest()));
    const int64_t measuredHeight =
        static_cast<int64_t>(std::ceil(static_cast<float>(layout.lines.size()) * layout.lineHeight));
    const int64_t boxWidth = boxOf(style.width);
    const int64_t boxHeight = boxOf(style.height);

    int64_t verticalStart = 0;
    // The upper four bits of the alignment are vertical. With a box of 100 and text of 40, 3
    // starts at 30, 1 at 0, and other values at 60. Text taller than the box starts at 0.
    const int vertical = (style.alignment >> 4) & 0x0f;
    if (boxHeight > measuredHeight) {
        if (vertical == 3) {
            verticalStart = (boxHeight - measuredHeight) / 2;
        } else if (vertical != 1) {
            verticalStart = boxHeight - measuredHeight;
        }
    }

    const bool stroked = style.strokeEnabled && style.strokeSize > 0;
    // Checked before the stroke size is rounded and cast below, since an infinite or huge float
    // has no valid integer value.
    if (stroked && !(style.strokeSize <= static_cast<float>(maxSize))) {
        log("ge: text stroke %g exceeds the maximum texture size %d", style.strokeSize, maxSize);
        return false;
    }
    // Added on both sides of each dimension: a stroke of 2.5 gives a margin of 3 and a bitmap 6
    // pixels wider and higher.
    const int64_t margin = stroked ? static_cast<int64_t>(std::ceil(style.strokeSize)) : 0;
    const int64_t width = (boxWidth > measuredWidth ? boxWidth : measuredWidth) + 2 * margin;
    const int64_t height = (boxHeight > measuredHeight ? boxHeight : measuredHeight) + 2 * margin;
    // Reached by text that takes no room, such as an empty one, when no box side gives the bitmap
    // a size.
    if (width <= 0 || height <= 0) return false;
    // Text larger than its box enlarges the bitmap, so the limit is tested on the final sides.
    // Passing it also makes the casts to int for the canvas lossless.
    if (width > maxSize || height > maxSize) {
        log("ge: text bitmap of %lld x %lld exceeds the maximum texture size %d", static_cast<long long>(width),
            static_cast<long long>(height), maxSize);
        return false;
    }

    // A bitmap within the sides can still be far past what a texture may
    // upload: refused before anything is allocated or drawn.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (!uploadBytesFit(bytes, StringUtils::format("system text: a %lld x %lld text bitmap",
                                                   static_cast<long long>(width), static_cast<long long>(height)))) {
        return false;
    }
    // The zeroed memory is the transparent background that the blending starts from.
    auto* pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!pixels) {
        log("ge: no memory for a %lld x %lld text bitmap", static_cast<long long>(width),
            static_cast<long long>(height));
        return false;
    }
    const Canvas canvas{pixels, static_cast<int>(width), static_cast<int>(height)};
    const float top = static_cast<float>(margin + verticalStart);
    const int horizontal = style.alignment & 0x0f;

    if (stroked) {
        FT_Stroker stroker = nullptr;
        // The radius is half the stroke in 1/64 pixel: size 3 gives 96, or 1.5 pixels. If no
        // stroker can be made, the text is still drawn, with its fill alone.
        if (FT_Stroker_New(FontLibrary::instance().library(), &stroker) == 0) {
            // The stroke is centred on the outline, half of it outside.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(style.strokeSize * 32.0f)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            drawLines(layout, canvas, top, style.fontSize, horizontal, stroker, style.strokeColor);
            FT_Stroker_Done(stroker);
        }
    }
    // Drawn last so that the fill covers the inner half of the stroke.
    drawLines(layout, canvas, top, style.fontSize, horizontal, nullptr, style.fillColor);

    // The calloc'd buffer passes to `out`, and nothing here frees it. No step after the allocation
    // returns early, so it cannot be lost on the way.
    out->pixels = pixels;
    out->width = canvas.width;
    out->height = canvas.height;
    return true;
}

}  // namespace ge::systemtext
