#pragma once
// Helpers shared by the test suites.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace ge::test {

// A fresh folder under the system temp folder, removed on destruction.
class TempDir {
public:
    TempDir();
    // A folder of its own inside `parent`.
    explicit TempDir(const std::filesystem::path& parent);
    ~TempDir();
    const std::filesystem::path& path() const { return _path; }
    std::string str() const { return _path.string(); }
    // Writes a file (creating parent folders) and returns its full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path _path;
};

// Makes `folder` the process's working folder while it lives: what code
// under test writes to a relative path (a script's path, a sweep's value)
// lands in the test's own folder, not in the build tree.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    // The working folder before this one.
    const std::filesystem::path& previous() const { return _previous; }

private:
    std::filesystem::path _previous;
};

// Collects every log line written while it lives (lines keep no "\n").
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
    void clear();

private:
    int _sinkId;
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace ge::test
