/*
 * Walks a document as a tinyxml2 visitor and writes attribute values and plain texts with its own
 * escaping, leaving the layout to the base printer. Values are escaped first and sent through
 * `Write`, because the base printer's push calls would escape the ampersand of each reference
 * again.
 */
#include "core/ExactXmlPrinter.h"

#include <string_view>

namespace ge {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `value` escaped for a text or a quoted attribute value.
std::string escaped(std::string_view value) {
    // An empty value does not count as blanks only. Two spaces become "&#32;&#32;", "a b" stays as
    // it is, and a carriage return is always written as "&#13;".
    bool blanksOnly = !value.empty();
    for (char c : value) blanksOnly = blanksOnly && isBlank(c);
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\r': out += "&#13;"; break;
            case ' ': out += blanksOnly ? "&#32;" : " "; break;
            case '\t': out += blanksOnly ? "&#9;" : "\t"; break;
            case '\n': out += blanksOnly ? "&#10;" : "\n"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

bool ExactXmlPrinter::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) {
    // A top-level element's parent is the document, which is not an element, so it opens in the
    // non-compact layout.
    const tinyxml2::XMLElement* parent = element.Parent() ? element.Parent()->ToElement() : nullptr;
    OpenElement(element.Name(), parent ? CompactMode(*parent) : false);
    for (; attribute; attribute = attribute->Next()) {
        Write(" ");
        Write(attribute->Name());
        Write("=\"");
        Write(escaped(attribute->Value()).c_str());
        Write("\"");
    }
    return true;
}

bool ExactXmlPrinter::Visit(const tinyxml2::XMLText& text) {
    // References are not expanded inside CDATA, so such a text goes to the base printer unescaped.
    if (text.CData()) return XMLPrinter::Visit(text);
    PushText("");  // closes the start tag as the base printer does before a text
    Write(escaped(text.Value()).c_str());
    return true;
}

std::string ExactXmlPrinter::text() const {
    // `CStrSize` counts the terminating zero: a result of 5 characters reports 6.
    return std::string(CStr(), static_cast<size_t>(CStrSize() > 0 ? CStrSize() - 1 : 0));
}

std::string printXmlExactly(const tinyxml2::XMLDocument& document) {
    ExactXmlPrinter printer;
    document.Print(&printer);
    return printer.text();
}

}  // namespace ge
