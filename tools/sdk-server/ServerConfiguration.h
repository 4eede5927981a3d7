#pragma once
// What ge-sdk-server answers, read from a JSON file:
//
//   {
//     "saltWord": "eightlet",
//     "replies": {
//       "/init?": {"status": 200, "body": {"status": 1, "data": {}}},
//       "/account/channelLogin?": {"body": "{\"status\":\"1\"}"}
//     }
//   }
//
// "saltWord" is the envelope's salt the clients share; each reply has an
// HTTP status (default 200) and a body, sent as it stands when it is a
// string and written as JSON otherwise. Paths without a reply get 404.
#include <map>
#include <string>

#include "LocalSdkServer.h"

namespace sdktest {

struct ServerConfiguration {
    std::string saltWord;
    std::map<std::string, CannedReply> replies;
};

// The configuration the text holds; false, with the reason in `error`,
// when it is not one.
bool readServerConfiguration(const std::string& text, ServerConfiguration* configuration, std::string* error);

}  // namespace sdktest
