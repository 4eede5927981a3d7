/*
 * Scoped helpers whose destructors undo what their constructors did: a folder made is removed, the
 * process's working folder is put back, a log sink is taken off. The destructors that touch the
 * file system take errors as codes and drop them, so a failed cleanup goes unnoticed. Log lines
 * arrive through the sink and are read by the test, both under one mutex.
 */
#include "TestSupport.h"

#include <fstream>
#include <random>

#include "core/Log.h"

namespace ge::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
    std::random_device rd;
    std::mt19937_64 rng(rd());
    for (;;) {
        auto candidate = parent / ("ge-test-" + std::to_string(rng()));
        std::error_code ec;
        // False for a name already taken, so a collision draws another number and a folder found
        // there is never adopted, nor later removed.
        if (std::filesystem::create_directory(candidate, ec)) {
            _path = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    auto full = _path / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    _previous = std::filesystem::current_path(ec);
    std::filesystem::current_path(folder, ec);
}

WorkingFolder::~WorkingFolder() {
    std::error_code ec;
    // Empty when the constructor could not read the working folder: there is nothing to go back
    // to.
    if (!_previous.empty()) std::filesystem::current_path(_previous, ec);
}

LogCapture::LogCapture() {
    _sinkId = ge::addLogSink([this](std::string_view line) {
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.emplace_back(line);
    });
}

LogCapture::~LogCapture() { ge::removeLogSink(_sinkId); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

bool LogCapture::contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const auto& line : _lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.clear();
}

}  // namespace ge::test
