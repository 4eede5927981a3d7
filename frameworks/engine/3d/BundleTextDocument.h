#pragma once
// The text form's parsed document.
#include <rapidjson/document.h>

#include <cstddef>

namespace ge {

struct BundleTextDocument {
    size_t textSize = 0;  // the file's length: no declared size in it can exceed it
    rapidjson::Document document;
};

}  // namespace ge
