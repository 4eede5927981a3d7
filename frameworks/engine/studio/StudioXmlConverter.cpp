/*
 * Turns an editor XML document into one finished FlatBuffers document. convertXmlFile parses the
 * text, finds the Content element and hands its Animation child to convertAction and its
 * ObjectData child to convertNode, which recurses through the Children lists and asks reader
 * classes for option tables. convertAction passes its children to convertTimeline, which adds
 * sheet names to _spriteSheets as it meets texture frames, so the sheet vector is written after
 * both passes. Everything goes into one builder from the bottom up: strings, child tables and
 * vectors are complete before the table that refers to them.
 */
#include "studio/StudioXmlConverter.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/LoadBudget.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "studio/NodeReader.h"
#include "studio/ReaderProtocols.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/EditorClassNames.h"

namespace studio {

StudioXmlConverter* StudioXmlConverter::_instance = nullptr;

// The converter is made on first use and shared until destroyInstance deletes it; pointers handed
// out earlier then dangle, and the next call makes a new one. The allocation does not throw, so
// the result can be null.
StudioXmlConverter* StudioXmlConverter::getInstance() {
    if (!_instance) _instance = new (std::nothrow) StudioXmlConverter();
    return _instance;
}

void StudioXmlConverter::destroyInstance() {
    delete _instance;
    _instance = nullptr;
}

// Gives 0 or 1, and convertTimeline lists a plist among the sprite sheets when the result is 1.
// "MarkedSubImage" gives 0 with _simulatorMode set and 1 without it. Unknown or empty text gives
// 1.
int StudioXmlConverter::resourceTypeOf(const std::string& typeText) const {
    if (typeText == "Normal" || typeText == "Default") return 0;
    if (typeText == "MarkedSubImage" && _simulatorMode) return 0;
    return 1;
}

std::string StudioXmlConverter::toWidgetClassName(const std::string& name) { return widgetClassOfEditorClass(name); }

namespace {

// Node elements nest at most this deep.
constexpr int kMaxDepth = 200;

// An absent attribute reads as empty text, so atoi and atof turn it into 0 and CreateString gets a
// valid pointer. Code that must tell absent from empty asks the element directly, as tweenOf does.
const char* attribute(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

bool isTrue(const char* text) { return std::strcmp(text, "True") == 0; }

// "Tween": "True" or absent tweens.
bool tweenOf(const tinyxml2::XMLElement* frame) {
    // Absent and empty differ here: no Tween attribute gives true, while an empty one gives false,
    // like other text that is not exactly "True".
    const char* text = frame->Attribute("Tween");
    return !text || isTrue(text);
}

// The first element named "Content" without attributes: from the document
// element's first child, each element's first child or else its next
// sibling.
const tinyxml2::XMLElement* findContent(const tinyxml2::XMLElement* root) {
    const tinyxml2::XMLElement* element = root ? root->FirstChildElement() : nullptr;
    while (element) {
        // A Content that carries attributes does not match, so the walk steps into it and can find
        // a plain Content inside.
        if (std::strcmp(element->Name(), "Content") == 0 && !element->FirstAttribute()) return element;
        const tinyxml2::XMLElement* child = element->FirstChildElement();
        element = child ? child : element->NextSiblingElement();
    }
    return nullptr;
}

// Retypes an offset without looking at the table behind it, so the caller has to know which type
// was written. A null offset stays null.
template <class T>
flatbuffers::Offset<T> as(flatbuffers::Offset<flatbuffers::Table> table) {
    return flatbuffers::Offset<T>(table.o);
}

}  // namespace

// Returns a builder the caller owns, holding the finished buffer, or null when the text is empty
// or does not parse, no Content is found or no node tree results. The animation is optional:
// without one the action offset stays null and that field is left out.
std::unique_ptr<flatbuffers::FlatBufferBuilder> StudioXmlConverter::convertXmlFile(const std::string& xmlFileName) {
    ge::LoadBudget::Scope budget(xmlFileName);
    ge::FileUtils* files = ge::FileUtils::getInstance();
    const std::string text = files->getStringFromFile(files->fullPathForFilename(xmlFileName));
    tinyxml2::XMLDocument document;
    if (text.empty() || document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        ge::log("studio: %s is not an editor document", xmlFileName.c_str());
        return nullptr;
    }
    const tinyxml2::XMLElement* content = findContent(document.FirstChildElement());
    if (!content) {
        ge::log("studio: %s has no Content", xmlFileName.c_str());
        return nullptr;
    }
    // A nested conversion keeps the sheet lists and failure of the one around it.
    std::vector<flatbuffers::Offset<flatbuffers::String>> outerSheets;
    std::vector<flatbuffers::Offset<flatbuffers::String>> outerImages;
    // An offset has meaning only in the builder that made it, so names from an outer conversion
    // must not end up in this one's vectors. The swap back stands before the failure return, so
    // that both outcomes restore the outer state.
    outerSheets.swap(_spriteSheets);
    outerImages.swap(_sheetImages);
    const bool outerFailed = _failed;
    _failed = false;

    auto builder = std::make_unique<flatbuffers::FlatBufferBuilder>(1024);
    flatbuffers::Offset<csb::ActionData> action;
    flatbuffers::Offset<csb::NodeTree> tree;
    // The two elements may come in either order and others are ignored. If a name repeats, the
    // last one counts.
    for (const tinyxml2::XMLElement* child = content->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "Animation") == 0) {
            action = as<csb::ActionData>(convertAction(child, builder.get()));
        } else if (std::strcmp(child->Name(), "ObjectData") == 0) {
            // The root is converted as class "Node" at depth 0, whatever ctype it carries.
            tree = as<csb::NodeTree>(convertNode(child, "NodeObjectData", builder.get(), 0));
        }
    }
    // Losing the root fails the document, whereas a null offset further down merely drops that
    // branch.
    const bool failed = _failed || tree.IsNull();
    if (!failed) {
        const auto sheets = builder->CreateVector(_spriteSheets);
        const auto images = builder->CreateVector(_sheetImages);
        builder->Finish(csb::CreateCsbDocument(*builder, sheets, images, tree, action));
    }
    _spriteSheets.swap(outerSheets);
    _sheetImages.swap(outerImages);
    _failed = outerFailed;
    if (failed) {
        ge::log("studio: %s has no ObjectData a reader converts; no document", xmlFileName.c_str());
        return nullptr;
    }
    return builder;
}

