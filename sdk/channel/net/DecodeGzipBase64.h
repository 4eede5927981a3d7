#pragma once
// The channel server's body codec. A request body is the parameters' compact
// JSON in Base64 (64-character lines joined by CR LF), each character shifted
// by a repeating 64-entry key table and written as a decimal number ("x",
// numbers joined by "_", "y"), the whole gzipped. Replies come back the same
// way, but their Base64 must be one line. Byte strings travel as std::string;
// nullopt stands for "no data" and every failure gives nullopt with at most
// one log line.
#include <optional>
#include <string>
#include <vector>

#include "core/Value.h"

class DecodeGzipBase64 {
public:
    // The request body for a JSON-representable value, or nullopt when it
    // cannot be serialised, the key table is not set or compression fails.
    static std::optional<std::string> codingJSON(const ge::Value& object);
    // The JSON value of a scrambled reply, or nullopt.
    static std::optional<ge::Value> decodingJSON(const std::optional<std::string>& data);
    // The JSON value of a reply that is only gzipped (or zlib-wrapped) JSON.
    static std::optional<ge::Value> zoq_decodingJSON(const std::optional<std::string>& data);
    // One entry per UTF-16 code unit of the UTF-8 text; empty for an empty
    // or ill-formed text.
    static std::vector<char16_t> getArrayFromStr(const std::string& text);
    // The key table (64 units from the settings), built anew on each call;
    // empty, with a log line, when the setting does not hold 64 units.
    static std::vector<char16_t> getArray();

    // The server's side of the same codec (also used by tests): a reply body
    // in one line of Base64, and a lenient request decoder that drops the
    // line breaks before reading the Base64.
    static std::optional<std::string> encodeReply(const ge::Value& object);
    static std::optional<ge::Value> decodeRequestLeniently(const std::optional<std::string>& data);
};

class zoqLFCGzipUtillity {
public:
    // One gzip member holding `data`; nullopt (with a log line) for empty
    // input or a zlib failure.
    static std::optional<std::string> gzipData(const std::optional<std::string>& data);
    // The inflated bytes of a gzip member or a zlib stream (the header tells
    // which); empty input is given back unchanged; nullopt for anything
    // else that does not inflate to its end.
    static std::optional<std::string> uncompressZippedData(const std::optional<std::string>& data);
};
