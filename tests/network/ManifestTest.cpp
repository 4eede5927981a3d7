#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "EngineTest.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/RefPtr.h"
#include "network/Manifest.h"

using namespace ge;
using ge::extension::Manifest;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ManifestTest : public test::EngineTest {
protected:
    // A manifest read from `json`, written as `name` in the temp folder.
    RefPtr<Manifest> load(const std::string& json, const std::string& name = "project.manifest") {
        auto manifest = RefPtr<Manifest>::adopt(new Manifest());
        manifest->parseManifestFile(dir.write(name, json));
        return manifest;
    }
    test::TempDir dir;
};

TEST_F(ManifestTest, KeysAreReadWithTheirFallbacks) {
    auto m = load(R"({
        "packageUrl": "http://cdn/p", "remoteManifestUrl": "http://cdn/project.manifest",
        "remoteVersionUrl": "http://cdn/version.manifest", "version": "1.0", "engineVersion": "e3",
        "groupVersions": {"a": "1", "b": 2},
        "assets": {
            "k1": {"md5": "aa", "compressed": 1, "downloadState": 1},
            "k2": {"md5": "bb", "path": "dir/k2.zip", "compressed": true},
            "k1": {"md5": "duplicate"}
        },
        "searchPaths": ["a", 5, "b/"],
        "other": {"kept": true}
    })");
    ASSERT_TRUE(m->isLoaded());
    EXPECT_TRUE(m->isVersionLoaded());
    EXPECT_EQ(m->getPackageUrl(), "http://cdn/p/");
    EXPECT_EQ(m->getManifestFileUrl(), "http://cdn/project.manifest");
    EXPECT_EQ(m->getVersionFileUrl(), "http://cdn/version.manifest");
    EXPECT_EQ(m->getVersion(), "1.0");
    EXPECT_EQ(m->getEngineVersion(), "e3");
    EXPECT_EQ(m->getGroups(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m->getGroupVersions().at("a"), "1");
    EXPECT_EQ(m->getGroupVersions().at("b"), "0");
    const auto& assets = m->getAssets();
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets.at("k1").md5, "aa");  // the first occurrence wins
    EXPECT_EQ(assets.at("k1").path, "k1");
    EXPECT_FALSE(assets.at("k1").compressed);
    EXPECT_EQ(assets.at("k1").downloadState, Manifest::DownloadState::IN_PROGRESS);
    EXPECT_EQ(assets.at("k2").path, "dir/k2.zip");
    EXPECT_TRUE(assets.at("k2").compressed);
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string>{"a", "b/"}));
    EXPECT_EQ(m->getManifestRoot(), dir.str() + "/");
}

TEST_F(ManifestTest, PackageUrlGetsOneTrailingSlash) {
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"cdn/p", "cdn/p/"}, {"cdn/p/", "cdn/p/"}, {"", ""}};
    for (const Case& c : cases) {
        auto m = load(std::string(R"({"packageUrl": ")") + c.value + "\"}");
        EXPECT_EQ(m->getPackageUrl(), c.expected) << c.value;
    }
}

TEST_F(ManifestTest, VersionsCompareAsWholeTexts) {
    auto v = [&](const std::string& version, const std::string& groups) {
        return load(R"({"version": ")" + version + R"(", "groupVersions": )" + groups + "}");
    };
    EXPECT_TRUE(v("1.0", R"({"a": "1"})")->sameVersionAs(v("1.0", R"({"a": "1"})").get()));
    EXPECT_FALSE(v("1.0", "{}")->sameVersionAs(v("1.00", "{}").get()));
    EXPECT_FALSE(v("1", R"({"a": "1", "b": "2"})")->sameVersionAs(v("1", R"({"b": "2", "a": "1"})").get()));
    EXPECT_FALSE(v("1", R"({"a": "1"})")->sameVersionAs(v("1", R"({"a": "2"})").get()));
    EXPECT_FALSE(v("1", R"({"a": "1"})")->sameVersionAs(v("1", "{}").get()));
}

TEST_F(ManifestTest, DiffComparesChecksumsOnly) {
    auto a = load(R"({"assets": {"same": {"md5": "1", "path": "x"}, "changed": {"md5": "1"}, "gone": {"md5": "g"}}})",
                  "a.manifest");
    auto b = load(R"({"assets": {"same": {"md5": "1", "path": "y", "compressed": true, "downloadState": 2},
                                 "changed": {"md5": "2", "path": "c2"}, "new": {"md5": "n"}}})",
                  "b.manifest");
    auto diff = a->diffAssets(b.get());
    ASSERT_EQ(diff.size(), 3u);
    EXPECT_EQ(diff.at("changed").kind, Manifest::DiffType::CHANGED_ASSET);
    EXPECT_EQ(diff.at("changed").entry.path, "c2");  // the other's entry
    EXPECT_EQ(diff.at("gone").kind, Manifest::DiffType::REMOVED_ASSET);
    EXPECT_EQ(diff.at("gone").entry.md5, "g");
    EXPECT_EQ(diff.at("new").kind, Manifest::DiffType::NEW_ASSET);
    EXPECT_TRUE(a->diffAssets(a.get()).empty());
}

