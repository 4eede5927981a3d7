#pragma once
// Verifying studio flatbuffers documents before a reader touches them: the
// document's own tables, then every node's option table as the type its
// class reads (Options.data records no type). A table that is not of its
// class's type is refused, never reinterpreted.
#include <cstddef>
#include <cstdint>
#include <string>

#include <flatbuffers/flatbuffers.h>

namespace studio::csb {

// The option table type's name for a node class ("Button" ->
// "ButtonOptions", "Panel" -> "LayoutOptions", "Node" -> "CommonNodeOptions");
// "" for a class this engine has no table for.
std::string optionsTypeOf(const std::string& className);

// Verifies `table` (inside the verifier's buffer) as the option table of
// `className`. A class without a known table only needs a table header.
bool verifyOptions(flatbuffers::Verifier& verifier, const std::string& className, const flatbuffers::Table* table);

// The whole document: CsbDocument, then each node's options by class.
// False for a truncated, damaged or mistyped buffer.
bool verifyDocument(const uint8_t* data, size_t size);

}  // namespace studio::csb
