#include "studio/StudioXmlConverter.h"

#include <new>

#include "studio/base/EditorClassNames.h"

namespace studio {

StudioXmlConverter* StudioXmlConverter::_instance = nullptr;

StudioXmlConverter* StudioXmlConverter::getInstance() {
    if (!_instance) _instance = new (std::nothrow) StudioXmlConverter();
    return _instance;
}

void StudioXmlConverter::destroyInstance() {
    delete _instance;
    _instance = nullptr;
}

int StudioXmlConverter::resourceTypeOf(const std::string& typeText) const {
    if (typeText == "Normal" || typeText == "Default") return 0;
    if (typeText == "MarkedSubImage" && _simulatorMode) return 0;
    return 1;
}

std::string StudioXmlConverter::toWidgetClassName(const std::string& name) { return widgetClassOfEditorClass(name); }

}  // namespace studio
