#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZipFixture.h"
#include "network/ZipExtractor.h"

using ge::network::ZipExtractor;
using ge::test::ZipEntry;
using Status = ZipExtractor::Status;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every path under `root`, relative, sorted.
std::set<std::string> treeOf(const fs::path& root) {
    std::set<std::string> names;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return names;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        names.insert(fs::relative(it->path(), root, ec).string());
    }
    return names;
}

class ZipExtractorTest : public ::testing::Test {
protected:
    ge::test::TempDir dir;
    std::string zipPath() const { return (dir.path() / "package.zip").string(); }
    std::string staging() const { return (dir.path() / "storage" / "staging").string(); }
    ZipExtractor::Result extract(const std::vector<ZipEntry>& entries,
                                 const ZipExtractor::Options& options = ZipExtractor::defaultOptions()) {
        EXPECT_TRUE(ge::test::writeZip(zipPath(), entries));
        return ZipExtractor::extract(zipPath(), staging(), options);
    }
};

TEST_F(ZipExtractorTest, UnpacksFilesAndFoldersAndMakesMissingFolders) {
    std::string big(100000, 'x');
    std::vector<std::string> made;
    // Folders and files follow the process's file-creation mask: nothing
    // unpacked is writable by others.
    mode_t mask = umask(022);
    ZipExtractor::Options options = ZipExtractor::defaultOptions();
    options.onFolderCreated = [&](const std::string& folder) { made.push_back(folder); };
    // No folder entries for a/ and a/b/ (an archive made with `zip -D`).
    ZipExtractor::Result result = extract({{"a/b/c.txt", "deep"},
                                           {"empty/", ""},
                                           {"top.lua", "print(1)", false, true},
                                           {"a/big.bin", big},
                                           {"zero.txt", ""},
                                           {"name..with..dots", "ok"}},
                                          options);
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.status) << " " << result.entry;
    fs::path root = staging();
    EXPECT_EQ(readFile(root / "a/b/c.txt"), "deep");
    EXPECT_EQ(readFile(root / "top.lua"), "print(1)");
    EXPECT_EQ(readFile(root / "a/big.bin"), big);
    EXPECT_TRUE(fs::is_regular_file(root / "zero.txt"));
    EXPECT_EQ(fs::file_size(root / "zero.txt"), 0u);
    EXPECT_TRUE(fs::is_directory(root / "empty"));
    EXPECT_EQ(readFile(root / "name..with..dots"), "ok");
    EXPECT_EQ(made, (std::vector<std::string>{"a/", "a/b/", "empty/"}));
    umask(mask);
    for (const char* name : {"a", "a/b", "empty", "a/b/c.txt"}) {
        EXPECT_EQ(fs::status(root / name).permissions() & fs::perms::others_write, fs::perms::none) << name;
    }
}

TEST_F(ZipExtractorTest, StaleStagingFolderIsEmptiedFirst) {
    dir.write("storage/staging/left-over.txt", "old");
    ASSERT_TRUE(extract({{"new.txt", "new"}}).ok());
    EXPECT_EQ(treeOf(staging()), std::set<std::string>{"new.txt"});
}

TEST_F(ZipExtractorTest, RefusesEntriesThatLeaveTheFolder) {
    struct Case {
        std::vector<ZipEntry> entries;
        std::string refused;
    };
    const std::vector<Case> cases = {
        {{{"ok.txt", "1"}, {"../escaped.txt", "x"}}, "../escaped.txt"},
        {{{"a/../../escaped.txt", "x"}}, "a/../../escaped.txt"},
        {{{"a/b/../../../escaped.txt", "x"}}, "a/b/../../../escaped.txt"},
        {{{"..", ""}}, ".."},
        {{{"a/../", ""}}, "a/../"},
        {{{"/tmp/escaped.txt", "x"}}, "/tmp/escaped.txt"},
        {{{"..\\escaped.txt", "x"}}, "..\\escaped.txt"},
        {{{"C:/escaped.txt", "x"}}, "C:/escaped.txt"},
        {{{"ok.txt", "1"}, {"link", "/etc", true}, {"link/passwd", "x"}}, "link"},
        {{{"inside", "../..", true}}, "inside"},
    };
    for (const Case& c : cases) {
        ZipExtractor::Result result = extract(c.entries);
        EXPECT_EQ(result.status, Status::UNSAFE_ENTRY) << c.refused;
        EXPECT_EQ(result.entry, c.refused);
        // Nothing of a refused archive stays, and nothing was written beside it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging()))) << c.refused;
        EXPECT_FALSE(fs::exists(dir.path() / "storage" / "escaped.txt"));
        EXPECT_FALSE(fs::exists(dir.path() / "escaped.txt"));
    }
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}

