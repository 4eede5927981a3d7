#pragma once
// What the armature suites share: a folder of armature files with the
// sheets they name, file access that counts reads (and notes the thread of
// each), reading a document straight into the data manager, and record
// comparisons.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "armature/ArmatureData.h"
#include "armature/ArmatureDataManager.h"
#include "armature/DataReaderHelper.h"
#include "core/FileUtils.h"
#include "platform-linux/FileUtilsLinux.h"

namespace ge::test {

inline std::string readFixture(const std::string& relative) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/" + relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Resource-root file access that counts whole-file reads per full path and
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

private:
    static std::string baseName(const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    mutable std::mutex _mutex;
    std::map<std::string, int> _reads;
    std::map<std::string, std::vector<std::thread::id>> _threads;
};

// A temp folder of armature files (and the sheet hero0.plist/png they list)
// as the resource root, read through CountingFileUtils; the data manager
// is destroyed first on the way out.
class ArmatureFolder {
public:
    ArmatureFolder() {
        for (const char* name : {"hero.ExportJson", "hero.xml", "hero.csb"}) {
            dir.write(name, readFixture(std::string("armature/") + name));
        }
        dir.write("hero0.plist", readFixture("sheets/sheet-v2.plist"));
        dir.write("sheet.png", readFixture("sheets/sheet.png"));
        dir.write("hero0.png", readFixture("sheets/sheet.png"));
        if (const char* root = std::getenv("GE_RESOURCE_ROOT")) _oldRoot = root;
        setenv("GE_RESOURCE_ROOT", dir.str().c_str(), 1);
        FileUtils::destroyInstance();
        FileUtils::setCreator([]() -> FileUtils* { return new CountingFileUtils(); });
        files = static_cast<CountingFileUtils*>(FileUtils::getInstance());
    }
    ~ArmatureFolder() {
        studio::ArmatureDataManager::destroyInstance();
        FileUtils::destroyInstance();
        FileUtils::setCreator([]() -> FileUtils* { return new FileUtilsLinux(); });
        if (_oldRoot) {
            setenv("GE_RESOURCE_ROOT", _oldRoot->c_str(), 1);
        } else {
            unsetenv("GE_RESOURCE_ROOT");
        }
    }
    ArmatureFolder(const ArmatureFolder&) = delete;
    ArmatureFolder& operator=(const ArmatureFolder&) = delete;

    TempDir dir;
    CountingFileUtils* files = nullptr;

private:
    std::optional<std::string> _oldRoot;
};

// Reads a document of the given form on this thread into the data manager,
// filed under `path`; returns the reader's result.
inline bool readXml(const std::string& text, const std::string& path = "test.xml") {
    studio::DataReaderHelper::ReadContext context;
    context.filePath = path;
    context.basePath = studio::DataReaderHelper::basePathOf(path);
    return studio::DataReaderHelper::readXmlDocument(text, &context);
}

inline studio::ArmatureDataManager* manager() { return studio::ArmatureDataManager::getInstance(); }

}  // namespace ge::test
