#pragma once
// Regular expressions that scripts and content files hand to the engine (node
// name searches). Matching must end in bounded stack and time whatever the
// pattern and the text: std::regex recurses once per character and ran out of
// stack on a long name, and backtracks without limit on patterns such as
// "(a*)*b". This matcher (RE2 underneath) runs as an automaton, in time linear
// in the text and in stack that depends on neither; patterns it cannot
// compile within its memory budget, and the few constructs that need
// backtracking (back-references, look-ahead), are refused when compiled.
//
// Text and pattern are bytes (Latin-1), as std::regex read them: "." is one
// byte, and UTF-8 in a pattern matches the same bytes in a name.
#include <memory>
#include <string>

namespace re2 {
class RE2;
}

namespace ge {

class NamePattern {
public:
    // Compiles `pattern`; on failure returns null and sets `error` to why.
    static std::unique_ptr<NamePattern> compile(const std::string& pattern, std::string& error);
    ~NamePattern();

    // Whether the whole of `text` matches (as std::regex_match).
    bool matchesWhole(const std::string& text) const;

private:
    explicit NamePattern(std::unique_ptr<re2::RE2> compiled);
    std::unique_ptr<re2::RE2> _compiled;
};

}  // namespace ge
