#pragma once
// The settings store's text as a test compares it: every entry carries the
// time of the flush that wrote it (at="<20 digits>"), which differs from run
// to run, so it is left out.
#include <fstream>
#include <iterator>
#include <string>

namespace ge::test {

inline std::string withoutFlushTimes(std::string text) {
    static const std::string kStamp = " at=\"";
    for (size_t at = text.find(kStamp); at != std::string::npos; at = text.find(kStamp, at)) {
        const size_t digits = at + kStamp.size();
        if (text.size() > digits + 20 && text[digits + 20] == '"' &&
            text.find_first_not_of("0123456789", digits) == digits + 20) {
            text.erase(at, kStamp.size() + 21);
        } else {
            at = digits;
        }
    }
    return text;
}

// The store file's text without its flush times ("" when there is none).
inline std::string readStoreText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return withoutFlushTimes(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace ge::test