TEST_F(ManifestTest, DownloadStatesAreRecordedInTheSavedDocument) {
    auto m = load(R"({"packageUrl": "cdn/p", "assets": {"k": {"md5": "1", "extra": [1, 2]}, "done": {"downloadState": 2}},
                     "custom": "kept"})");
    m->setAssetDownloadState("k", Manifest::DownloadState::IN_PROGRESS);
    m->setAssetDownloadState("unknown", Manifest::DownloadState::DONE);
    std::string saved = dir.str() + "/saved.manifest";
    ASSERT_TRUE(m->saveToFile(saved));
    std::string text = readFile(saved);
    EXPECT_NE(text.find("\"extra\": [\n                1,\n                2\n            ],\n            \"downloadState\": 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"packageUrl\": \"cdn/p\""), std::string::npos);  // as read
    EXPECT_NE(text.find("\"custom\": \"kept\""), std::string::npos);
    EXPECT_EQ(text.find("unknown"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    m->setAssetDownloadState("k", Manifest::DownloadState::DONE);
    ASSERT_TRUE(m->saveToFile(saved));
    auto again = RefPtr<Manifest>::adopt(new Manifest(saved));
    EXPECT_EQ(again->getAssets().at("k").downloadState, Manifest::DownloadState::DONE);
    text = readFile(saved);
    EXPECT_EQ(text.find("\"downloadState\": 1"), std::string::npos);  // the same member changed
    EXPECT_FALSE(std::filesystem::exists(saved + ".ge-tmp"));
}

TEST_F(ManifestTest, SavingIntoAMissingFolderFailsAndLeavesNothing) {
    auto m = load(R"({"assets": {}})");
    test::LogCapture log;
    EXPECT_FALSE(m->saveToFile(dir.str() + "/missing/project.manifest"));
    EXPECT_TRUE(log.contains("Manifest: can not write " + dir.str() + "/missing/project.manifest: errno 2"));
}

TEST_F(ManifestTest, UnfinishedAssetsBecomeDownloadUnits) {
    auto m = load(R"({"packageUrl": "http://cdn/p", "assets": {
        "a": {"path": "x/a.txt"}, "b": {"path": "b.txt", "downloadState": 1}, "c": {"downloadState": 2}}})");
    ge::extension::Downloader::DownloadUnits units;
    units["b"] = {"kept", "kept", "b", false};
    m->collectUnfinishedDownloads(units);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units["a"].srcUrl, "http://cdn/p/x/a.txt");
    EXPECT_EQ(units["a"].storagePath, dir.str() + "/x/a.txt");
    EXPECT_EQ(units["a"].customId, "a");
    EXPECT_FALSE(units["a"].resumeDownload);
    EXPECT_EQ(units["b"].srcUrl, "kept");  // a key already there stays
}

TEST_F(ManifestTest, SearchPathsGoInFrontInOrder) {
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> before = files->getSearchPaths();
    auto m = load(R"({"searchPaths": ["a", "b/"]})");
    m->prependToSearchPaths();
    std::vector<std::string> after = files->getSearchPaths();
    std::string root = dir.str() + "/";
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], root + "a/");
    EXPECT_EQ(after[1], root + "b/");
    EXPECT_EQ(after[2], root);
    files->setSearchPaths(before);
}

// A 70 KB manifest of 9,000 search paths would make every later lookup of a
// file not yet found walk them all: it adds each path once, 64 at most, and
// says so once; the paths a real manifest names keep their order.
TEST_F(ManifestTest, AManifestAddsABoundedNumberOfSearchPaths) {
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();
    std::string list = R"("first", "first")";
    for (int i = 0; i < 9000; ++i) list += ", \"p" + std::to_string(i) + "\"";
    ge::test::LogCapture log;
    auto m = load(R"({"searchPaths": [)" + list + "]}");
    ASSERT_TRUE(m->isLoaded());
    EXPECT_EQ(m->getSearchPaths().size(), Manifest::kMaxSearchPaths);
    EXPECT_EQ(m->getSearchPaths()[0], "first");
    EXPECT_EQ(m->getSearchPaths()[1], "p0");
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("the rest are left out") != std::string::npos; }),
              1);
    m->prependToSearchPaths();
    EXPECT_EQ(files->getSearchPaths().size(), before.size() + Manifest::kMaxSearchPaths + 1);
    files->setSearchPaths(before);
}

