#include "app/InfoDictionary.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "platform-linux/FileUtilsLinux.h"

namespace platform {

namespace {

constexpr const char* kInfoFileName = "Info.plist";
// Property lists nest a few levels; deeper input is refused, not recursed.
constexpr int kMaxDepth = 64;

bool readValue(const tinyxml2::XMLElement* element, int depth, ge::Value* out);

bool readDict(const tinyxml2::XMLElement* element, int depth, ge::ValueMap* out) {
    for (const tinyxml2::XMLElement* key = element->FirstChildElement(); key; key = key->NextSiblingElement()) {
        if (std::strcmp(key->Name(), "key") != 0) return false;
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (!value) return false;
        ge::Value parsed;
        if (!readValue(value, depth + 1, &parsed)) return false;
        (*out)[key->GetText() ? key->GetText() : ""] = std::move(parsed);
        key = value;
    }
    return true;
}

bool readValue(const tinyxml2::XMLElement* element, int depth, ge::Value* out) {
    if (depth > kMaxDepth) return false;
    const char* name = element->Name();
    const char* text = element->GetText() ? element->GetText() : "";
    if (std::strcmp(name, "dict") == 0) {
        ge::ValueMap map;
        if (!readDict(element, depth, &map)) return false;
        *out = ge::Value(std::move(map));
    } else if (std::strcmp(name, "array") == 0) {
        ge::ValueVector vector;
        for (const tinyxml2::XMLElement* item = element->FirstChildElement(); item; item = item->NextSiblingElement()) {
            ge::Value parsed;
            if (!readValue(item, depth + 1, &parsed)) return false;
            vector.push_back(std::move(parsed));
        }
        *out = ge::Value(std::move(vector));
    } else if (std::strcmp(name, "integer") == 0) {
        errno = 0;
        long long number = std::strtoll(text, nullptr, 10);
        if (errno == 0 && number >= INT_MIN && number <= INT_MAX) {
            *out = ge::Value(static_cast<int>(number));
        } else {
            *out = ge::Value(std::strtod(text, nullptr));
        }
    } else if (std::strcmp(name, "real") == 0) {
        *out = ge::Value(std::strtod(text, nullptr));
    } else if (std::strcmp(name, "true") == 0) {
        *out = ge::Value(true);
    } else if (std::strcmp(name, "false") == 0) {
        *out = ge::Value(false);
    } else {
        // string, date and data: kept as their text
        *out = ge::Value(text);
    }
    return true;
}

}  // namespace

ge::ValueMap infoDictionaryFromXml(const std::string& xml) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return {};
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root && std::strcmp(root->Name(), "plist") == 0) root = root->FirstChildElement();
    ge::ValueMap map;
    if (!root || std::strcmp(root->Name(), "dict") != 0 || !readDict(root, 0, &map)) return {};
    return map;
}

ge::ValueMap mainBundleInfoDictionary() {
    ge::FileUtils* files = ge::FileUtils::getInstance();
    auto* linuxFiles = dynamic_cast<ge::FileUtilsLinux*>(files);
    const std::string path = (linuxFiles ? linuxFiles->getResourceRoot() : std::string()) + kInfoFileName;
    if (!files->isFileExist(path)) {
        ge::log("ge: the app has no %s", kInfoFileName);
        return {};
    }
    ge::ValueMap map = infoDictionaryFromXml(files->getStringFromFile(path));
    if (map.empty()) ge::log("ge: %s holds no dictionary", kInfoFileName);
    return map;
}

}  // namespace platform
