/*
 * Plays the account side of a channel server from state kept in memory, so that one request
 * changes what the next one gets. Test setup calls and server requests both end in the same
 * account map, notice and code, with one mutex around them. A request goes through answer(), which
 * picks a branch by path, reads its text fields, checks them and then changes the state or builds
 * a reply from it. Flows that need an SMS code have two steps: the code request stores a code, and
 * a later request consumes it.
 */
#include "ChannelAccounts.h"

#include "LocalChannelServer.h"

namespace channeltest {
namespace {

ChannelReply scrambled(const ge::ValueMap& map) { return ChannelReply::scrambled(ge::Value(map)); }
ChannelReply json(const ge::ValueMap& map) { return ChannelReply::json(ge::Value(map)); }

}  // namespace

// This list decides which paths get a handler, while answer() decides what they reply. A new path
// has to be added to both: one missing here is never registered by serveOn(), and one missing
// there gets a 404.
const std::vector<std::string>& ChannelAccounts::paths() {
    static const std::vector<std::string> served = {
        "login/oneRegister", "login/register",    "login/dologin",        "Sdkhome/yzm",   "Login/telregister",
        "login/idcheck",     "Sdkmsg/getmsg",     "loginxiao/xiaohao",    "loginxiao/addxiaohao", "Index/adddllog", "Sdkhome/forgetpassword",
        "Sdkhome/bdtel",     "Sdkhome/jiebang"};
    return served;
}

std::shared_ptr<ChannelAccounts> ChannelAccounts::serveOn(LocalChannelServer& server) {
    auto state = std::make_shared<ChannelAccounts>();
    for (const std::string& path : paths()) {
        // Each handler holds its own shared pointer, so the state lives as long as the server
        // keeps the handlers, even if the caller drops the returned one. The empty 404 is used
        // only when answer() has no branch for the path.
        server.answer(path, [state](const ChannelRequest& request) {
            return state->answer(request).value_or(ChannelReply::json(ge::Value(ge::ValueMap{}), 404));
        });
    }
    return state;
}

void ChannelAccounts::addAccount(const std::string& name, const std::string& password, bool realName,
                                 bool mustRealName, const std::string& phone) {
    std::lock_guard<std::mutex> hold(_mutex);
    Account& account = create(name, password);
    account.realName = realName;
    account.mustRealName = mustRealName;
    account.phone = phone;
}

// Callers must hold the mutex. A name that already exists keeps its entry: the password and the
// small account list are replaced, while the phone and the real-name flags stay. The first
// account, say "bob", gets small account id 100 with username "bob_x1". The returned reference
// stays valid when other accounts are added, because std::map does not move its elements.
ChannelAccounts::Account& ChannelAccounts::create(const std::string& name, const std::string& password) {
    Account& account = _accounts[name];
    account.password = password;
    account.small = {{_nextSmallId++, name + "的小号", name + "_x1", false}};
    return account;
}

void ChannelAccounts::setNotice(Notice notice) {
    std::lock_guard<std::mutex> hold(_mutex);
    _notice = std::move(notice);
}

void ChannelAccounts::setSmsCode(const std::string& code) {
    std::lock_guard<std::mutex> hold(_mutex);
    _smsCode = code;
}

std::vector<ChannelAccounts::SmallAccount> ChannelAccounts::smallAccounts(const std::string& name) const {
    std::lock_guard<std::mutex> hold(_mutex);
    auto found = _accounts.find(name);
    // Returns a copy, so the caller can read it after the lock is released; an unknown name gives
    // an empty list.
    return found == _accounts.end() ? std::vector<SmallAccount>{} : found->second.small;
}

// Sign and token are derived from the name alone, so a test can compute the expected value without
// reading a reply, and a token stays the same from one login to the next.
std::string ChannelAccounts::signFor(const std::string& smallUsername) { return "sign-" + smallUsername; }

std::string ChannelAccounts::tokenFor(const std::string& name) { return "tk-" + name; }

std::string ChannelAccounts::phoneOf(const std::string& name) const {
    std::lock_guard<std::mutex> hold(_mutex);
    auto found = _accounts.find(name);
    return found == _accounts.end() ? std::string() : found->second.phone;
}

// Callers must hold the mutex. A wrong code leaves the stored one in place, so the user can try
// again; only a match erases it. The type is part of the key, so a code requested for binding
// ("4") does not pass for a password reset ("5").
bool ChannelAccounts::takeCode(const std::string& type, const std::string& phone, const std::string& code) {
    auto sent = _sentCodes.find(type + "|" + phone);
    if (phone.empty() || sent == _sentCodes.end() || sent->second != code) return false;
    _sentCodes.erase(sent);  // a code is good once
    return true;
}

// Shared by the password login and the phone login, so both return the same fields. "rz" and
// "isck" are opposites of each other, both taken from realName, and "frz" is a number where the
// other flags are text.
ge::Value ChannelAccounts::loginReply(const std::string& name, const Account& account) const {
    return ge::Value(ge::ValueMap{{"z", ge::Value(1)},
                                  {"b", ge::Value(name)},
                                  {"c", ge::Value(account.password)},
                                  {"d", ge::Value("main-" + name)},
                                  {"e", ge::Value(kLoginTime)},
                                  {"sid", ge::Value("sid-" + name)},
                                  {"tk", ge::Value(tokenFor(name))},
                                  {"rz", ge::Value(account.realName ? "1" : "0")},
                                  {"frz", ge::Value(account.mustRealName ? 1 : 0)},
                                  {"nrz", ge::Value(account.realName ? "0" : "1")},
                                  {"isck", ge::Value(account.realName ? "0" : "1")}});
}

ge::Value ChannelAccounts::smallList(const Account& account) const {
    ge::ValueVector rows;
    for (const SmallAccount& small : account.small) {
        // The id goes out as a double, which holds whole numbers exactly up to 2^53, so ids
        // counted up from 100 arrive unchanged.
        rows.push_back(ge::Value(ge::ValueMap{{"id", ge::Value(static_cast<double>(small.id))},
                                              {"nickname", ge::Value(small.nickname)},
                                              {"username", ge::Value(small.username)},
                                              {"sign", ge::Value(signFor(small.username))},
                                              {"login_time", ge::Value(kLoginTime)},
                                              {"lasttime", ge::Value(small.lastUsed ? "1" : "0")}}));
    }
    return ge::Value(rows);
}

std::optional<ChannelReply> ChannelAccounts::answer(const ChannelRequest& request) {
    // Held for the whole request, so that a check and the change that follows it are one step. The
    // mutex is not recursive: a branch may call the private helpers, which do not lock, but not
    // addAccount(), smallAccounts() or phoneOf().
    std::lock_guard<std::mutex> hold(_mutex);
    const std::string& path = request.path;
    // Only proposes a name, the first being "ks100001". Nothing is stored or reserved until
    // "login/register" is called with it.
    if (path == "login/oneRegister") {
        return scrambled({{"z", ge::Value(1)}, {"b", ge::Value("ks" + std::to_string(100000 + _nextProposal++))}});
    }
    if (path == "login/register") {
        const std::string name = request.text("z");
        if (name.empty() || _accounts.count(name)) return scrambled({{"z", ge::Value(0)}, {"d", ge::Value("账号已存在")}});
        create(name, request.text("b"));
        return scrambled({{"z", ge::Value(1)}, {"b", ge::Value(name)}});
    }
    if (path == "login/dologin") {
        auto found = _accounts.find(request.text("z"));
        if (found == _accounts.end() || found->second.password != request.text("b")) {
            return scrambled({{"z", ge::Value(0)}, {"x", ge::Value("账号或密码错误")}});
        }
        return ChannelReply::scrambled(loginReply(found->first, found->second));
    }
    if (path == "Sdkhome/yzm") {
        const std::string type = request.text("type");
        std::string phone = request.text("sj");
        // For this type the phone in the request is ignored and the account's own one is used,
        // which is also the phone that unbinding later looks the code up by.
        if (type == "7") {  // to the account's bound phone
            auto found = _accounts.find(request.text("username"));
            phone = found == _accounts.end() ? std::string() : found->second.phone;
            if (phone.empty()) return json({{"a", ge::Value(0)}, {"b", ge::Value("账号未绑定手机号")}});
        }
        if (phone.size() != 11) return json({{"a", ge::Value(0)}, {"b", ge::Value("手机号错误")}});
        // A new request replaces an unused code for the same type and phone. The value is fixed
        // here, so a later setSmsCode() does not change codes already sent.
        _sentCodes[type + "|" + phone] = _smsCode;
        return json({{"a", ge::Value(1)}, {"b", ge::Value("ok")}});
    }
    if (path == "Sdkhome/forgetpassword") {
        const std::string phone = request.text("phone");
        Account* owner = nullptr;
        for (auto& [name, account] : _accounts)
            if (account.phone == phone) owner = &account;
        // The code is checked before the owner is used. An empty phone would match accounts that
        // have none bound, and takeCode() refuses an empty phone, so such a match never gets its
        // password changed.
        if (!takeCode("5", phone, request.text("yzm"))) return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("验证码错误")}});
        if (!owner) return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("手机号未绑定账号")}});
        owner->password = request.text("password");
        return scrambled({{"a", ge::Value(1)}, {"b", ge::Value("密码已重置")}});
    }
    if (path == "Sdkhome/bdtel" || path == "Sdkhome/jiebang") {
        auto found = _accounts.find(request.text("username"));
        if (found == _accounts.end() || request.text("token") != tokenFor(found->first)) {
            return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("登录已失效，请重新登录")}});
        }
        Account& account = found->second;
        if (path == "Sdkhome/bdtel") {
            const std::string phone = request.text("tel");
            // Both phone checks come before takeCode(), so a refusal for either reason does not
            // use up the code.
            if (!account.phone.empty()) return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("账号已绑定手机号")}});
            for (const auto& [name, other] : _accounts)
                if (other.phone == phone) return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("该手机号已绑定其他账号")}});
            if (!takeCode("4", phone, request.text("newcode"))) {
                return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("验证码错误")}});
            }
            account.phone = phone;
            return scrambled({{"a", ge::Value(1)}, {"b", ge::Value("绑定成功")}});
        }
        if (account.phone.empty()) return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("账号未绑定手机号")}});
        if (!takeCode("7", account.phone, request.text("code"))) {
            return scrambled({{"a", ge::Value(0)}, {"b", ge::Value("验证码错误")}});
        }
        // Cleared only after the code has matched, since takeCode() builds its key from this
        // phone. Afterwards the same phone can be bound again, here or to another account.
        account.phone.clear();
        return scrambled({{"a", ge::Value(1)}, {"b", ge::Value("解绑成功")}});
    }
    if (path == "Login/telregister") {
        const std::string phone = request.text("z");
        if (!takeCode("8", phone, request.text("i"))) return scrambled({{"z", ge::Value(0)}, {"x", ge::Value("验证码错误")}});
        // A phone that is already bound logs in to its account; only an unbound one leads to a new
        // account below.
        for (auto& [name, account] : _accounts) {
            if (account.phone == phone) return ChannelReply::scrambled(loginReply(name, account));
        }
        // The phone becomes the account name, and 13800138000 gets the password "p138000".
        // substr(5) cannot throw here: a code is stored only for phones of 11 bytes, and
        // takeCode() has just found one.
        Account& account = create(phone, "p" + phone.substr(5));
        account.phone = phone;
        return ChannelReply::scrambled(loginReply(phone, account));
    }
    if (path == "login/idcheck") {
        auto found = _accounts.find(request.text("i"));
        // Only the form of the data is checked: a known account, a non-empty "r" and an "id" of
        // exactly 18 bytes.
        if (found == _accounts.end() || request.text("r").empty() || request.text("id").size() != 18) {
            return scrambled({{"z", ge::Value(0)}, {"b", ge::Value("身份信息有误")}});
        }
        // Clearing the flag makes the next login report "rz" as "0", so the form is not asked for
        // again.
        found->second.realName = false;
        return scrambled({{"z", ge::Value(1)}, {"nrz", ge::Value("2")}, {"frz", ge::Value(0)}, {"lmit", ge::Value("0")}});
    }
    if (path == "Sdkmsg/getmsg") {
        // Having no notice is still a success, code 1, with a null content. A notice without
        // content also gives a null but carries its id and status.
        if (!_notice) return scrambled({{"code", ge::Value(1)}, {"data", ge::Value(ge::ValueMap{{"content", ge::Value()}})}});
        ge::ValueMap data{{"id", ge::Value(_notice->id)}, {"status", ge::Value(_notice->status)},
                          {"content", _notice->content ? ge::Value(*_notice->content) : ge::Value()}};
        return scrambled({{"code", ge::Value(1)}, {"data", ge::Value(data)}});
    }
    if (path == "loginxiao/xiaohao") {
        auto found = _accounts.find(request.text("z"));
        if (found == _accounts.end() || found->second.small.empty()) {
            return scrambled({{"data", ge::Value(ge::ValueVector{})}, {"msg", ge::Value("暂无小号")}});
        }
        return scrambled({{"data", smallList(found->second)}, {"headimage", ge::Value("")}, {"msg", ge::Value("")}});
    }
    if (path == "loginxiao/addxiaohao") {
        auto found = _accounts.find(request.text("z"));
        const std::string nickname = request.text("x");
        if (found == _accounts.end()) return scrambled({{"code", ge::Value(0)}, {"msg", ge::Value("账号不存在")}});
        // The limit is 8 by utf16Length(), not by bytes, so a Chinese name is not cut short by its
        // longer UTF-8 form.
        if (nickname.empty() || utf16Length(nickname) > 8) {
            return scrambled({{"code", ge::Value(0)}, {"msg", ge::Value("名称不合法")}});
        }
        Account& account = found->second;
        // The suffix is the list size before the insertion plus one, so an account with one small
        // account gets "_x2" next. This stays unique because no branch removes entries from the
        // list.
        account.small.push_back({_nextSmallId++, nickname, found->first + "_x" + std::to_string(account.small.size() + 1), false});
        return scrambled({{"code", ge::Value(1)}, {"data", smallList(account)}, {"msg", ge::Value("")}});
    }
    if (path == "Index/adddllog") {
        auto found = _accounts.find(request.text("username"));
        const std::string chosen = request.text("xh");
        if (found != _accounts.end()) {
            SmallAccount* match = nullptr;
            // Runs through the whole list without stopping at the match, because the earlier
            // choice has to lose its flag. With "bob_x1" flagged and "bob_x2" chosen, the flags
            // become false and true. An unknown username clears them all and is then refused.
            for (SmallAccount& small : found->second.small) {
                small.lastUsed = small.username == chosen;
                if (small.lastUsed) match = &small;
            }
            if (match) return ChannelReply::json(ge::Value(ge::ValueMap{{"a", ge::Value(1)}, {"b", ge::Value("")}}));
        }
        return ChannelReply::json(ge::Value(ge::ValueMap{{"a", ge::Value(0)}, {"b", ge::Value("小号不可用")}}));
    }
    return std::nullopt;
}

}  // namespace channeltest
