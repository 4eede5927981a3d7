#include "operations/core/SPJson.h"

#include <cstdlib>

#include "foundation/SdkLog.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

void SPJson::endoreString(const std::string& text) {
    std::string flat;
    for (char c : text) {
        if (c != '{' && c != '}' && c != '\\' && c != '"') flat.push_back(c);
    }
    dataMap.clear();
    for (const std::string& piece : split(flat, ',')) {
        if (piece.empty()) continue;
        std::vector<std::string> parts = split(piece, ':');
        if (parts.size() >= 2) dataMap[parts[0]] = parts[1];
    }
    // The line's own "key =" is a secret key to the log's table, which then
    // hides everything up to the next ';' or '&': a value is judged by its
    // own key here, not by what the table makes of the line.
    for (const auto& [key, value] : dataMap) {
        sdk_log::debug("key =%s val = %s", key.c_str(), sdk_log::isSecretKey(key) ? sdk_log::kRedacted : value.c_str());
    }
}

int SPJson::getIntByKey(const std::string& key, int def) const {
    auto found = dataMap.find(key);
    return found == dataMap.end() ? def : std::atoi(found->second.c_str());
}

std::string SPJson::getStringByKey(const std::string& key, const char* def) const {
    auto found = dataMap.find(key);
    if (found != dataMap.end()) return found->second;
    return def ? def : "";
}

bool SPJson::getBooleanByKey(const std::string& key, bool def) const {
    auto found = dataMap.find(key);
    return found == dataMap.end() ? def : found->second == "true";
}
