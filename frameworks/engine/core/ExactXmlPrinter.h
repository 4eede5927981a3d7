#pragma once
// Prints a tinyxml2 document so that reading it back gives every text and
// attribute value byte for byte. tinyxml2's own printer writes them as they
// are, and a reader then folds what XML lets it fold: a carriage return
// becomes a line feed, and a text of blanks only is dropped as formatting.
// This printer writes carriage returns, and every blank of a text or value
// that holds nothing else, as character references, which readers give
// back unchanged. Everything else prints as tinyxml2 prints it.
#include <string>

#include <tinyxml2.h>

namespace ge {

class ExactXmlPrinter : public tinyxml2::XMLPrinter {
public:
    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override;
    bool Visit(const tinyxml2::XMLText& text) override;

    // The printed document as a string.
    std::string text() const;
};

// `document` printed by ExactXmlPrinter.
std::string printXmlExactly(const tinyxml2::XMLDocument& document);

}  // namespace ge