TEST(ZipEntryNames, SafeNames) {
    for (const char* name : {"a", "a/b/c.lua", "dir/", "a..b", "..a", "a..", ".hidden", "./a", "a//b"}) {
        EXPECT_TRUE(ZipExtractor::isSafeEntryName(name)) << name;
    }
    for (const char* name : {"", "/", "/a", "..", "../a", "a/..", "a/../b", "a\\b", "c:x", "a/.."}) {
        EXPECT_FALSE(ZipExtractor::isSafeEntryName(name)) << name;
    }
}

TEST_F(ZipExtractorTest, BoundsTheBytesReallyInflatedAndTheEntries) {
    ZipExtractor::Options options = ZipExtractor::defaultOptions();
    options.maxUnpackedBytes = 1 << 20;
    // 3 MB of zeros deflate to a few KB: the bound is on what comes out.
    ZipExtractor::Result result = extract({{"small.txt", "s"}, {"bomb.bin", std::string(3 << 20, '\0')}}, options);
    EXPECT_EQ(result.status, Status::TOO_LARGE);
    EXPECT_EQ(result.entry, "bomb.bin");
    EXPECT_FALSE(fs::exists(staging()));

    // All entries together count.
    options.maxUnpackedBytes = 1000;
    result = extract({{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}}, options);
    EXPECT_EQ(result.status, Status::TOO_LARGE);
    EXPECT_EQ(result.entry, "b");

    options = ZipExtractor::defaultOptions();
    options.maxEntries = 2;
    EXPECT_EQ(extract({{"1", "1"}, {"2", "2"}, {"3", "3"}}, options).status, Status::TOO_LARGE);
    EXPECT_TRUE(extract({{"1", "1"}, {"2", "2"}}, options).ok());
}

// The sizes the central directory declares are weighed before anything is
// written: nothing of the archive is unpacked, not even the folder of its
// first entry.
TEST_F(ZipExtractorTest, DeclaredSizesAreWeighedBeforeAnythingIsWritten) {
    ZipExtractor::Options options = ZipExtractor::defaultOptions();
    options.maxUnpackedBytes = 1 << 20;
    std::vector<std::string> made;
    options.onFolderCreated = [&](const std::string& folder) { made.push_back(folder); };
    ZipExtractor::Result result =
        extract({{"first/small.txt", "s"}, {"bomb.bin", std::string(3 << 20, '\0')}}, options);
    EXPECT_EQ(result.status, Status::TOO_LARGE);
    EXPECT_EQ(result.entry, "bomb.bin");
    EXPECT_TRUE(made.empty()) << made.front();
    EXPECT_FALSE(fs::exists(staging()));
}

