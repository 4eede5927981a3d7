#include "foundation/Keychain.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/Log.h"
#include "core/SharedStore.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"
#include "foundation/PrivateFiles.h"

namespace platform::keychain {
namespace {

std::string& folderOverride() {
    static std::string path;
    return path;
}

// One file per item, named by a digest of what identifies it, so that any
// service or account text makes a safe file name.
std::string itemPath(const Query& query) {
    std::string identity = query.itemClass + '\0' + query.service + '\0' + query.account;
    return folder() + crypto::hexLower(crypto::md5(identity)) + ".item";
}

bool valid(const Query& query) { return !query.itemClass.empty() && !query.service.empty(); }

// The item file's text: the query's attributes and the data.
std::optional<std::string> itemText(const Query& query, const std::string& data) {
    ge::ValueMap item{{"class", ge::Value(query.itemClass)},
                      {"service", ge::Value(query.service)},
                      {"account", ge::Value(query.account)},
                      {"accessible", ge::Value(query.accessible)},
                      {"data", ge::Value(crypto::base64Encode(data))}};
    return json::write(ge::Value(std::move(item)), false);
}

}  // namespace

void setFolder(const std::string& path) {
    folderOverride() = path;
    if (!folderOverride().empty() && folderOverride().back() != '/') folderOverride().push_back('/');
}

std::string folder() { return folderOverride().empty() ? files::privateFolder("keychain") : folderOverride(); }

Status add(const Query& query, const std::string& data) {
    if (!valid(query)) return Param;
    std::string path = itemPath(query);
    auto text = itemText(query, data);
    if (!text || !files::ensurePrivateFolder(folder())) return IOFailure;
    // Looked for and written under the store's lock: of two processes
    // adding one item, one adds it and the other finds it there.
    bool duplicate = false;
    const bool written = ge::rewriteSharedStore(path, [&](const std::optional<std::string>& current) {
        ge::MergedStore result;
        duplicate = current.has_value();
        if (!duplicate) {
            result.edit = ge::MergedStore::Edit::Write;
            result.bytes = *text;
        }
        return result;
    });
    if (duplicate) return DuplicateItem;
    if (!written) {
        ge::log("ge: cannot write the keychain item %s", path.c_str());
        return IOFailure;
    }
    return Success;
}

Status replace(const Query& query, const std::string& data) {
    if (!valid(query)) return Param;
    const std::string path = itemPath(query);
    auto text = itemText(query, data);
    if (!text || !files::ensurePrivateFolder(folder())) return IOFailure;
    // The new item replaces the file whole, under the lock the other
    // writers take; the lock is waited for briefly only, since a save runs
    // on the caller's (the main) thread.
    const bool written = ge::rewriteSharedStore(
        path,
        [&](const std::optional<std::string>&) {
            ge::MergedStore result;
            result.edit = ge::MergedStore::Edit::Write;
            result.bytes = *text;
            return result;
        },
        0600, kBusyWaitSeconds);
    if (written) return Success;
    if (errno == EBUSY) {
        ge::log("ge: the keychain item %s is busy (another process is writing the keychain); the stored item is kept",
                path.c_str());
        return InteractionNotAllowed;
    }
    ge::log("ge: cannot write the keychain item %s", path.c_str());
    return IOFailure;
}

Status copyMatching(const Query& query, std::string* data) {
    if (!valid(query)) return Param;
    auto text = files::readFile(itemPath(query));
    if (!text) return ItemNotFound;
    auto item = json::read(*text);
    if (!item || item->getType() != ge::Value::Type::MAP) return IOFailure;
    const ge::ValueMap& map = item->asValueMap();
    auto found = map.find("data");
    if (found == map.end() || found->second.getType() != ge::Value::Type::STRING) return IOFailure;
    auto bytes = crypto::base64Decode(found->second.asString());
    if (!bytes) return IOFailure;
    if (data) *data = std::move(*bytes);
    return Success;
}

Status remove(const Query& query) {
    if (!valid(query)) return Param;
    return files::removeFile(itemPath(query)) ? Success : ItemNotFound;
}

}  // namespace platform::keychain
