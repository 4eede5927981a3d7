#pragma once
// Verifying studio flatbuffers documents as they are read. The document's
// own tables are verified before a reader touches them (verifyDocument);
// the node tree is verified entry by entry as a walk reaches it
// (verifyEntry), so the walk's own depth limit is the one that counts and an
// entry shared by many parents costs no more than the walk itself; an
// entry's option table is verified as the type of the reader that reads it
// (verifyOptionsAs: Options.data records no type). A table that is not of
// that type, or a reader that names no type, is refused: a table is never
// reinterpreted.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <flatbuffers/flatbuffers.h>

namespace ge {
class Data;
}

namespace studio::csb {

struct NodeTree;

// The option table type's name for a node class ("Button" ->
// "ButtonOptions", "Panel" -> "LayoutOptions", "Node" and "Widget" ->
// "CommonNodeOptions"); "" for a class this engine has no table for.
std::string optionsTypeOf(const std::string& className);

// Verifies `table` (inside the verifier's buffer) as an option table of the
// type named `typeName` ("ButtonOptions"); false for an unknown name.
bool verifyOptionsAs(flatbuffers::Verifier& verifier, const std::string& typeName, const flatbuffers::Table* table);

// The same check found once for a type name, for a walk that meets the type
// many times; null for an unknown name.
using OptionsVerifier = bool (*)(flatbuffers::Verifier& verifier, const flatbuffers::Table* table);
OptionsVerifier optionsVerifierOf(const std::string& typeName);

// Verifies `table` as the option table of `className` (optionsTypeOf); a
// class without a known table is refused.
bool verifyOptions(flatbuffers::Verifier& verifier, const std::string& className, const flatbuffers::Table* table);

// The document's own tables (sheets, images, action) and where its node tree
// starts. False for a truncated, damaged or mistyped buffer.
bool verifyDocument(const uint8_t* data, size_t size);

// The bytes of the document at `fullPath`, read and verified
// (verifyDocument) once per load (ge::LoadBudget::readOnce): every entry of
// a load that names the file walks the same bytes. Null, logged with
// `shownName`, for a missing or invalid document.
std::shared_ptr<const ge::Data> readDocument(const std::string& fullPath, const std::string& shownName);
// One entry of the node tree: its strings, its list of children (not the
// children themselves), its Options table and the header of the option
// table it holds.
bool verifyEntry(flatbuffers::Verifier& verifier, const NodeTree* entry);

// A verifier for a walk over a whole document: entries shared by many
// parents are verified each time they are reached, so the table count is
// left to the load's budget.
flatbuffers::Verifier walkVerifier(const uint8_t* data, size_t size);

}  // namespace studio::csb