// A small package whose central directory lists 23 entries that all name
// one deflated stream of 4 MiB would unpack it 23 times: entries sharing
// bytes of the archive are refused before anything is written.
TEST_F(ZipExtractorTest, EntriesSharingBytesAreRefused) {
    ASSERT_TRUE(ge::test::writeZip(zipPath(), {{"e00", std::string(4 << 20, '\0')}}));
    std::string bytes = readFile(zipPath());
    auto u16 = [&bytes](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    auto put = [](std::string* out, size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) (*out)[at + size_t(i)] = char(value >> (8 * i));
    };
    ASSERT_GE(bytes.size(), 22u);
    const size_t end = bytes.size() - 22;  // the end record, without a comment
    ASSERT_EQ(u32(end), 0x06054b50u);
    const size_t directory = u32(end + 16);
    const size_t recordSize = u32(end + 12);
    ASSERT_EQ(bytes.compare(directory + 46, 3, "e00"), 0);
    const std::string record = bytes.substr(directory, recordSize);
    std::string crafted = bytes.substr(0, directory);
    const int entries = 23;
    for (int i = 0; i < entries; ++i) {
        std::string copy = record;
        copy[46 + 1] = char('0' + i / 10);
        copy[46 + 2] = char('0' + i % 10);
        crafted += copy;
    }
    std::string endRecord = bytes.substr(end);
    put(&endRecord, 8, entries, 2);
    put(&endRecord, 10, entries, 2);
    put(&endRecord, 12, uint32_t(recordSize * entries), 4);
    crafted += endRecord;
    EXPECT_LT(crafted.size(), 16u * 1024);
    std::ofstream(zipPath(), std::ios::binary | std::ios::trunc) << crafted;

    ZipExtractor::Result result = ZipExtractor::extract(zipPath(), staging());
    EXPECT_EQ(result.status, Status::UNSAFE_ENTRY);
    EXPECT_FALSE(fs::exists(staging()));
    // The archive as written, one entry, unpacks.
    ASSERT_TRUE(ge::test::writeZip(zipPath(), {{"e00", std::string(4 << 20, '\0')}}));
    EXPECT_TRUE(ZipExtractor::extract(zipPath(), staging()).ok());
}

TEST_F(ZipExtractorTest, DamagedArchives) {
    EXPECT_EQ(ZipExtractor::extract((dir.path() / "missing.zip").string(), staging()).status, Status::CANNOT_OPEN);
    EXPECT_FALSE(fs::exists(staging()));
    // minizip opens no archive without entries.
    EXPECT_EQ(extract({}).status, Status::CANNOT_OPEN);
    EXPECT_FALSE(fs::exists(staging()));
    dir.write("not.zip", "this is not an archive");
    EXPECT_EQ(ZipExtractor::extract((dir.path() / "not.zip").string(), staging()).status, Status::CANNOT_OPEN);

    // A stored entry whose data was changed: its CRC no longer matches.
    ASSERT_TRUE(ge::test::writeZip(zipPath(), {{"data.txt", "0123456789abcdef", false, true}}));
    std::string bytes = readFile(zipPath());
    size_t at = bytes.find("0123456789abcdef");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] = 'X';
    std::ofstream(zipPath(), std::ios::binary | std::ios::trunc) << bytes;
    ZipExtractor::Result result = ZipExtractor::extract(zipPath(), staging());
    EXPECT_EQ(result.status, Status::CANNOT_READ_DATA);
    EXPECT_EQ(result.entry, "data.txt");
    EXPECT_FALSE(fs::exists(staging()));

    // A file entry where a folder must go.
    result = extract({{"a", "file"}, {"a/b.txt", "x"}});
    EXPECT_EQ(result.status, Status::CANNOT_CREATE_FOLDER);
    EXPECT_EQ(result.entry, "a/");
}

TEST_F(ZipExtractorTest, MoveIntoReplacesFilesAndKeepsTheRest) {
    dir.write("storage/keep.txt", "kept");
    dir.write("storage/a/b/c.txt", "old");
    dir.write("storage/top.lua", "old top");
    ASSERT_TRUE(extract({{"a/b/c.txt", "new"}, {"top.lua", "new top"}, {"n/m/fresh.txt", "fresh"}}).ok());
    std::string problem;
    ASSERT_TRUE(ZipExtractor::moveInto(staging(), (dir.path() / "storage").string(), &problem)) << problem;
    fs::path storage = dir.path() / "storage";
    EXPECT_EQ(readFile(storage / "keep.txt"), "kept");
    EXPECT_EQ(readFile(storage / "a/b/c.txt"), "new");
    EXPECT_EQ(readFile(storage / "top.lua"), "new top");
    EXPECT_EQ(readFile(storage / "n/m/fresh.txt"), "fresh");
    EXPECT_FALSE(fs::exists(staging()));
    EXPECT_FALSE(fs::exists(staging() + ".replaced"));
    EXPECT_EQ(treeOf(storage), (std::set<std::string>{"keep.txt", "a", "a/b", "a/b/c.txt", "top.lua", "n", "n/m",
                                                       "n/m/fresh.txt"}));
}

