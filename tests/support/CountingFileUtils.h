#pragma once
// File access that counts whole-file reads per base name and notes the
// thread of each read, for tests that show how often a file is read; it can
// also hold a loader thread's look-up at one candidate path, so a test can
// change the search while the look-up is under way. Install it with
// CountingFiles (or FileUtils::setCreator) before the first use of the file
// utilities.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/FileUtils.h"
#include "platform-linux/FileUtilsLinux.h"

namespace ge::test {

// Resource-root file access that counts whole-file reads per base name and
// notes the thread of each read.
class CountingFileUtils : public FileUtilsLinux {
public:
    Data getDataFromFile(const std::string& filename) override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_reads[baseName(filename)];
            _threads[baseName(filename)].push_back(std::this_thread::get_id());
        }
        return FileUtilsLinux::getDataFromFile(filename);
    }
    ValueMap getValueMapFromFile(const std::string& filename) override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _threads[baseName(filename)].push_back(std::this_thread::get_id());
        }
        return FileUtilsLinux::getValueMapFromFile(filename);
    }
    // Reads of files of this base name.
    int reads(const std::string& name) const {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _reads.find(name);
        return it == _reads.end() ? 0 : it->second;
    }
    // The threads that read files of this base name (property lists included).
    std::vector<std::thread::id> threads(const std::string& name) const {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _threads.find(name);
        return it == _threads.end() ? std::vector<std::thread::id>() : it->second;
    }

    // The first look-up on a thread other than this one (the creator's) to
    // try a candidate path ending with `candidateEnd` stops there twice:
    // before the candidate is tried (stop 1) and after (stop 2), each until
    // the test lets it go on (or 10 s have passed, so a failed test never
    // hangs the worker).
    void holdLoaderAt(const std::string& candidateEnd) {
        std::lock_guard<std::mutex> lock(_gateMutex);
        _holdAt = candidateEnd;
        _reached = _allowed = 0;
    }
    // Waits until the held look-up has reached `stop`; false after 10 s.
    bool waitForStop(int stop) {
        std::unique_lock<std::mutex> lock(_gateMutex);
        return _gate.wait_for(lock, std::chrono::seconds(10), [&] { return _reached >= stop; });
    }
    // Lets the held look-up go on past its current stop.
    void goOn() {
        std::lock_guard<std::mutex> lock(_gateMutex);
        ++_allowed;
        _gate.notify_all();
    }

protected:
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override {
        const std::string candidate = directory + filename;
        const bool held = takeHold(candidate);
        if (held) stopAt(1);
        std::string found = FileUtilsLinux::getFullPathForDirectoryAndFilename(directory, filename);
        if (held) stopAt(2);
        return found;
    }

private:
    bool takeHold(const std::string& candidate) const {
        std::lock_guard<std::mutex> lock(_gateMutex);
        if (_holdAt.empty() || std::this_thread::get_id() == _creator || candidate.size() < _holdAt.size() ||
            candidate.compare(candidate.size() - _holdAt.size(), _holdAt.size(), _holdAt) != 0) {
            return false;
        }
        _holdAt.clear();  // one look-up only
        return true;
    }
    void stopAt(int stop) const {
        std::unique_lock<std::mutex> lock(_gateMutex);
        _reached = stop;
        _gate.notify_all();
        _gate.wait_for(lock, std::chrono::seconds(10), [&] { return _allowed >= stop; });
    }

    static std::string baseName(const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    mutable std::mutex _mutex;
    std::map<std::string, int> _reads;
    std::map<std::string, std::vector<std::thread::id>> _threads;

    const std::thread::id _creator = std::this_thread::get_id();
    mutable std::mutex _gateMutex;
    mutable std::condition_variable _gate;
    mutable std::string _holdAt;
    mutable int _reached = 0;
    int _allowed = 0;
};

// The counting file access as the process's file utilities while it lives;
// the plain Linux ones again afterwards.
class CountingFiles {
public:
    CountingFiles() {
        FileUtils::destroyInstance();
        FileUtils::setCreator([]() -> FileUtils* { return new CountingFileUtils(); });
        files = static_cast<CountingFileUtils*>(FileUtils::getInstance());
    }
    ~CountingFiles() {
        FileUtils::destroyInstance();
        FileUtils::setCreator([]() -> FileUtils* { return new FileUtilsLinux(); });
    }
    CountingFiles(const CountingFiles&) = delete;
    CountingFiles& operator=(const CountingFiles&) = delete;

    CountingFileUtils* files = nullptr;
};

}  // namespace ge::test
