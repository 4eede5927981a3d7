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

#include "CountingFileUtils.h"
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
