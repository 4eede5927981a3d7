#pragma once
// The stateful part of the local channel server for accounts: registered
// accounts with their passwords, the SMS codes sent, each account's small
// accounts, real-name checks and the login notice. It answers the paths of
// the login road and of the account's security (phone binding and
// unbinding, password reset) from what earlier requests left, so a test
// can walk the whole road (register, log in, pick or add a small account,
// bind a phone) without queueing replies. Thread-safe: the server's thread calls it.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Value.h"

namespace channeltest {

struct ChannelReply;
struct ChannelRequest;
class LocalChannelServer;

class ChannelAccounts {
public:
    struct SmallAccount {
        long long id = 0;
        std::string nickname;
        std::string username;
        bool lastUsed = false;
    };
    struct Notice {
        std::string id;
        std::string status;             // "1": shown at every login
        std::optional<std::string> content;  // none: a null content
    };

    // An account that may log in; `realName` asks for the real-name form
    // after a login ("rz" 1), `mustRealName` makes it mandatory. It starts
    // with one small account named after it.
    void addAccount(const std::string& name, const std::string& password, bool realName = false,
                    bool mustRealName = false, const std::string& phone = "");
    void setNotice(Notice notice);
    // The code the SMS request "sends" (the same for every phone). A code is
    // good for the kind of request it was asked for ("type"), once.
    void setSmsCode(const std::string& code);
    std::vector<SmallAccount> smallAccounts(const std::string& name) const;
    // The sign a small account's login carries (what the game is given).
    static std::string signFor(const std::string& smallUsername);
    static constexpr const char* kLoginTime = "1700000000";
    // The login token a login hands out ("tk"); binding and unbinding a
    // phone must carry it ("token").
    static std::string tokenFor(const std::string& name);
    // The phone bound to the account (empty when none).
    std::string phoneOf(const std::string& name) const;

    // Makes the server answer the login road's paths from a new state,
    // shared by the server's handlers. A handler answers before queued
    // replies: a test that queues a reply for one of these paths first
    // drops its handler (`server.answer(path, {})`).
    static std::shared_ptr<ChannelAccounts> serveOn(LocalChannelServer& server);
    static const std::vector<std::string>& paths();

    // The reply to a request of the login road, or none for other paths.
    std::optional<ChannelReply> answer(const ChannelRequest& request);

private:
    struct Account {
        std::string password;
        std::string phone;
        bool realName = false;
        bool mustRealName = false;
        std::vector<SmallAccount> small;
    };
    ge::Value loginReply(const std::string& name, const Account& account) const;
    ge::Value smallList(const Account& account) const;
    Account& create(const std::string& name, const std::string& password);
    // Whether `code` is the one sent for that type and phone; it is used up.
    bool takeCode(const std::string& type, const std::string& phone, const std::string& code);

    mutable std::mutex _mutex;
    std::map<std::string, Account> _accounts;
    std::map<std::string, std::string> _sentCodes;  // "type|phone" → code
    std::string _smsCode = "123456";
    std::optional<Notice> _notice;
    long long _nextSmallId = 100;
    int _nextProposal = 1;
};

}  // namespace channeltest
