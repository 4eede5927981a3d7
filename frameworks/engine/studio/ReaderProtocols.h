#pragma once
// The two interfaces through which studio documents reach the widget and
// node readers. A reader class is found by name in the object factory (the
// class name followed by "Reader") and used through these interfaces:
//  - WidgetReaderProtocol: the UI tree readers apply a widget's stored
//    options, JSON or a node of the binary studio document;
//  - NodeReaderProtocol: the editor XML converter asks for an element's
//    option table, and the node-file loader builds a node from that table
//    (studio-base/CsbDocument.fbs).
#include <flatbuffers/flatbuffers.h>
#include <rapidjson/document.h>

#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace ge {
class Node;
namespace ui {
class Widget;
}
}  // namespace ge

namespace studio {

class StudioLoader;
struct stExpStudioNode;

class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJson(ge::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) = 0;
};

class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() = default;
    // Writes the element's option table into the builder and returns it.
    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                         flatbuffers::FlatBufferBuilder* builder) = 0;
    // Applies an option table (of the reader's own type, verified by the
    // caller) to a node the reader made.
    virtual void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) = 0;
    virtual ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) = 0;
    // The name of the option table type the two calls above read
    // ("ButtonOptions"): the loader verifies an entry's table as that type
    // before handing it over, and leaves out the entry of a reader that
    // names a type it does not know.
    virtual std::string optionsType() const = 0;
};

}  // namespace studio
