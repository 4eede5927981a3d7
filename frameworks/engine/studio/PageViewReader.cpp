/*
 * Moves a page view from editor XML to a loaded node by reusing the panel code.
 * createOptionsFromXml writes the fields that panelFieldsFromXml collects into a PageViewOptions
 * table, and setPropsFromFlatBuffers later reads that table and gives the background, then the
 * size, to the shared panel helpers.
 */
#include "studio/PageViewReader.h"

#include <new>

#include "ui/PageView.h"

namespace studio {

using ge::ui::PageView;

STUDIO_READER_INSTANCE(PageViewReader)

std::string PageViewReader::optionsType() const { return "PageViewOptions"; }

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const PanelFields f = panelFieldsFromXml(object, builder);
    const auto options = csb::CreatePageViewOptions(*builder, f.widgetOptions, f.image, f.clipEnabled, &f.bgColor,
                                                    &f.bgStartColor, &f.bgEndColor, f.colorType, f.bgColorOpacity,
                                                    &f.colorVector, &f.capInsets, &f.scale9Size, f.scale9Enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void PageViewReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* pages = dynamic_cast<PageView*>(node);
    // The cast checks nothing, so the caller must pass a table of the type optionsType names. A
    // null table stays null and is caught below.
    const auto* options = reinterpret_cast<const csb::PageViewOptions*>(table);
    if (!pages || !options) return;
    applyPanelBackground(pages, options);
    applyPanelSize(pages, options);
}

ge::Node* PageViewReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<PageView>(options);
}

}  // namespace studio
