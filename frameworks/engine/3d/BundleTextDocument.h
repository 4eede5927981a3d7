#pragma once
// The text form's buffer and the document parsed in place in it.
#include <rapidjson/document.h>

#include <vector>

namespace ge {

struct BundleTextDocument {
    std::vector<char> buffer;  // the file plus a terminating zero; the document's strings point into it
    rapidjson::Document document;
};

}  // namespace ge
