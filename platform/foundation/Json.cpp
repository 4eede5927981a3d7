/*
 * Turns ge::Value trees into JSON text and back. write() picks a compact or an indented rapidjson
 * writer and hands it to writeValue(), which walks the tree recursively and stops at the first
 * value it cannot express; the half-filled buffer is then dropped. read() parses the text into a
 * document first, and toValue() copies that into a new tree, so the result does not refer to the
 * parser's memory. No state is kept between calls.
 */
#include "foundation/Json.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/JsonReader.h"

namespace platform::json {
namespace {

// A template because the pretty and the plain writer are separate types whose calls are not
// virtual. A false from a nested value ends every enclosing level too.
template <class Writer>
bool writeValue(Writer& writer, const ge::Value& value) {
    using Type = ge::Value::Type;
    switch (value.getType()) {
        case Type::NONE:
            return writer.Null();
        case Type::BYTE:
        case Type::INTEGER:
            return writer.Int64(value.asInt64());
        case Type::FLOAT:
        case Type::DOUBLE: {
            double number = value.asDouble();
            // JSON has no NaN or infinity, so one such number anywhere in the tree fails the whole
            // write.
            return std::isfinite(number) && writer.Double(number);
        }
        case Type::BOOLEAN:
            return writer.Bool(value.asBool());
        case Type::STRING: {
            const std::string& text = value.asString();
            return writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
        case Type::VECTOR: {
            writer.StartArray();
            for (const ge::Value& item : value.asValueVector()) {
                if (!writeValue(writer, item)) return false;
            }
            return writer.EndArray();
        }
        case Type::MAP: {
            const ge::ValueMap& map = value.asValueMap();
            std::vector<const std::string*> keys;
            keys.reserve(map.size());
            for (const auto& entry : map) keys.push_back(&entry.first);
            // Sorting pointers avoids copying the keys. The order is by byte value, so b, a, B
            // comes out as B, a, b, whatever order the map iterates in.
            std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
            writer.StartObject();
            for (const std::string* key : keys) {
                writer.Key(key->data(), static_cast<rapidjson::SizeType>(key->size()));
                if (!writeValue(writer, map.at(*key))) return false;
            }
            return writer.EndObject();
        }
        case Type::INT_KEY_MAP:
            return false;
    }
    return false;
}

ge::Value toValue(const rapidjson::Value& json) {
    if (json.IsObject()) {
        ge::ValueMap map;
        for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
            // A repeated name overwrites the value stored before it, so the last one wins.
            map[std::string(it->name.GetString(), it->name.GetStringLength())] = toValue(it->value);
        }
        return ge::Value(std::move(map));
    }
    if (json.IsArray()) {
        ge::ValueVector items;
        items.reserve(json.Size());
        for (const auto& item : json.GetArray()) items.push_back(toValue(item));
        return ge::Value(std::move(items));
    }
    if (json.IsString()) return ge::Value(std::string(json.GetString(), json.GetStringLength()));
    if (json.IsBool()) return ge::Value(json.GetBool());
    // Tested before IsNumber(), which is true for integers too: 7 stays an integer, while 7.0 and
    // 9223372036854775808, one past the int64 range, become doubles.
    if (json.IsInt64()) return ge::Value(static_cast<int64_t>(json.GetInt64()));
    if (json.IsNumber()) return ge::Value(json.GetDouble());
    return ge::Value();
}

}  // namespace

std::optional<std::string> write(const ge::Value& value, bool pretty) {
    rapidjson::StringBuffer buffer;
    bool ok;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 2);
        ok = writeValue(writer, value);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        ok = writeValue(writer, value);
    }
    if (!ok) return std::nullopt;
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<ge::Value> read(const std::string& text) {
    rapidjson::Document document;
    if (!ge::json::parseDocument(text.data(), text.size(), &document)) return std::nullopt;
    return toValue(document);
}

}  // namespace platform::json