TEST_F(ZipExtractorTest, MoveIntoChangesNothingWhenATargetIsInTheWay) {
    fs::path storage = dir.path() / "storage";
    fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    dir.write("storage/top.lua", "old top");
    dir.write("storage/folder-here/x", "x");
    fs::create_directory_symlink(outside, storage / "linked");
    const std::vector<std::vector<ZipEntry>> cases = {
        // A folder of the target where the archive has a file.
        {{"top.lua", "new"}, {"folder-here", "file"}},
        // A link of the target where the archive has a folder.
        {{"top.lua", "new"}, {"linked/evil.txt", "x"}},
        // The staging folder itself where the archive has a file.
        {{"top.lua", "new"}, {"staging", "x"}},
    };
    for (const std::vector<ZipEntry>& entries : cases) {
        ASSERT_TRUE(extract(entries).ok());
        std::string problem;
        EXPECT_FALSE(ZipExtractor::moveInto(staging(), storage.string(), &problem)) << entries[1].name;
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(readFile(storage / "top.lua"), "old top");
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_FALSE(fs::exists(staging()));
    }
}

TEST_F(ZipExtractorTest, MoveIntoAcrossFileSystemsFailsWithoutReplacing) {
    struct stat shm, temp;
    if (stat("/dev/shm", &shm) != 0 || stat(dir.str().c_str(), &temp) != 0 || shm.st_dev == temp.st_dev) {
        GTEST_SKIP() << "no second file system";
    }
    std::string shmStaging = "/dev/shm/ge-zip-test-" + std::to_string(getpid());
    ASSERT_TRUE(ge::test::writeZip(zipPath(), {{"top.lua", "new"}, {"a/x", "new"}}));
    ASSERT_TRUE(ZipExtractor::extract(zipPath(), shmStaging).ok());
    dir.write("storage/top.lua", "old top");
    dir.write("storage/a/x", "old x");
    std::string problem;
    EXPECT_FALSE(ZipExtractor::moveInto(shmStaging, (dir.path() / "storage").string(), &problem));
    EXPECT_EQ(readFile(dir.path() / "storage/top.lua"), "old top");
    EXPECT_EQ(readFile(dir.path() / "storage/a/x"), "old x");
    EXPECT_FALSE(fs::exists(shmStaging));
}

// Every truncation of a small archive and many byte mutations of it: each
// unpack ends with a result, never writes outside its staging folder, and
// leaves no staging folder when it fails.
TEST_F(ZipExtractorTest, TruncatedAndMutatedArchives) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(ge::test::writeZip(zipPath(), {{"dir/", ""},
                                               {"dir/deflated.txt", text},
                                               {"stored.bin", std::string(300, '\x5a'), false, true},
                                               {"a/b/c.lua", "return 1"}}));
    const std::string original = readFile(zipPath());
    const std::string damaged = (dir.path() / "damaged.zip").string();
    const fs::path storage = dir.path() / "storage";
    auto check = [&](const std::string& bytes, const std::string& what) {
        {
            std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        ZipExtractor::Options options = ZipExtractor::defaultOptions();
        options.maxUnpackedBytes = 1 << 20;
        ZipExtractor::Result result = ZipExtractor::extract(damaged, staging(), options);
        std::set<std::string> beside = treeOf(storage);
        beside.erase("staging");
        for (auto it = beside.begin(); it != beside.end();) {
            it = it->rfind("staging/", 0) == 0 ? beside.erase(it) : std::next(it);
        }
        EXPECT_TRUE(beside.empty()) << what;
        if (!result.ok()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(staging()))) << what;
        }
        EXPECT_EQ(treeOf(dir.path()).count("escaped"), 0u) << what;
    };

    for (size_t length = 0; length < original.size(); ++length) {
        check(original.substr(0, length), "truncated to " + std::to_string(length));
    }
    std::mt19937 random(31);
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = original;
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            size_t at = random() % bytes.size();
            bytes[at] = static_cast<char>(random() % 3 == 0 ? 0xff : random() & 0xff);
        }
        check(bytes, "mutation round " + std::to_string(round));
    }
    ASSERT_TRUE(ZipExtractor::extract(zipPath(), staging()).ok());
}

}  // namespace
