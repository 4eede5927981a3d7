#pragma once
// The session's login token: one stored key ("TKToken"), written by every
// login completion (the account screens, the channel login, the direct
// login, the test login) and cleared by the logout. The request writer
// (TKNetWorkManager::mergedParameters) is its only reader for requests: no
// screen puts a token into its parameters.
#include <string>

namespace session_token {

// A login completed with this token; an empty one ends the session instead.
void loggedIn(const std::string& token);
// The session ended: the token goes, so the next account's requests cannot
// carry it.
void loggedOut();
// The token of the running session; empty when none.
std::string current();

}  // namespace session_token
