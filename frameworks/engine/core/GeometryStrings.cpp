#include "core/GeometryStrings.h"

#include "core/Utils.h"

namespace ge {

bool splitBracedPair(const std::string& text, std::vector<std::string>& pieces) {
    if (text.empty()) return false;
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find('{') != std::string::npos) return false;

    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(',', start);
        pieces.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        pieces.clear();
        return false;
    }
    return true;
}

namespace {

bool readPair(const std::string& text, float& first, float& second) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) return false;
    first = static_cast<float>(utils::atof(pieces[0].c_str()));
    second = static_cast<float>(utils::atof(pieces[1].c_str()));
    return true;
}

}  // namespace

Vec2 parsePoint(const std::string& text) {
    float x = 0, y = 0;
    if (!readPair(text, x, y)) return Vec2::ZERO;
    return Vec2(x, y);
}

Size parseSize(const std::string& text) {
    float w = 0, h = 0;
    if (!readPair(text, w, h)) return Size::ZERO;
    return Size(w, h);
}

Rect parseRect(const std::string& text) {
    if (text.empty()) return Rect::ZERO;
    const size_t open = text.find('{');
    size_t close = std::string::npos;
    for (int found = 0, pos = -1; found < 3; ++found) {
        const size_t next = text.find('}', static_cast<size_t>(pos + 1));
        if (next == std::string::npos) return Rect::ZERO;
        pos = static_cast<int>(next);
        close = next;
    }
    if (open == std::string::npos || close <= open) return Rect::ZERO;
    const std::string content = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return Rect::ZERO;
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return Rect::ZERO;

    float x = 0, y = 0, w = 0, h = 0;
    if (!readPair(content.substr(0, comma), x, y) || !readPair(content.substr(comma + 1), w, h)) return Rect::ZERO;
    return Rect(x, y, w, h);
}

}  // namespace ge