TEST_F(ManifestTest, ABareFileNameLeavesTheRootEmpty) {
    auto m = RefPtr<Manifest>::adopt(new Manifest());
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> before = files->getSearchPaths();
    std::vector<std::string> paths = before;
    paths.insert(paths.begin(), dir.str() + "/");
    files->setSearchPaths(paths);
    dir.write("bare.manifest", R"({"searchPaths": ["s"]})");
    m->parseManifestFile("bare.manifest");
    files->setSearchPaths(before);
    ASSERT_TRUE(m->isLoaded());
    EXPECT_EQ(m->getManifestRoot(), "");
}

TEST_F(ManifestTest, VersionFilesGiveVersionKeysOnly) {
    auto m = RefPtr<Manifest>::adopt(new Manifest());
    m->parseVersionFile(dir.write("version.manifest", R"({"version": "2", "packageUrl": "p", "assets": {"a": {}}})"));
    EXPECT_TRUE(m->isVersionLoaded());
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ(m->getVersion(), "2");
    EXPECT_EQ(m->getPackageUrl(), "");
    EXPECT_TRUE(m->getAssets().empty());
}

TEST_F(ManifestTest, UnreadableFilesLeaveItUnloaded) {
    struct Case {
        const char* content;
        const char* logged;  // empty: nothing logged
    } cases[] = {
        {nullptr, ""},
        {"", "Fail to retrieve local file content: "},
        {"{\"version\": 1.0,,}", "File parse error "},
        {"[1, 2]", ""},
        {"\"text\"", ""},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        std::string path = dir.str() + "/case.manifest";
        std::filesystem::remove(path);
        if (c.content) dir.write("case.manifest", c.content);
        auto m = RefPtr<Manifest>::adopt(new Manifest(path));
        EXPECT_FALSE(m->isLoaded()) << (c.content ? c.content : "(missing)");
        EXPECT_FALSE(m->isVersionLoaded());
        bool found = false;
        for (const std::string& line : log.lines()) found = found || line.rfind(c.logged, 0) == 0;
        if (*c.logged) {
            EXPECT_TRUE(found) << c.logged;
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST_F(ManifestTest, PathsLeavingTheStorageFolderAreRefused) {
    const char* bad[] = {"../x", "/etc/passwd", "a/../../x", "a\\b", "./a", "a//b", ""};
    for (const char* path : bad) {
        EXPECT_FALSE(Manifest::isContainedPath(path)) << path;
        std::string escaped;
        for (const char* c = path; *c; ++c) escaped += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
        auto m = load(std::string(R"({"assets": {"k": {"path": ")") + escaped + "\"}}}");
        EXPECT_FALSE(m->isLoaded()) << path;
        EXPECT_TRUE(m->getAssets().empty()) << path;
    }
    EXPECT_FALSE(load(R"({"searchPaths": ["../up"]})")->isLoaded());
    // An escaped zero byte ends the name early for the system: "..\0b" is "..".
    for (const std::string& path : {std::string("a/..\0b", 6), std::string("..\0", 3), std::string("a\0", 2)}) {
        EXPECT_FALSE(Manifest::isContainedPath(path)) << path.size();
    }
    EXPECT_FALSE(load(R"({"assets": {"k": {"path": "a/..\u0000b"}}})")->isLoaded());
    EXPECT_FALSE(load(R"({"assets": {"..\u0000": {"md5": "00"}}})")->isLoaded());
    EXPECT_FALSE(load(R"({"searchPaths": ["..\u0000"]})")->isLoaded());
    for (const char* good : {"a", "a/b.png", "dir/", "a..b/c"}) EXPECT_TRUE(Manifest::isContainedPath(good)) << good;
}

TEST_F(ManifestTest, DamagedManifestsAreReadSafely) {
    const std::string valid = R"({"packageUrl": "http://cdn/p", "version": "1.2", "groupVersions": {"g": "1"},
        "assets": {"a": {"md5": "00", "path": "a.txt", "compressed": true, "downloadState": 1}},
        "searchPaths": ["s"]})";
    std::string path = dir.str() + "/sweep.manifest";
    for (size_t cut = 0; cut < valid.size(); ++cut) {
        dir.write("sweep.manifest", valid.substr(0, cut));
        Manifest m(path);
        EXPECT_FALSE(m.isLoaded()) << cut;
    }
    for (size_t i = 0; i < valid.size(); ++i) {
        for (char c : {'\0', '"', '.', '\xff'}) {
            std::string mutated = valid;
            mutated[i] = c;
            dir.write("sweep.manifest", mutated);
            Manifest m(path);
            if (m.isLoaded()) {
                for (const auto& [key, entry] : m.getAssets()) EXPECT_TRUE(Manifest::isContainedPath(entry.path));
            }
        }
    }
}

}  // namespace
