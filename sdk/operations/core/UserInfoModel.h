#pragma once
// The archived record of the last logged-in account ("file.archive" in the
// app's temporary folder: a private folder of the writable folder, the
// file readable by its owner only, as it holds the login token).
#include <optional>
#include <string>

#include "core/Value.h"

class UserInfoModel {
public:
    std::optional<std::string> chl_uid;
    std::optional<std::string> chl_token;
    std::optional<std::string> chl_appid;
    std::optional<std::string> chl_username;
    std::optional<std::string> nickname;
    std::optional<std::string> isreal;

    // Each set property under its own name.
    ge::ValueMap encodeWithCoder() const;
    static UserInfoModel initWithCoder(const ge::ValueMap& coder);

    // Replaces the archive file; false (logged) when it cannot be written.
    bool archive() const;
    // The archived account; nullopt when the file is missing or unreadable.
    static std::optional<UserInfoModel> unarchive();
    static std::string archivePath();
};
