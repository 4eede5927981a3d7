/*
 * Reads the image byte limit from the settings, 256 MiB by default, and checks pixel sizes against
 * it, logging refusals.
 */
#include "core/UploadLimit.h"

#include <algorithm>
#include <cstdint>

#include "core/EngineSettings.h"
#include "core/Log.h"

namespace ge {

namespace {

constexpr uint64_t kDefaultMaxImageBytes = 256u << 20;

}  // namespace

uint64_t maxImageBytes() {
    return EngineSettings::getInstance().getUnsigned(EngineSettings::kMaxImageBytes, kDefaultMaxImageBytes);
}

bool uploadBytesFit(uint64_t bytes, const std::string& what) {
    // The INT32_MAX cap holds even when the setting is larger; exactly the limit still fits.
    const uint64_t limit = std::min<uint64_t>(maxImageBytes(), INT32_MAX);
    if (bytes <= limit) return true;
    log("ge: %s needs %llu bytes, more than the limit of %llu", what.c_str(), static_cast<unsigned long long>(bytes),
        static_cast<unsigned long long>(limit));
    return false;
}

}  // namespace ge