// Writes an element's options, then its children by recursion, and last the NodeTree table that
// refers to both. A null result tells the parent to leave the element out of its child vector.
flatbuffers::Offset<flatbuffers::Table> StudioXmlConverter::convertNode(const tinyxml2::XMLElement* element,
                                                                        const std::string& classText,
                                                                        flatbuffers::FlatBufferBuilder* builder,
                                                                        int depth) {
    // Deeper elements, and those no reader converts, are left out with their
    // children, as the binary form's loader leaves out such entries.
    if (depth >= kMaxDepth) {
        ge::log("studio: editor document deeper than %d levels; the elements below that level are left out",
                kMaxDepth);
        return 0;
    }
    const size_t end = classText.find("ObjectData");
    // The text is cut at the first "ObjectData", so "ButtonObjectData" becomes "Button"; text
    // without it is used whole.
    const std::string className = end == std::string::npos ? classText : classText.substr(0, end);
    flatbuffers::Offset<flatbuffers::Table> options;
    // A project node is written without a reader: common options without the callback fields, plus
    // the Path of its FileData. The named file is recorded, not opened, at this point. A missing
    // FileData gives an empty path.
    if (className == "ProjectNode") {
        const auto nodeOptions = NodeReader::writeCommonOptions(element, builder, false);
        const tinyxml2::XMLElement* fileData = element->FirstChildElement("FileData");
        const auto fileName = builder->CreateString(fileData ? attribute(fileData, "Path") : "");
        options = flatbuffers::Offset<flatbuffers::Table>(
            csb::CreateProjectNodeOptions(*builder, nodeOptions, fileName).o);
    } else {
        const std::string readerName =
            className == "SimpleAudio" ? "ComAudioReader" : toWidgetClassName(className) + "Reader";
        ge::ObjectFactory* factory = ge::ObjectFactory::getInstance();
        // A null factory, a null object and an object that does not implement NodeReaderProtocol
        // all end in the branch below.
        auto* reader = dynamic_cast<NodeReaderProtocol*>(factory ? factory->createObject(readerName) : nullptr);
        if (!reader) {
            ge::log("studio: no reader %s for the editor class %s; the element and its children are left out",
                    readerName.c_str(), className.c_str());
            return 0;
        }
        options = reader->createOptionsFromXml(element, builder);
    }
    // Options has one field for the tables of different readers, so the offset is retyped as
    // AnyOptions. The class name stored with the node is what leads back to the table's real type.
    const auto optionsTable = csb::CreateOptions(*builder, as<csb::AnyOptions>(options));
    std::vector<flatbuffers::Offset<csb::NodeTree>> children;
    if (const tinyxml2::XMLElement* list = element->FirstChildElement("Children")) {
        for (const tinyxml2::XMLElement* child = list->FirstChildElement(); child && !_failed;
             child = child->NextSiblingElement()) {
            const char* ctype = child->Attribute("ctype");
            // A child without a ctype is taken as a plain node. A dropped child leaves no gap: the
            // siblings after it move up in the vector.
            const auto converted = convertNode(child, ctype ? ctype : "NodeObjectData", builder, depth + 1);
            if (!converted.IsNull()) children.push_back(as<csb::NodeTree>(converted));
        }
    }
    if (_failed) return 0;
    const auto classString = builder->CreateString(className);
    const auto childVector = builder->CreateVector(children);
    const auto customClass = builder->CreateString(attribute(element, "CustomClassName"));
    return flatbuffers::Offset<flatbuffers::Table>(
        csb::CreateNodeTree(*builder, classString, childVector, optionsTable, customClass).o);
}

