#pragma once
// A picture as ImageMagick's `convert` decodes it: straight RGBA rows, top
// row first. The engine's decoders are compared with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    // One call: a PAM file, its header then its RGBA rows.
    const auto pam = output("convert " + quoted(file + frame) + " " + options +
                            " -colorspace sRGB -alpha set -depth 8 pam:-");
    if (!pam) return std::nullopt;
    const size_t end = pam->find("ENDHDR\n");
    if (end == std::string::npos) return std::nullopt;
    MagickPicture picture;
    int depth = 0;
    const std::string header = pam->substr(0, end);
    const auto field = [&header](const char* name) {
        const size_t at = header.find(std::string("\n") + name + " ");
        return at == std::string::npos ? 0 : std::atoi(header.c_str() + at + std::strlen(name) + 2);
    };
    picture.width = field("WIDTH");
    picture.height = field("HEIGHT");
    depth = field("DEPTH");
    const size_t start = end + 7;
    if (depth != 4 || pam->size() - start != static_cast<size_t>(picture.width) * picture.height * 4) {
        return std::nullopt;
    }
    picture.rgba.assign(pam->begin() + static_cast<std::ptrdiff_t>(start), pam->end());
    return picture;
}

// Runs `convert` with `arguments` (to make a fixture); whether it succeeded.
inline bool magickConvert(const std::string& arguments) {
    return magick_detail::output("convert " + arguments).has_value();
}

}  // namespace ge::test
