#pragma once
// The platform's keychain as the SDK code uses it: generic-password items
// keyed by class, service and account, each holding a block of bytes. The
// stand-in keeps one file per item (mode 0600) in a private folder (mode
// 0700) of the writable folder, so items outlive the process.
#include <string>

namespace platform::keychain {

// The system's status codes for the outcomes the callers tell apart.
enum Status : int {
    Success = 0,
    Param = -50,
    IOFailure = -36,
    DuplicateItem = -25299,
    ItemNotFound = -25300,
    // The keychain cannot be written now: another process holds it.
    InteractionNotAllowed = -25308,
};

constexpr const char* kClassGenericPassword = "genp";
constexpr const char* kAccessibleAfterFirstUnlock = "ck";

struct Query {
    std::string itemClass = kClassGenericPassword;
    std::string service;
    std::string account;
    std::string accessible = kAccessibleAfterFirstUnlock;
};

// Adds an item; DuplicateItem when one matches already.
Status add(const Query& query, const std::string& data);
// Adds the item, or replaces the matching one, in one step: a reader finds
// the old item or the new one, never none. Another process holding the
// keychain for longer than a moment (one stopped in its write) leaves the
// stored item as it was: InteractionNotAllowed, logged, after at most
// kBusyWaitSeconds. What every save of an item goes through.
Status replace(const Query& query, const std::string& data);
constexpr double kBusyWaitSeconds = 0.2;
// The data of the matching item.
Status copyMatching(const Query& query, std::string* data);
Status remove(const Query& query);

// Where the items live (default: the private folder "keychain" of the
// writable folder); tests point it elsewhere.
void setFolder(const std::string& folder);
std::string folder();

}  // namespace platform::keychain
