/*
 * Loads the game's start-up settings from a JSON file once and keeps them for the process.
 * getInstance builds the object with the header's defaults and passes the file's text to parse,
 * which overwrites one field at a time through readExtent and readText. A field that cannot be
 * read is left as it was, so one bad key does not affect the others.
 */
#include "runtime/RuntimeConfig.h"

#include <rapidjson/document.h>

#include <cfloat>

#include "core/FileUtils.h"
#include "core/JsonReader.h"
#include "core/Log.h"

namespace {

RuntimeConfig* g_instance = nullptr;

void logUnusable(const char* key, const char* expected) {
    ge::log("RuntimeConfig: %s: \"%s\" is not %s; the default stays", RuntimeConfig::kFileName, key, expected);
}

// Writes to out only on success. An absent key is silent, as leaving one out is normal; a wrong
// kind or an empty string is logged.
bool readText(const rapidjson::Value& section, const char* key, std::string* out) {
    auto member = section.FindMember(key);
    if (member == section.MemberEnd()) return false;
    if (!member->value.IsString() || member->value.GetStringLength() == 0) {
        logUnusable(key, "a non-empty string");
        return false;
    }
    out->assign(member->value.GetString(), member->value.GetStringLength());
    return true;
}

bool readExtent(const rapidjson::Value& section, const char* key, float* out) {
    auto member = section.FindMember(key);
    if (member == section.MemberEnd()) return false;
    // Anything but a number becomes 0, so the range check below rejects it too.
    double value = member->value.IsNumber() ? member->value.GetDouble() : 0;
    // The upper bound keeps the cast to float defined: 1e39 is a valid double but is refused here.
    if (!(value > 0 && value <= FLT_MAX)) {
        logUnusable(key, "a positive number");
        return false;
    }
    *out = static_cast<float>(value);
    return true;
}

}  // namespace

RuntimeConfig* RuntimeConfig::getInstance() {
    if (!g_instance) {
        g_instance = new RuntimeConfig();
        ge::FileUtils* files = ge::FileUtils::getInstance();
        if (files && files->isFileExist(kFileName)) g_instance->parse(files->getStringFromFile(kFileName));
    }
    return g_instance;
}

void RuntimeConfig::destroyInstance() {
    // References taken from the getters die with the object; the next getInstance reads the file
    // again.
    delete g_instance;
    g_instance = nullptr;
}

void RuntimeConfig::parse(const std::string& text) {
    rapidjson::Document document;
    std::string error;
    if (!ge::json::parseDocument(text.data(), text.size(), &document, &error)) {
        ge::log("RuntimeConfig: %s is not valid JSON (%s); using the defaults", kFileName, error.c_str());
        return;
    }
    // FindMember needs an object, so an array or a bare number has to stop here.
    if (!document.IsObject()) {
        ge::log("RuntimeConfig: %s is not a JSON object; using the defaults", kFileName);
        return;
    }
    auto section = document.FindMember(kSection);
    if (section == document.MemberEnd()) return;
    if (!section->value.IsObject()) {
        ge::log("RuntimeConfig: %s: \"%s\" is not an object; using the defaults", kFileName, kSection);
        return;
    }
    const rapidjson::Value& config = section->value;
    // The two sides are independent: a width of 960 with a height of "x" gives 960 by 640 on the
    // first parse.
    readExtent(config, "width", &_initViewSize.width);
    readExtent(config, "height", &_initViewSize.height);
    readText(config, "name", &_viewName);
    readText(config, "entry", &_entryFile);
    auto landscape = config.FindMember("isLandscape");
    if (landscape != config.MemberEnd()) {
        // No conversion is made: 1 or "true" is logged and ignored.
        if (landscape->value.IsBool()) {
            _landscape = landscape->value.GetBool();
        } else {
            logUnusable("isLandscape", "true or false");
        }
    }
}
