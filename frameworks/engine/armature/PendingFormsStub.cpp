// The JSON and studio binary forms need the studio document readers, which
// this build does not have yet: such files are reported and not loaded.
#include "armature/DataReaderHelper.h"
#include "core/Log.h"

namespace studio {

bool DataReaderHelper::readJsonDocument(const std::string&, ReadContext* context) {
    ge::log("studio: %s: armature files in JSON form cannot be read yet", context->filePath.c_str());
    return false;
}

bool DataReaderHelper::readBinaryDocument(const unsigned char*, size_t, ReadContext* context) {
    ge::log("studio: %s: armature files in binary form cannot be read yet", context->filePath.c_str());
    return false;
}

}  // namespace studio
