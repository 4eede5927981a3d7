/*
 * Fills one set of fields from either form of description. read looks members up by key when a
 * JSON value is present, and otherwise takes the binary node's children by position. Both ways
 * require a class name and file data; the other fields are optional, and hasPath and hasPlist tell
 * an absent text from an empty one.
 */
#include "studio-scenes/ComponentFields.h"

#include <cstdlib>

#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"

namespace studio {

namespace {
// Gives null for a missing node or child, so read can treat an absent attribute as not given.
const char* valueAt(StudioLoader* loader, const stExpStudioNode* node, int index) {
    const stExpStudioNode* child = node ? node->GetChildAt(loader, index) : nullptr;
    return child ? child->GetValue(loader) : nullptr;
}
}  // namespace

// Absent texts leave their fields untouched, so read expects a fresh object. In the JSON branch
// the class name and name may already be filled when false is returned for missing file data.
bool ComponentFields::read(const ComponentDescription* description, int fileDataAt) {
    if (!description) return false;
    if (description->jsonValue) {
        const rapidjson::Value& json = *description->jsonValue;
        DictionaryHelper* dh = DictionaryHelper::getInstance();
        const char* classText = dh->getStringValue_json(json, "classname", nullptr);
        if (!classText) return false;
        className = classText;
        if (const char* nameText = dh->getStringValue_json(json, "name", nullptr)) name = nameText;
        const rapidjson::Value& fileData = dh->getSubDictionary_json(json, "fileData");
        if (!fileData.IsObject()) return false;
        if (const char* text = dh->getStringValue_json(fileData, "path", nullptr)) {
            hasPath = true;
            path = text;
        }
        if (const char* text = dh->getStringValue_json(fileData, "plistFile", nullptr)) {
            hasPlist = true;
            plist = text;
        }
        resourceType = dh->getIntValue_json(fileData, "resourceType", -1);
        if (const char* text = dh->getStringValue_json(json, "selectedactionname", nullptr)) movement = text;
        return true;
    }
    StudioLoader* loader = description->binaryLoader;
    const stExpStudioNode* node = description->binaryNode;
    if (!loader || !node) return false;
    const char* classText = valueAt(loader, node, 1);
    const stExpStudioNode* fileData = node->GetChildAt(loader, fileDataAt);
    if (!classText || !fileData) return false;
    className = classText;
    if (const char* nameText = valueAt(loader, node, 2)) name = nameText;
    if (const char* text = valueAt(loader, fileData, 0)) {
        hasPath = true;
        path = text;
    }
    // Only render descriptions have their binary plist read; with file data at 3, hasPlist stays
    // false.
    if (fileDataAt == 4) {
        if (const char* text = valueAt(loader, fileData, 1)) {
            hasPlist = true;
            plist = text;
        }
    }
    // An absent type keeps the default -1, while a text without a leading number becomes 0 through
    // atoi.
    if (const char* text = valueAt(loader, fileData, 2)) resourceType = std::atoi(text);
    if (const char* text = valueAt(loader, node, 6)) movement = text;
    return true;
}

}  // namespace studio