// A missing Duration or Speed is written as 0. Each child element yields a timeline, even when it
// holds no usable frames.
flatbuffers::Offset<flatbuffers::Table> StudioXmlConverter::convertAction(const tinyxml2::XMLElement* element,
                                                                          flatbuffers::FlatBufferBuilder* builder) {
    const int duration = std::atoi(attribute(element, "Duration"));
    const float speed = static_cast<float>(std::atof(attribute(element, "Speed")));
    std::vector<flatbuffers::Offset<csb::TimelineData>> timelines;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        timelines.push_back(as<csb::TimelineData>(convertTimeline(child, builder)));
    }
    const auto timelineVector = builder->CreateVector(timelines);
    return flatbuffers::Offset<flatbuffers::Table>(
        csb::CreateActionData(*builder, duration, speed, timelineVector).o);
}

// The timeline's FrameType, not the name of a frame element, decides how its frames are read, and
// they keep document order. An unknown FrameType gives a timeline with its type text, its tag and
// no frames.
flatbuffers::Offset<flatbuffers::Table> StudioXmlConverter::convertTimeline(const tinyxml2::XMLElement* element,
                                                                            flatbuffers::FlatBufferBuilder* builder) {
    const int actionTag = std::atoi(attribute(element, "ActionTag"));
    const std::string frameType = attribute(element, "FrameType");
    std::vector<flatbuffers::Offset<csb::FrameData>> frames;
    for (const tinyxml2::XMLElement* frame = element->FirstChildElement(); frame; frame = frame->NextSiblingElement()) {
        const int index = std::atoi(attribute(frame, "FrameIndex"));
        const bool tween = tweenOf(frame);
        flatbuffers::Offset<csb::FrameData> data;
        // Shared by the four frame types that hold an X and Y pair. It writes to the builder when
        // called, so only branches that need a point call it. A missing coordinate is 0.
        auto point = [&]() {
            const csb::Vec2Data p(static_cast<float>(std::atof(attribute(frame, "X"))),
                                  static_cast<float>(std::atof(attribute(frame, "Y"))));
            return csb::CreatePointFrameData(*builder, index, tween, &p);
        };
        if (frameType == "VisibleFrame") {
            const auto table = csb::CreateBoolFrameData(*builder, index, tween, isTrue(attribute(frame, "Value")));
            // CreateFrameData takes one offset for each kind of frame, and a zero offset leaves
            // that field out. The count of zeros before the table therefore picks the field: none
            // for the bool table, one for the int table, eight for the texture table.
            data = csb::CreateFrameData(*builder, table);
        } else if (frameType == "ZOrderFrame") {
            const auto table = csb::CreateIntFrameData(*builder, index, tween, std::atoi(attribute(frame, "Value")));
            data = csb::CreateFrameData(*builder, 0, table);
        } else if (frameType == "RotationSkewFrame") {
            const auto table = point();
            data = csb::CreateFrameData(*builder, 0, 0, table);
        } else if (frameType == "EventFrame") {
            const auto value = builder->CreateString(attribute(frame, "Value"));
            const auto table = csb::CreateStringFrameData(*builder, index, tween, value);
            data = csb::CreateFrameData(*builder, 0, 0, 0, table);
        } else if (frameType == "AnchorPointFrame") {
            const auto table = point();
            data = csb::CreateFrameData(*builder, 0, 0, 0, 0, table);
        } else if (frameType == "PositionFrame") {
            const auto table = point();
            data = csb::CreateFrameData(*builder, 0, 0, 0, 0, 0, table);
        } else if (frameType == "ScaleFrame") {
            const auto table = point();
            data = csb::CreateFrameData(*builder, 0, 0, 0, 0, 0, 0, table);
        } else if (frameType == "ColorFrame") {
            int red = 0;
            int green = 0;
            int blue = 0;
            // Each child overwrites the three channels, so the last one counts, while alpha comes
            // from the frame itself. The casts below keep the low eight bits: 255 stays 255, but
            // 256 becomes 0.
            for (const tinyxml2::XMLElement* c = frame->FirstChildElement(); c; c = c->NextSiblingElement()) {
                red = std::atoi(attribute(c, "R"));
                green = std::atoi(attribute(c, "G"));
                blue = std::atoi(attribute(c, "B"));
            }
            const csb::ColorData color(static_cast<uint8_t>(std::atoi(attribute(frame, "Alpha"))),
                                       static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                       static_cast<uint8_t>(blue));
            const auto table = csb::CreateColorFrameData(*builder, index, tween, &color);
            data = csb::CreateFrameData(*builder, 0, 0, 0, 0, 0, 0, 0, table);
        } else if (frameType == "TextureFrame") {
            std::string path;
            std::string plist;
            int type = 0;
            for (const tinyxml2::XMLElement* c = frame->FirstChildElement(); c; c = c->NextSiblingElement()) {
                path = attribute(c, "Path");
                type = resourceTypeOf(attribute(c, "Type"));
                plist = attribute(c, "Plist");
                // The frame keeps the path, type and plist of its last child, but each child of
                // type 1 adds its plist to the document's sheet list, repeats included.
                if (type == 1) _spriteSheets.push_back(builder->CreateString(plist));
            }
            const auto pathString = builder->CreateString(path);
            const auto plistString = builder->CreateString(plist);
            // This table is under construction until Finish, and FlatBuffers allows no string to
            // be created meanwhile, hence the two strings made above.
            csb::FileDataBuilder file(*builder);
            file.add_path(pathString);
            file.add_plistFile(plistString);
            // Type 1 is not written, so a reader gets the schema's default for the field.
            if (type != 1) file.add_resourceType(type);
            const auto fileData = file.Finish();
            const auto table = csb::CreateTextureFrameData(*builder, index, tween, fileData);
            data = csb::CreateFrameData(*builder, 0, 0, 0, 0, 0, 0, 0, 0, table);
        } else {
            // Skips the push below, because a null offset must not enter the frame vector.
            continue;
        }
        frames.push_back(data);
    }
    const auto typeString = builder->CreateString(frameType);
    const auto frameVector = builder->CreateVector(frames);
    return flatbuffers::Offset<flatbuffers::Table>(
        csb::CreateTimelineData(*builder, typeString, actionTag, frameVector).o);
}

}  // namespace studio
