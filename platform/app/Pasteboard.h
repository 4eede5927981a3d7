#pragma once
// The general pasteboard: the text the app last copied (kept for the run;
// tests read it). Main thread only.
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    static Pasteboard& general();
    void setString(const std::string& text) { _text = text; }
    const std::optional<std::string>& string() const { return _text; }
    void clear() { _text.reset(); }

private:
    std::optional<std::string> _text;
};

}  // namespace platform
