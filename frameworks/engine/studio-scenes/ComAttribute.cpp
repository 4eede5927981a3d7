/*
 * Keeps an object's attributes in two layers: a map written by the setters and a JSON document
 * filled by parse. Each getter tries the map, then the document's members, and falls back to the
 * caller's default when neither has the key. serialize takes the component's name and file from a
 * description and passes the resolved path to parse.
 */
#include "studio-scenes/ComAttribute.h"

#include "core/LoadBudget.h"
#include "core/FileUtils.h"
#include "core/JsonReader.h"
#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-scenes/ComponentFields.h"

namespace studio {

ComAttribute::ComAttribute() { setName("GEComAttribute"); }

ComAttribute* ComAttribute::create() { return ge::createWith<ComAttribute>(&ComAttribute::init); }

ge::Ref* ComAttribute::createInstance() { return create(); }

// The 3 is where an attribute's binary description holds its file data. The name is set before the
// file is checked, so it stays set even when false is returned. A missing resource type reads as
// -1 and is refused like any other non-zero type.
bool ComAttribute::serialize(void* data) {
    ComponentFields fields;
    if (!fields.read(static_cast<const ComponentDescription*>(data), 3)) return false;
    setName(fields.name.empty() ? fields.className : fields.name);
    if (!fields.hasPath || fields.resourceType != 0) return false;
    return parse(ge::FileUtils::getInstance()->fullPathForFilename(fields.path));
}

void ComAttribute::setInt(const std::string& key, int value) { _dict[key] = ge::Value(value); }
void ComAttribute::setFloat(const std::string& key, float value) { _dict[key] = ge::Value(value); }
void ComAttribute::setBool(const std::string& key, bool value) { _dict[key] = ge::Value(value); }
void ComAttribute::setString(const std::string& key, const std::string& value) { _dict[key] = ge::Value(value); }

// The object test has to come first, because a document that was never parsed is null and
// rapidjson's FindMember requires an object. The pointer leads into _doc, so it must not be kept
// across a parse.
const rapidjson::Value* ComAttribute::documentMember(const std::string& key) const {
    if (!_doc.IsObject()) return nullptr;
    auto it = _doc.FindMember(key.c_str());
    return it == _doc.MemberEnd() ? nullptr : &it->value;
}

int ComAttribute::getInt(const std::string& key, int def) const {
    if (auto it = _dict.find(key); it != _dict.end()) return it->second.asInt();
    // Once the member exists, the helper decides the result and def no longer plays a part, even
    // if the member has another type.
    if (documentMember(key)) return DictionaryHelper::getInstance()->getIntValue_json(_doc, key.c_str());
    return def;
}

float ComAttribute::getFloat(const std::string& key, float def) const {
    if (auto it = _dict.find(key); it != _dict.end()) return it->second.asFloat();
    if (documentMember(key)) return DictionaryHelper::getInstance()->getFloatValue_json(_doc, key.c_str());
    return def;
}

bool ComAttribute::getBool(const std::string& key, bool def) const {
    if (auto it = _dict.find(key); it != _dict.end()) return it->second.asBool();
    if (documentMember(key)) return DictionaryHelper::getInstance()->getBooleanValue_json(_doc, key.c_str());
    return def;
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const {
    if (auto it = _dict.find(key); it != _dict.end()) return it->second.asString();
    if (documentMember(key)) {
        const char* text = DictionaryHelper::getInstance()->getStringValue_json(_doc, key.c_str());
        // A null text becomes "", since a std::string must not be built from a null pointer.
        return text ? text : "";
    }
    return def;
}

bool ComAttribute::parse(const std::string& jsonFile) {
    ge::LoadBudget::Scope budget(jsonFile);
    const std::string text = ge::FileUtils::getInstance()->getStringFromFile(jsonFile);
    std::string error;
    if (ge::json::parseDocument(text, &_doc, &error)) return true;
    ge::log("ComAttribute: %s is not JSON: %s", jsonFile.c_str(), error.c_str());
    return false;
}

}  // namespace studio
