#pragma once
// The platform's JSON writer and reader on the engine's variant: objects are
// ValueMaps, arrays ValueVectors, JSON null a Value of type NONE.
#include <optional>
#include <string>

#include "core/Value.h"

namespace platform::json {

// The JSON text of `value` (UTF-8). Pretty: indented, one member per line,
// members in key order. nullopt for what JSON cannot hold (a map with
// integer keys, a number that is not finite).
std::optional<std::string> write(const ge::Value& value, bool pretty);

// The value a JSON text holds (any JSON value at the top), or nullopt when
// the text is not JSON or nests too deep.
std::optional<ge::Value> read(const std::string& text);

}  // namespace platform::json
