/*
 * Converts an account record to a dictionary and back, and keeps it in a single archive file. Both
 * directions walk the same table of names and members, so they cannot disagree on a key.
 */
#include "operations/core/UserInfoModel.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/PrivateFiles.h"

namespace {

using Field = std::optional<std::string> UserInfoModel::*;
// The names are the keys inside the archive, so renaming one makes the value in an existing file
// unreadable. A new member is saved only once it is listed here.
constexpr std::pair<const char*, Field> kFields[] = {
    {"chl_uid", &UserInfoModel::chl_uid},           {"chl_token", &UserInfoModel::chl_token},
    {"chl_appid", &UserInfoModel::chl_appid},       {"chl_username", &UserInfoModel::chl_username},
    {"nickname", &UserInfoModel::nickname},         {"isreal", &UserInfoModel::isreal},
};

}  // namespace

ge::ValueMap UserInfoModel::encodeWithCoder() const {
    ge::ValueMap coder;
    for (const auto& [name, field] : kFields) {
        // An empty text still counts as set and is stored; only an unset member is left out.
        if (this->*field) coder[name] = ge::Value(*(this->*field));
    }
    return coder;
}

UserInfoModel UserInfoModel::initWithCoder(const ge::ValueMap& coder) {
    UserInfoModel model;
    for (const auto& [name, field] : kFields) {
        auto found = coder.find(name);
        // A missing or non-text value leaves the member unset without failing the whole record.
        if (found != coder.end() && found->second.getType() == ge::Value::Type::STRING) {
            model.*field = found->second.asString();
        }
    }
    return model;
}

std::string UserInfoModel::archivePath() { return platform::files::privateFolder("tmp") + "file.archive"; }

bool UserInfoModel::archive() const {
    return platform::archiver::archiveRootObjectToFile(encodeWithCoder(), archivePath());
}

std::optional<UserInfoModel> UserInfoModel::unarchive() {
    auto coder = platform::archiver::unarchiveObjectWithFile(archivePath());
    if (!coder) return std::nullopt;
    return initWithCoder(*coder);
}
