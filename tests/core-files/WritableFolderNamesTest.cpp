// The writable folder however it is named: through "..", ".", repeated and
// trailing slashes, relative to the working folder, through a link, and by
// every door that names it (an instance's own folders, its setter, the
// process-wide folder, the environment). The folder is named once, resolved:
// every name inside it passes the folder check, and a name that really
// leaves it stays refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "TestSupport.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "platform-linux/FileUtilsLinux.h"

namespace {

namespace fs = std::filesystem;

bool hasParentComponent(const std::string& path) {
    for (const auto& part : fs::path(path)) {
        if (part == "..") return true;
    }
    return false;
}

// One way a launcher or the game names the writable folder; answers the
// instance that got the name.
struct Door {
    const char* name;
    std::function<std::unique_ptr<ge::FileUtilsLinux>(const std::string& root, const std::string& spelling)> open;
};

const Door kDoors[] = {
    {"an instance's own folders",
     [](const std::string& root, const std::string& spelling) {
         return std::make_unique<ge::FileUtilsLinux>(root, spelling);
     }},
    {"setWritablePath",
     [](const std::string& root, const std::string& spelling) {
         auto files = std::make_unique<ge::FileUtilsLinux>(root, root + "/../first-writable");
         files->setWritablePath(spelling);
         return files;
     }},
    {"the process-wide folder (--writable)",
     [](const std::string&, const std::string& spelling) {
         ge::FileUtilsLinux::setDefaultWritablePath(spelling);
         auto files = std::make_unique<ge::FileUtilsLinux>();
         ge::FileUtilsLinux::setDefaultWritablePath("");
         return files;
     }},
    {"GE_WRITABLE_PATH",
     [](const std::string&, const std::string& spelling) {
         setenv("GE_WRITABLE_PATH", spelling.c_str(), 1);
         auto files = std::make_unique<ge::FileUtilsLinux>();
         unsetenv("GE_WRITABLE_PATH");
         return files;
     }},
};

class WritableFolderNames : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "work");
        fs::create_directories(dir.path() / "root");
        fs::create_directories(dir.path() / "real" / "deep");
        fs::create_directories(dir.path() / "outside");
        fs::create_directory_symlink(dir.path() / "real" / "deep", dir.path() / "link");
    }

    ge::test::TempDir dir;
};

TEST_F(WritableFolderNames, EverySpellingNamesTheFolderOnceAndEveryNameInsideItPasses) {
    ge::test::WorkingFolder working(dir.path() / "work");
    const std::string d = dir.str();
    struct Spelling {
        std::string given;
        std::string expected;  // getWritablePath()
    } spellings[] = {
        {"../saves", d + "/saves/"},
        {"../saves/", d + "/saves/"},
        {"../saves//", d + "/saves/"},
        {"./../work/../saves", d + "/saves/"},
        {d + "/work/../saves", d + "/saves/"},
        {d + "/work/./../saves///", d + "/saves/"},
        {d + "//work//..//saves", d + "/saves/"},
        // What does not exist yet is folded by its text, and not made.
        {d + "/not-made/../saves", d + "/saves/"},
        // ".." after a link is the parent of the link's target, as the
        // system sees it.
        {d + "/link/../saves", d + "/real/saves/"},
        // Without "..", a name keeps its spelling, links and all.
        {"saves", d + "/work/saves/"},
        {d + "/link", d + "/link/"},
    };
    const std::string root = d + "/root";
    for (const Door& door : kDoors) {
        for (const Spelling& s : spellings) {
            SCOPED_TRACE(std::string(door.name) + ": " + s.given);
            std::unique_ptr<ge::FileUtilsLinux> files = door.open(root, s.given);
            ASSERT_TRUE(files->init());
            const std::string folder = files->getWritablePath();
            EXPECT_EQ(folder, s.expected);
            EXPECT_FALSE(hasParentComponent(folder));
            EXPECT_TRUE(fs::is_directory(folder));
            // A link inside the folder that leads out of it.
            std::error_code ignored;
            fs::create_directory_symlink(dir.path() / "outside", folder + "out", ignored);

            ge::test::LogCapture log;
            const std::string real = fs::canonical(folder).string() + "/";
            for (const std::string& inside : {std::string("save.plist"), folder + "save.plist", folder,
                                              folder.substr(0, folder.size() - 1), folder + "slot/1.plist",
                                              real + "save.plist"}) {
                EXPECT_NE(files->checkedWritablePath(inside), "") << inside;
            }
            EXPECT_EQ(files->checkedWritablePath("save.plist"), folder + "save.plist");
            EXPECT_FALSE(log.contains("refused a path outside the writable folder"));
            for (const std::string& outside : {folder + "../escape", std::string("../escape"),
                                               std::string("slot/../../escape"), folder + "slot/../save.plist",
                                               std::string("out/x"), folder + "out/x", d + "/outside/x"}) {
                EXPECT_EQ(files->checkedWritablePath(outside), "") << outside;
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "not-made"));
}

// A folder named through ".." can be the parent of the resource root or a
// sibling of the working folder: the check of a path in any folder (a
// download's storage folder) resolves the folder the same way.
TEST_F(WritableFolderNames, AStorageFolderNamedThroughDotDotTakesItsFiles) {
    const std::string storage = dir.str() + "/work/../storage/";
    fs::create_directories(dir.path() / "storage");
    EXPECT_EQ(ge::FileUtils::checkedPathInFolder(storage, "pack/a.png"), storage + "pack/a.png");
    EXPECT_EQ(ge::FileUtils::checkedPathInFolder(storage, storage + "pack/a.png"), storage + "pack/a.png");
    EXPECT_EQ(ge::FileUtils::checkedPathInFolder(storage, dir.str() + "/storage/pack/a.png"),
              dir.str() + "/storage/pack/a.png");
    EXPECT_EQ(ge::FileUtils::checkedPathInFolder(storage, "../work/a.png"), "");
    EXPECT_EQ(ge::FileUtils::checkedPathInFolder(storage, storage + "../work/a.png"), "");
    EXPECT_EQ(ge::FileUtils::checkedPathInFolder(storage, dir.str() + "/work/a.png"), "");
}

TEST(ResolvedPath, WhatTheSystemMakesOfAName) {
    ge::test::TempDir dir;
    const std::string d = ge::resolvedPath(dir.str());
    fs::create_directories(dir.path() / "real" / "deep");
    fs::create_directory_symlink(dir.path() / "real" / "deep", dir.path() / "link");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    dir.write("file.txt", "x");
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {d, d},
        {d + "/", d},
        {d + "/real/./deep//", d + "/real/deep"},
        {d + "/link", d + "/real/deep"},
        {d + "/link/..", d + "/real"},
        {d + "/link/../new/x", d + "/real/new/x"},
        {d + "/new/../other", d + "/other"},
        {d + "/new/a/../../..", dir.path().parent_path().string()},
        {"/", "/"},
        {"/..", "/"},
        {d + "/dangling", ""},
        {d + "/dangling/x", ""},
        {d + "/file.txt/x", ""},
        {"", ""},
        {std::string("/tmp\0/x", 7), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ge::resolvedPath(c.name), c.expected) << c.name;
    ge::test::WorkingFolder working(dir.path() / "real");
    EXPECT_EQ(ge::resolvedPath("deep/../x"), d + "/real/x");
}

}  // namespace
