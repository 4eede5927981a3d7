/*
 * Builds a tinyxml2 document from a ValueMap and prints it to text, which writeValueMapToPlist
 * passes on to be written to disk. dictElement and valueElement call each other, so the elements
 * nest as the maps and vectors do. The document owns each node it creates: nothing here frees an
 * element, and printing must happen while the document is alive.
 */
#include "core/PlistWriter.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/ExactXmlPrinter.h"
#include "core/Log.h"

namespace ge {

namespace {

// Declared ahead because of the mutual recursion. Null means the value has no property list form,
// so callers test the result before inserting it.
tinyxml2::XMLElement* valueElement(tinyxml2::XMLDocument& doc, const Value& value);

tinyxml2::XMLElement* dictElement(tinyxml2::XMLDocument& doc, const ValueMap& dict) {
    tinyxml2::XMLElement* element = doc.NewElement("dict");
    for (const auto& [key, value] : dict) {
        tinyxml2::XMLElement* keyElement = doc.NewElement("key");
        keyElement->SetText(key.c_str());
        // Keys and values are siblings, paired by order alone: DictMaker files a value under the
        // last key it read, so a key must come directly before its value.
        element->InsertEndChild(keyElement);
        if (tinyxml2::XMLElement* child = valueElement(doc, value)) element->InsertEndChild(child);
    }
    return element;
}

tinyxml2::XMLElement* textElement(tinyxml2::XMLDocument& doc, const char* name, const std::string& text) {
    tinyxml2::XMLElement* element = doc.NewElement(name);
    element->SetText(text.c_str());
    return element;
}

tinyxml2::XMLElement* valueElement(tinyxml2::XMLDocument& doc, const Value& value) {
    switch (value.getType()) {
        case Value::Type::INTEGER: return textElement(doc, "integer", value.asString());
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: return textElement(doc, "real", value.asString());
        // The element's name is the value, with no text inside.
        case Value::Type::BOOLEAN: return doc.NewElement(value.asBool() ? "true" : "false");
        case Value::Type::STRING: return textElement(doc, "string", value.asString());
        case Value::Type::VECTOR: {
            tinyxml2::XMLElement* element = doc.NewElement("array");
            for (const Value& item : value.asValueVector()) {
                // A skipped item leaves no gap: a vector of 1, an empty Value and 2 is written as
                // two items, 1 and 2.
                if (tinyxml2::XMLElement* child = valueElement(doc, item)) element->InsertEndChild(child);
            }
            return element;
        }
        case Value::Type::MAP: return dictElement(doc, value.asValueMap());
        default:
            log("This type cannot appear in property list");
            return nullptr;
    }
}

void buildDocument(tinyxml2::XMLDocument& doc, const ValueMap& dict) {
    doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
    // tinyxml2 prints an unknown node between "<!" and ">", so the text starts at DOCTYPE.
    doc.InsertEndChild(doc.NewUnknown(
        "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\""));
    tinyxml2::XMLElement* root = doc.NewElement("plist");
    root->SetAttribute("version", "1.0");
    doc.InsertEndChild(root);
    root->InsertEndChild(dictElement(doc, dict));
}

}  // namespace

bool writeValueMapToPlist(const ValueMap& dict, const std::string& fullPath) {
    // Whole or not at all: a kill or a full disk leaves the old file.
    if (writeFileAtomically(fullPath, valueMapToPlistText(dict), 0666)) return true;  // as any file the game writes
    log("ge: cannot write the property list %s: %s", fullPath.c_str(), std::strerror(errno));
    return false;
}

std::string valueMapToPlistText(const ValueMap& dict) {
    tinyxml2::XMLDocument doc;
    buildDocument(doc, dict);
    // Strings of blanks only and carriage returns read back as written.
    return printXmlExactly(doc);
}

}  // namespace ge
