#pragma once
// A picture as ImageMagick's `convert` decodes it: straight RGBA rows, top
// row first. The engine's decoders are compared with it.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ge::test {

struct MagickPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, 4 bytes a pixel
};

namespace magick_detail {

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::optional<std::string> output(const std::string& command) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

}  // namespace magick_detail

inline bool magickAvailable() { return magick_detail::output("convert -version").has_value(); }

// `file` (with `frame` for a file of several, "[0]" for the first) decoded
// by ImageMagick, `options` applied first (e.g. "-auto-orient"); nothing
// when it cannot.
inline std::optional<MagickPicture> magickDecode(const std::string& file, const std::string& options = "",
                                                 const std::string& frame = "") {
    using magick_detail::output;
    using magick_detail::quoted;
    const std::string input = quoted(file + frame);
    const auto size = output("convert " + input + " " + options + " -format '%w %h' info:");
    if (!size) return std::nullopt;
    MagickPicture picture;
    if (std::sscanf(size->c_str(), "%d %d", &picture.width, &picture.height) != 2) return std::nullopt;
    const auto pixels = output("convert " + input + " " + options + " -colorspace sRGB -depth 8 rgba:-");
    if (!pixels || pixels->size() != static_cast<size_t>(picture.width) * picture.height * 4) return std::nullopt;
    picture.rgba.assign(pixels->begin(), pixels->end());
    return picture;
}

// Runs `convert` with `arguments` (to make a fixture); whether it succeeded.
inline bool magickConvert(const std::string& arguments) {
    return magick_detail::output("convert " + arguments).has_value();
}

}  // namespace ge::test
