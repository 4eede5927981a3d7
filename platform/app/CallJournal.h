#pragma once
// One ordered record of the calls that the stand-in SDKs receive, shared by
// all of them, so tests can check the order in which the shell reaches
// several receivers. Main thread only.
#include <string>
#include <vector>

namespace platform {

class CallJournal {
public:
    static CallJournal& shared();

    void record(const std::string& call) { _entries.push_back(call); }
    const std::vector<std::string>& entries() const { return _entries; }
    void clear() { _entries.clear(); }

private:
    CallJournal() = default;
    std::vector<std::string> _entries;
};

}  // namespace platform
