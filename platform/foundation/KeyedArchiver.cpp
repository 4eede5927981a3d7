/*
 * Wraps a record in an outer map that names the format, writes it as JSON, and checks that wrapper
 * again on the way back. The file functions add only storage around archive() and unarchive(), and
 * a failure at any step ends as false or nullopt.
 */
#include "foundation/KeyedArchiver.h"

#include "foundation/Json.h"
#include "foundation/PrivateFiles.h"

namespace platform::archiver {
namespace {
constexpr const char* kFormatKey = "$archiver";
constexpr const char* kFormat = "ge.KeyedArchive";
constexpr const char* kRootKey = "$root";
}  // namespace

std::string archive(const ge::ValueMap& record) {
    ge::ValueMap wrapper{{kFormatKey, ge::Value(kFormat)}, {kRootKey, ge::Value(record)}};
    // An empty string means failure. Even an empty record gives a non-empty wrapper, so the two
    // cannot be confused.
    return json::write(ge::Value(std::move(wrapper)), false).value_or(std::string());
}

std::optional<ge::ValueMap> unarchive(const std::string& bytes, std::string* reason) {
    auto fail = [&](const char* why) -> std::optional<ge::ValueMap> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    auto value = json::read(bytes);
    if (!value || value->getType() != ge::Value::Type::MAP) return fail("not an archive");
    ge::ValueMap& wrapper = value->asValueMap();
    auto format = wrapper.find(kFormatKey);
    if (format == wrapper.end() || format->second.getType() != ge::Value::Type::STRING ||
        format->second.asString() != kFormat) {
        return fail("unknown archive format");
    }
    auto root = wrapper.find(kRootKey);
    if (root == wrapper.end() || root->second.getType() != ge::Value::Type::MAP) return fail("no root object");
    // wrapper refers into the local value, so the record can be moved out instead of copied.
    return std::move(root->second.asValueMap());
}

bool archiveRootObjectToFile(const ge::ValueMap& record, const std::string& path) {
    std::string bytes = archive(record);
    if (bytes.empty()) return false;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !files::ensurePrivateFolder(path.substr(0, slash))) return false;
    return files::writePrivateFile(path, bytes);
}

std::optional<ge::ValueMap> unarchiveObjectWithFile(const std::string& path) {
    auto bytes = files::readFile(path);
    if (!bytes) return std::nullopt;
    // No reason is passed on: an unreadable file and a damaged archive look alike to the caller.
    return unarchive(*bytes);
}

}  // namespace platform::archiver
