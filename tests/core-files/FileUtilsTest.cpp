/*
 * Runs the file lookup, the readers, the folder calls and the writable-path check against real
 * files in a temporary tree. The fixture builds one object per test over a resource root and a
 * writable folder, and its override of the path-joining hook logs each candidate, so tests can
 * check search order and caching as well as the final path. Tests that add files or search paths
 * after a lookup must purge first, because a found path is remembered. The encrypted tests reuse
 * the fixture with test keys loaded, while the singleton tests work on the process-wide instance
 * and must destroy it before their folders go away.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "FilesTestSupport.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "platform-linux/FileUtilsLinux.h"

namespace {

namespace fs = std::filesystem;
using ge::test::filesFixture;
using ge::test::readRaw;
using ge::test::WorkingFolder;
using Strings = std::vector<std::string>;

// Records every candidate the search tries, and serves a fixed property
// list in place of the plist reader.
class RecordingFileUtils : public ge::FileUtilsLinux {
public:
    using FileUtilsLinux::FileUtilsLinux;
    // Mutable because the hook that fills it is const. Entries are joined before the root is put
    // in front, so a relative search path shows up as "A/x/y.png".
    mutable Strings tries;
    // Handed back whatever file name is asked for, so a test sets it just before the load that
    // should see it.
    ge::ValueMap plist;

    ge::ValueMap getValueMapFromFile(const std::string&) override { return plist; }

protected:
    // The candidate is recorded before the real check runs, so misses land in the list too and its
    // length counts the attempts of a lookup.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override {
        tries.push_back(directory + filename);
        return FileUtilsLinux::getFullPathForDirectoryAndFilename(directory, filename);
    }
};

// googletest builds a fresh fixture for each test, so the path cache, the search lists and the
// lookup dictionary start over every time.
class FileUtilsTest : public testing::Test {
protected:
    // Both folder names end in '/', which lets tests append a relative name directly. The root
    // exists before init() runs; the writable folder is deliberately not created here, as a later
    // test expects to find it made.
    void SetUp() override {
        root = dir.str() + "/root/";
        writable = dir.str() + "/writable/";
        fs::create_directories(root);
        files = std::make_unique<RecordingFileUtils>(root, writable);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // half-built object.
        ASSERT_TRUE(files->init());
    }
    // Returns the full path, in the form a successful lookup gives, so tests can compare the two
    // directly. The default content is one byte because an empty file reads as a failure.
    std::string addResource(const std::string& relative, const std::string& bytes = "x") {
        return dir.write("root/" + relative, bytes);
    }

    // Declared first and so destroyed last: the file object is gone before its folder is.
    ge::test::TempDir dir;
    std::string root, writable;
    std::unique_ptr<RecordingFileUtils> files;
};

// The resolution folder goes between the file's own folder and its name: "x/y.png" under "A/" with
// "hd/" becomes "A/x/hd/y.png".
TEST_F(FileUtilsTest, SearchPathsOuterResolutionsInner) {
    files->setSearchPaths({"A", "B"});
    files->setSearchResolutionsOrder({"hd"});
    // Entries gain a trailing '/', and an empty entry, standing for the plain root, is appended
    // when the caller gave none.
    EXPECT_EQ(files->getSearchPaths(), (Strings{"A/", "B/", ""}));
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Strings{"hd/", ""}));
    std::string wanted = addResource("B/x/y.png");
    addResource("x/y.png");  // under the default root, which comes last

    EXPECT_EQ(files->fullPathForFilename("x/y.png"), wanted);
    // Three search paths times two resolutions would allow six candidates, but the search stops at
    // its first hit, the fourth, and does not reach the copy under the default root.
    EXPECT_EQ(files->tries, (Strings{"A/x/hd/y.png", "A/x/y.png", "B/x/hd/y.png", "B/x/y.png"}));

    // A resolution folder wins over the plain folder of the same search path.
    std::string hd = addResource("B/x/hd/y.png");
    // The lookup above remembered the plain file, so without the purge the new hd file would go
    // unnoticed.
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("x/y.png"), hd);
}

TEST_F(FileUtilsTest, HitsAreCachedMissesAreNot) {
    std::string first = addResource("img/a.png");
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), first);
    // Clearing the record first means the empty list checked below can only come from the second
    // lookup, which must be answered from the cache.
    files->tries.clear();
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), first);
    EXPECT_TRUE(files->tries.empty());

    // A search path added later does not shadow a cached name until a purge.
    std::string shadow = addResource("patch/img/a.png");
    // The second argument puts the path in front of the existing ones, so after a purge "patch/"
    // is tried before the root.
    files->addSearchPath("patch", true);
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), first);
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), shadow);

    files->tries.clear();
    EXPECT_EQ(files->fullPathForFilename("missing.png"), "missing.png");
    size_t perLookup = files->tries.size();
    // Guards the doubling check below, which would hold for zero attempts as well.
    EXPECT_GT(perLookup, 0u);
    EXPECT_EQ(files->fullPathForFilename("missing.png"), "missing.png");
    // A miss is not stored, so the second lookup repeats the full search. A file that appears
    // later is therefore found without a purge.
    EXPECT_EQ(files->tries.size(), 2 * perLookup);
    // The two lookups differ on a miss: this one gives an empty string, while fullPathForFilename
    // hands back the name it was asked for.
    EXPECT_EQ(files->searchFullPathForFilename("missing.png"), "");
}

// An absolute name is returned as it stands even though no such file exists, so getting a path
// back does not prove that there is a file.
TEST_F(FileUtilsTest, EmptyAndAbsoluteNames) {
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_EQ(files->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    EXPECT_EQ(files->searchFullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    // Neither the empty name nor the absolute ones reached the search hook in the three lookups
    // above.
    EXPECT_TRUE(files->tries.empty());
    EXPECT_FALSE(files->isAbsolutePath(""));
    EXPECT_TRUE(files->isAbsolutePath("/x"));
}

TEST_F(FileUtilsTest, AbsoluteSearchPathsAddressTheFileSystem) {
    std::string elsewhere = dir.write("elsewhere/ui/b.png", "b");
    // A search path that begins with '/' is used without the resource root in front, which makes
    // folders outside the root reachable.
    files->addSearchPath(dir.str() + "/elsewhere");
    EXPECT_EQ(files->fullPathForFilename("ui/b.png"), elsewhere);
    EXPECT_TRUE(files->isFileExist("ui/b.png"));
    EXPECT_FALSE(files->isFileExist("ui"));  // folders are not files
}

TEST_F(FileUtilsTest, SearchListSetters) {
    ge::test::LogCapture capture;
    // An empty list still leaves the root entry, so lookups keep one place to search.
    files->setSearchPaths({});
    EXPECT_EQ(files->getSearchPaths(), (Strings{""}));
    // An empty entry supplied by the caller keeps its position and no second one is appended,
    // which lets a caller put the root ahead of other folders.
    files->setSearchPaths({"", "a/"});
    EXPECT_EQ(files->getSearchPaths(), (Strings{"", "a/"}));
    files->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Strings{"", "hd/"}));
    files->addSearchResolutionsOrder("sd", true);
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Strings{"sd/", "", "hd/"}));

    files->addSearchPath("p", true);
    // Without the front flag the path goes to the very end, behind the root entry, so files under
    // the root win over those in "/abs/".
    files->addSearchPath("/abs");
    EXPECT_EQ(files->getSearchPaths(), (Strings{"p/", "", "a/", "/abs/"}));
    // The log shows the path after its '/' was added, not as the caller wrote it.
    EXPECT_TRUE(capture.contains("addServerPath:p/"));
    EXPECT_TRUE(capture.contains("addServerPath:/abs/"));
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesButCachesUnderTheAskedName) {
    std::string b = addResource("b.png");
    // Maps the name asked for to the name on disk; names without an entry come back unchanged.
    files->setFilenameLookupDictionary({{"a.png", ge::Value("b.png")}});
    EXPECT_EQ(files->getNewFilename("a.png"), "b.png");
    EXPECT_EQ(files->getNewFilename("c.png"), "c.png");
    EXPECT_EQ(files->fullPathForFilename("a.png"), b);
    files->tries.clear();
    // The cache is keyed by "a.png", not by "b.png", so a repeated request is answered without a
    // search.
    EXPECT_EQ(files->fullPathForFilename("a.png"), b);
    EXPECT_TRUE(files->tries.empty());
    // Keeps the second argument up to its last '/' and appends the renamed file: "/data/ui/" plus
    // "b.png". With no '/' there, as in the next check, just the name remains.
    EXPECT_EQ(files->fullPathFromRelativeFile("a.png", "/data/ui/sheet.plist"), "/data/ui/b.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("c.png", "sheet.plist"), "c.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFile) {
    // The content of this file plays no part, since the overridden reader answers with the plist
    // field.
    addResource("lookup.plist");
    using ge::Value;
    using ge::ValueMap;
    // Builds the two-part layout the loader expects: a version inside "metadata", and the renames
    // under "filenames".
    auto plistWith = [](int version, Value filenames) {
        return ValueMap{{"metadata", Value(ValueMap{{"version", Value(version)}})}, {"filenames", filenames}};
    };
    files->plist = plistWith(1, Value(ValueMap{{"a.png", Value("b.png")}}));
    files->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(files->getNewFilename("a.png"), "b.png");

    // From here three bad lists follow: an unsupported version, a "filenames" that is no map, and
    // a missing "metadata". Each names a different target or none, so a wrongly accepted one would
    // show in the last check.
    ge::test::LogCapture capture;
    files->plist = plistWith(2, Value(ValueMap{{"a.png", Value("c.png")}}));
    files->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_TRUE(capture.contains("ge: ERROR: Invalid filenameLookup dictionary version: 2. Filename: lookup.plist"));
    files->plist = plistWith(1, Value("not a dictionary"));
    files->loadFilenameLookupDictionaryFromFile("lookup.plist");
    files->plist = {{"filenames", Value(ValueMap{{"a.png", Value("d.png")}})}};  // no metadata
    files->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(files->getNewFilename("a.png"), "b.png");  // the previous dictionary stays
}

// The extension runs from the last dot to the end, dot included, in lower case. The dot is looked
// for in the whole path, so "a.b/c" gives ".b/c".
TEST_F(FileUtilsTest, FileExtension) {
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {{"Dir/File.PNG", ".png"}, {"noextension", ""}, {"a.b/c", ".b/c"}, {"x.tar.GZ", ".gz"}, {".", "."}};
    for (const auto& c : cases) EXPECT_EQ(files->getFileExtension(c.path), c.extension) << c.path;
}

TEST_F(FileUtilsTest, ReadsPlainFilesAsDataTextAndCopies) {
    // The explicit length keeps the embedded zero; built from the bare literal, the string would
    // end after "abc".
    addResource("t.txt", std::string("abc\0def", 7));
    ge::Data data = files->getDataFromFile("t.txt");
    ASSERT_EQ(data.getSize(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 7), std::string("abc\0def", 7));
    EXPECT_EQ(files->getStringFromFile("t.txt"), "abc");  // ends at the first zero byte

    // The true flag asks for text: one zero byte is placed after the content and left out of the
    // size, so index 7 may be read although the size is 7.
    ge::Data text = files->getData("t.txt", true);
    ASSERT_EQ(text.getSize(), 7);
    EXPECT_EQ(text.getBytes()[7], 0);

    // The mode string must not change what is read: text and binary spellings alike give the seven
    // bytes.
    for (const char* mode : {"rb", "r", "rt", "b"}) {
        // Starts at -1 so that the check proves the call wrote the size.
        ssize_t size = -1;
        unsigned char* copy = files->getFileData("t.txt", mode, &size);
        ASSERT_NE(copy, nullptr) << mode;
        EXPECT_EQ(size, 7) << mode;
        // The returned block belongs to the caller and is released with free(), not delete.
        free(copy);
    }
}

TEST_F(FileUtilsTest, UnreadableFilesGiveEmptyResultsAndOneLine) {
    addResource("empty.txt", "");
    fs::create_directories(root + "folder.png");
    ge::test::LogCapture capture;
    // An empty name returns before anything is logged, unlike a missing file.
    EXPECT_TRUE(files->getDataFromFile("").isNull());
    EXPECT_TRUE(capture.lines().empty());
    // A file of zero bytes is treated just like a missing one, and the message carries the name as
    // it was asked for.
    for (const char* name : {"missing.txt", "empty.txt"}) {
        EXPECT_TRUE(files->getDataFromFile(name).isNull());
        EXPECT_TRUE(capture.contains(std::string("Get data from file(") + name + ") failed!"));
    }
    // A folder can be opened by name but has no readable content; it must end as null data and not
    // as an error further on.
    EXPECT_TRUE(files->getDataFromFile(root + "folder.png").isNull());
    EXPECT_EQ(files->getStringFromFile("missing.txt"), "");
    ssize_t size = -1;
    EXPECT_EQ(files->getFileData("missing.txt", "rb", &size), nullptr);
    // On failure the size is set to 0, so a caller that looks at the size alone sees nothing to
    // read.
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, PopupNotifyLogsMisses) {
    ge::test::LogCapture capture;
    files->fullPathForFilename("gone.png");
    EXPECT_FALSE(capture.contains("No file found"));
    files->setPopupNotify(true);
    // The first miss was not cached, so the same name runs through the miss path again, now with
    // the notice switched on.
    files->fullPathForFilename("gone.png");
    files->setPopupNotify(false);
    EXPECT_TRUE(capture.contains("ge: fullPathForFilename: No file found at gone.png. Possible missing file."));
}

// Works on the packed fixture files by adding their folder as an absolute search path.
class EncryptedFiles : public FileUtilsTest {
protected:
    void SetUp() override {
        // The base must go first because it creates the object the search path is added to.
        FileUtilsTest::SetUp();
        files->addSearchPath(filesFixture(""));
    }
    // As a member it loads the keys before SetUp runs and puts the defaults back once the test
    // body is over.
    ge::test::TestKeys keys;
};

TEST_F(EncryptedFiles, AreDecipheredForEveryReader) {
    ge::Data small = files->getDataFromFile("small.vyk");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.getBytes()), size_t(small.getSize())), "Hello, !");
    ge::Data text = files->getData("small.vyk", true);
    ASSERT_EQ(text.getSize(), 8);
    // The closing zero follows the eight deciphered bytes, so its place depends on the decoded
    // length and not on the size of the file on disk.
    EXPECT_EQ(text.getBytes()[8], 0);

    EXPECT_EQ(files->getStringFromFile("script.vyk"), readRaw(filesFixture("script.txt")));
    EXPECT_EQ(files->getStringFromFile("prefix-only.vyk"), "sixteen bytes!!!tail-less");
    ssize_t size = 0;
    // Raw reads are deciphered as well: 16 enciphered bytes plus a plain tail of 9 give 25, with
    // the header gone.
    unsigned char* copy = files->getFileData("prefix-only.vyk", "rb", &size);
    EXPECT_EQ(size, 25);
    free(copy);
}

TEST_F(EncryptedFiles, DamagedHeadersAreRefused) {
    // The header claims 4000 stored bytes while just 17 follow it: 8 of ciphertext and 9 of tail.
    // The reader must report a failure and not pass the raw bytes on.
    std::string file = ge::test::packResource("some content here", {.prefixLength = 8, .storedOverride = 4000});
    addResource("damaged.bin", file);
    ge::test::LogCapture capture;
    EXPECT_TRUE(files->getDataFromFile("damaged.bin").isNull());
    EXPECT_TRUE(capture.contains("Get data from file(damaged.bin) failed!"));
}

TEST_F(FileUtilsTest, ZipMembersThroughFileUtils) {
    ssize_t size = -1;
    unsigned char* bytes = files->getFileDataFromZip(filesFixture("archive.zip"), "stored.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(size)), "stored member\n");
    free(bytes);
    // With no archive name the call returns null and resets the size left over from the successful
    // read.
    EXPECT_EQ(files->getFileDataFromZip("", "stored.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, DirectoriesAreFoundThroughSearchPathsAndCreated) {
    fs::create_directories(root + "levels/hd");
    files->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(files->isDirectoryExist("levels/"));
    EXPECT_FALSE(files->isDirectoryExist("nothing/"));

    // A backslash is an ordinary character in a Linux file name, so the last folder must end up
    // being called "b\c" for the check below to find it.
    std::string nested = dir.str() + "/made/a/b\\c/";
    EXPECT_TRUE(files->createDirectory(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    // An existing folder counts as success, so callers can create without testing first.
    EXPECT_TRUE(files->createDirectory(nested));  // already there

    // A file in the way makes mkdir fail with something other than "exists".
    dir.write("blocker", "x");
    EXPECT_FALSE(files->createDirectory(dir.str() + "/blocker/sub"));
}

TEST_F(FileUtilsTest, SingleComponentDirectoryIsCreated) {
    // A name without any '/' is taken relative to the process's current folder, not the resource
    // root, so that folder is switched for this test.
    WorkingFolder working(dir.path());
    EXPECT_TRUE(files->createDirectory("single"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "single"));
}

TEST_F(FileUtilsTest, RemovingTreesFilesAndRenaming) {
    dir.write("tree/a/b.txt", "b");
    dir.write("tree/c.txt", "c");
    std::string outside = dir.write("outside/keep.txt", "keep");
    // A removal that followed this link would empty a folder outside the tree.
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "tree/link");

    EXPECT_FALSE(files->removeDirectory(dir.str() + "/tree"));  // needs the trailing '/'
    EXPECT_TRUE(fs::exists(dir.path() / "tree/c.txt"));
    EXPECT_TRUE(files->removeDirectory(dir.str() + "/tree/"));
    EXPECT_FALSE(fs::exists(dir.path() / "tree"));
    EXPECT_TRUE(fs::exists(outside));  // the link was removed, not followed

    std::string file = dir.write("f/old.txt", "12345");
    EXPECT_TRUE(files->renameFile(dir.str() + "/f/", "old.txt", "new.txt"));
    EXPECT_EQ(files->getFileSize(dir.str() + "/f/new.txt"), 5);
    // The source is gone after the first rename, so the repeat has to fail.
    EXPECT_FALSE(files->renameFile(dir.str() + "/f/", "old.txt", "other.txt"));
    EXPECT_TRUE(files->removeFile(dir.str() + "/f/new.txt"));
    EXPECT_FALSE(files->removeFile(dir.str() + "/f/new.txt"));
}

TEST_F(FileUtilsTest, FileSizes) {
    addResource("sized.bin", std::string(1234, 'z'));
    EXPECT_EQ(files->getFileSize("sized.bin"), 1234);
    // A relative name that no search path resolves gives 0, while a missing absolute one gives -1.
    // Callers testing for absence must handle both.
    EXPECT_EQ(files->getFileSize("missing.bin"), 0);
    EXPECT_EQ(files->getFileSize(dir.str() + "/missing.bin"), -1);
}

TEST_F(FileUtilsTest, WritablePathAndCheckedNames) {
    EXPECT_EQ(files->getWritablePath(), writable);
    // SetUp did not make this folder, so it exists only because the file object created it.
    EXPECT_TRUE(fs::is_directory(writable));
    // Relative names get the writable folder put in front; absolute ones inside it come back as
    // written. A ".." component is refused even where it would stay inside, as in "a/..", while
    // "..hidden" is just a name. The "-sibling" case begins with the same characters as the
    // folder, so a bare prefix comparison would wrongly let it through.
    struct Case {
        std::string name;
        // An empty string means refused.
        std::string expected;
    } cases[] = {
        {"save.dat", writable + "save.dat"},
        {"sub/dir/save.dat", writable + "sub/dir/save.dat"},
        {writable + "x.png", writable + "x.png"},
        {"..hidden", writable + "..hidden"},
        {"", ""},
        {"../escape.txt", ""},
        {"a/../../escape.txt", ""},
        {"a/..", ""},
        {"/etc/passwd", ""},
        {writable + "../escape", ""},
        {writable.substr(0, writable.size() - 1) + "-sibling/x", ""},
        // The folder itself is inside (renames and folder calls name it).
        {writable, writable},
        {writable.substr(0, writable.size() - 1), writable.substr(0, writable.size() - 1)},
        {writable + "./x", writable + "./x"},
        // A zero byte would end the name early: "a/..\0b" is the folder's parent.
        {std::string("a/..\0b", 6), ""},
        {std::string("..\0", 3), ""},
        {std::string("x\0", 2), ""},
    };
    ge::test::LogCapture capture;
    for (const auto& c : cases) EXPECT_EQ(files->checkedWritablePath(c.name), c.expected) << c.name;
    EXPECT_TRUE(capture.contains("refused a path outside the writable folder: /etc/passwd"));
}

TEST_F(FileUtilsTest, CheckedNamesFollowLinksBeforeDeciding) {
    dir.write("outside/keep.txt", "keep");
    dir.write("writable/real/in.txt", "in");
    fs::create_directory_symlink(dir.path() / "outside", writable + "out");
    fs::create_symlink(dir.path() / "outside/keep.txt", writable + "keep-link");
    // The target does not exist, so a check that merely asks whether the path exists would take
    // this for a new file.
    fs::create_symlink(dir.path() / "outside/none.txt", writable + "dangling");
    fs::create_directory_symlink(writable + "real", writable + "inner");
    // A relative link target is resolved from the folder holding the link, here to
    // writable/real/in.txt.
    fs::create_symlink("real/in.txt", writable + "in-link");
    struct Case {
        std::string name;
        bool inside;
    } cases[] = {
        {"out/new.txt", false},           // a folder link leading out
        {"out/keep.txt", false},
        {"out", false},
        {"out/", false},
        {"out/not/yet/made.txt", false},  // the deepest existing parent decides
        {writable + "out/new.txt", false},
        {"keep-link", false},             // the name itself is a link leading out
        {"dangling", false},              // writing would create the link's target
        {"dangling/x", false},
        {"real/in.txt/x", false},         // a file used as a folder
        {"inner/new.txt", true},          // links that stay inside are fine
        {"inner/not/yet/made.txt", true},
        {"in-link", true},
        {"real/new/deeper/x.txt", true},
    };
    for (const auto& c : cases) {
        // An accepted name keeps its spelling: "inner/new.txt" gives the writable folder plus
        // "inner/new.txt", not the resolved path under "real".
        std::string expected = c.inside ? (c.name[0] == '/' ? c.name : writable + c.name) : "";
        EXPECT_EQ(files->checkedWritablePath(c.name), expected) << c.name;
    }
}

TEST_F(FileUtilsTest, AWritableFolderReachedThroughALinkKeepsItsNames) {
    fs::create_directory_symlink(writable, dir.path() / "docs-link");
    // Given without a trailing '/', which the object adds, as the expected base below shows.
    ge::FileUtilsLinux linked(root, dir.str() + "/docs-link");
    ASSERT_TRUE(linked.init());
    const std::string base = dir.str() + "/docs-link/";
    EXPECT_EQ(linked.checkedWritablePath("save.dat"), base + "save.dat");
    EXPECT_EQ(linked.checkedWritablePath(base + "a/b.dat"), base + "a/b.dat");
    EXPECT_EQ(linked.checkedWritablePath(base), base);
    // The real folder's own name is the same folder: the check compares
    // resolved names, not spellings.
    EXPECT_EQ(linked.checkedWritablePath(writable + "save.dat"), writable + "save.dat");
    // The path leads back into the same folder, yet its ".." is enough to refuse it.
    EXPECT_EQ(linked.checkedWritablePath(base + "../" + "docs-link/x"), "");
}

TEST(FileUtilsSingleton, UsesTheEnvironmentsFolders) {
    ge::test::TempDir dir;
    std::string root = dir.write("res/hello.txt", "hi");
    setenv("GE_RESOURCE_ROOT", (dir.str() + "/res").c_str(), 1);
    setenv("GE_WRITABLE_PATH", (dir.str() + "/docs").c_str(), 1);
    ge::FileUtils* files = ge::FileUtils::getInstance();
    // The variables are removed right after creation, so everything below shows that the instance
    // kept the folders it was made with.
    unsetenv("GE_RESOURCE_ROOT");
    unsetenv("GE_WRITABLE_PATH");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files, ge::FileUtils::getInstance());
    EXPECT_EQ(files->getSearchPaths(), (Strings{""}));
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Strings{""}));
    EXPECT_EQ(files->getStringFromFile("hello.txt"), "hi");
    EXPECT_EQ(files->getWritablePath(), dir.str() + "/docs/");
    EXPECT_TRUE(fs::is_directory(dir.path() / "docs"));

    auto* platform = dynamic_cast<ge::FileUtilsLinux*>(files);
    ASSERT_NE(platform, nullptr);
    dir.write("other/hello.txt", "other");
    // The file was already read from the old root, so a path remembered from then must not answer
    // the next read.
    platform->setResourceRoot(dir.str() + "/other");
    EXPECT_EQ(files->getStringFromFile("hello.txt"), "other");
    // Leaves the next test without an instance still bound to this temporary folder.
    ge::FileUtils::destroyInstance();
}

TEST(FileUtilsSingleton, KeepsTheProcessFoldersAcrossARecreation) {
    ge::test::TempDir dir;
    dir.write("res/hello.txt", "hi");
    dir.write("env-res/hello.txt", "environment");
    setenv("GE_RESOURCE_ROOT", (dir.str() + "/env-res").c_str(), 1);
    setenv("GE_WRITABLE_PATH", (dir.str() + "/env-docs").c_str(), 1);
    // The default folders take effect when an instance is created, so an existing one has to go
    // first.
    ge::FileUtils::destroyInstance();
    // As the client does with its command line, before the first instance.
    ge::FileUtilsLinux::setDefaultResourceRoot(dir.str() + "/res");
    ge::FileUtilsLinux::setDefaultWritablePath(dir.str() + "/docs");
    // The second round shows that the defaults outlive destroyInstance(). The environment
    // variables stay set with different content throughout, so reading "hi" also proves that the
    // defaults outrank them.
    for (int round = 0; round < 2; ++round) {
        ge::FileUtils* files = ge::FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->getStringFromFile("hello.txt"), "hi") << round;
        EXPECT_EQ(files->getWritablePath(), dir.str() + "/docs/") << round;
        EXPECT_TRUE(fs::is_directory(dir.path() / "docs")) << round;
        ge::FileUtils::destroyInstance();
    }

    // Cleared, the environment decides again.
    ge::FileUtilsLinux::setDefaultResourceRoot("");
    ge::FileUtilsLinux::setDefaultWritablePath("");
    ge::FileUtils* files = ge::FileUtils::getInstance();
    EXPECT_EQ(files->getStringFromFile("hello.txt"), "environment");
    EXPECT_EQ(files->getWritablePath(), dir.str() + "/env-docs/");
    ge::FileUtils::destroyInstance();
    // Removed only now because the instance above still had to take its folders from them.
    unsetenv("GE_RESOURCE_ROOT");
    unsetenv("GE_WRITABLE_PATH");
}

}  // namespace
