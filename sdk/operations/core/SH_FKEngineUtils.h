#pragma once
// General routines of the SDK: sorted values, timestamps, JSON texts and URL
// encoding. (Its view snapshot, photo-album, alert and top-controller
// routines need the SDK's view layer.)
#include <optional>
#include <string>

#include "core/Value.h"

class SH_FKEngineUtils {
public:
    static int SH_getCurrentConnectStyle() { return 1; }
    // The values ordered by their keys (ascending text order).
    static ge::ValueVector SH_sortedDict(const ge::ValueMap& dictionary);
    // Seconds since 1970, rounded, as text.
    static std::string SH_currentTimestamp();
    // The dictionary's JSON text without line feeds or spaces between its
    // tokens (spaces inside strings are kept).
    static std::string SH_convertToJsonData(const ge::ValueMap& dictionary);
    // The text with every line feed and then every space removed.
    static std::string SH_replaceString(const std::string& text);
    // The JSON value of the text; nullopt (logged) when it is not JSON.
    static std::optional<ge::Value> SH_dictionaryWithJsonString(const std::string& text);
    // Every character outside the URL-allowed set and every character of
    // "!*'();:@&=+$,/?%#[]" percent-encoded.
    static std::string SH_URLEncode(const std::string& text);
};
