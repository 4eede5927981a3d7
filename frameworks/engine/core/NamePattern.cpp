#include "core/NamePattern.h"

#include <re2/re2.h>

namespace ge {

namespace {
// What one compiled pattern may take (RE2 gives two thirds to the program
// and the rest to the matching automaton's cache); a pattern needing more is
// refused when compiled.
constexpr int64_t kPatternMemory = 8 << 20;
}  // namespace

NamePattern::NamePattern(std::unique_ptr<re2::RE2> compiled) : _compiled(std::move(compiled)) {}

NamePattern::~NamePattern() = default;

std::unique_ptr<NamePattern> NamePattern::compile(const std::string& pattern, std::string& error) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);  // the caller logs the refusal once, with its context
    options.set_max_mem(kPatternMemory);
    auto compiled = std::make_unique<re2::RE2>(pattern, options);
    if (!compiled->ok()) {
        error = compiled->error();
        return nullptr;
    }
    return std::unique_ptr<NamePattern>(new NamePattern(std::move(compiled)));
}

bool NamePattern::matchesWhole(const std::string& text) const { return RE2::FullMatch(text, *_compiled); }

}  // namespace ge
