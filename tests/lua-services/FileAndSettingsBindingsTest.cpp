// File access and user defaults from scripts: the singletons, the typed
// settings with their two-form getters, and writes kept inside the writable
// folder.
#include "LuaServicesFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "SettingsFolder.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/UserDefault.h"
#include "platform-linux/FileUtilsLinux.h"

namespace luaservices {
namespace {

// Gives a test its own temporary directory, with a resource root at res/ and a folder for writes
// at writable/, and points the engine's settings and file singletons at it. A test drives the
// bindings through short Lua snippets, then checks the result from both sides: the text a script
// sees and the files found on disk. Lua globals such as ud, fu and img carry over from one snippet
// to the next, so the order of the snippets matters. Some tests destroy a singleton on purpose,
// which leaves earlier pointers and Lua values to it stale.
class FileAndSettingsBindings : public LuaServicesTest {
protected:
    // The base fixture is set up first and the settings folder next, before a test can open the
    // user defaults. The old resource root is read before it is replaced, because TearDown has to
    // put it back. If the assertion fails, the test body is skipped, but TearDown still runs.
    void SetUp() override {
        LuaServicesTest::SetUp();
        settings.emplace(dir.str());
        files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        ASSERT_NE(files, nullptr);
        oldRoot = files->getResourceRoot();
        files->setResourceRoot(dir.str() + "/res/");
    }

    void TearDown() override {
        settings.reset();
        // Fetched again instead of reusing the member: a test may have destroyed the singleton,
        // and the pointer from SetUp would then dangle.
        files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        files->setResourceRoot(oldRoot);
        LuaServicesTest::TearDown();
    }

    // Builds the path on the C++ side, so that checks on disk do not lean on what the script's
    // getWritablePath returns.
    std::string writable(const std::string& name) const { return dir.str() + "/writable/" + name; }

    // Declared first and so destroyed last: the directory outlives the other members that refer to
    // paths inside it.
    ge::test::TempDir dir;
    // Optional so that its lifetime follows SetUp and TearDown rather than the fixture's
    // constructor: it is created after the base setup and dropped before the base teardown.
    std::optional<ge::test::SettingsFolder> settings;
    ge::FileUtilsLinux* files = nullptr;
    std::string oldRoot;
};

TEST_F(FileAndSettingsBindings, SettingsWrittenFromLuaSurviveARestart) {
    // One value of each type goes in. The gain is 0.5 because that is exact as a float; 0.1 would
    // come back to Lua widened to a double and print as 0.10000000149012.
    ok("ud = ge.UserDefault:getInstance(); "
       "ud:setBoolForKey('music', true); ud:setIntegerForKey('stage', 12); ud:setFloatForKey('gain', 0.5); "
       "ud:setDoubleForKey('best', 12345.678); ud:setStringForKey('player', 'ann'); ud:flush()");
    EXPECT_EQ(eval("tolua.type(ud)"), "ge.UserDefault");
    // The script sees no retain on the store, so it cannot hold a reference count on the
    // singleton.
    EXPECT_EQ(eval("ud.retain"), "nil");

    // A new store object reads the file again.
    ge::UserDefault::destroyInstance();
    // The global has to be assigned again, since the value in it still stands for the destroyed
    // store and calls through it would be refused.
    ok("ud = ge.UserDefault:getInstance()");
    EXPECT_EQ(eval("tostring(ud:getBoolForKey('music')) .. ',' .. ud:getIntegerForKey('stage') .. ',' .. "
                   "ud:getFloatForKey('gain') .. ',' .. ud:getDoubleForKey('best') .. ',' .. ud:getStringForKey('player')"),
              "true,12,0.5,12345.678,ann");
}

TEST_F(FileAndSettingsBindings, SettingsGettersTakeADefault) {
    ok("ud = ge.UserDefault:getInstance()");
    // Without a default, an unknown key gives the zero of its type: 0, an empty string or false.
    // With a second argument, that argument comes back instead.
    EXPECT_EQ(eval("ud:getIntegerForKey('never')"), "0");
    EXPECT_EQ(eval("ud:getIntegerForKey('never', 7)"), "7");
    EXPECT_EQ(eval("ud:getStringForKey('never')"), "");
    EXPECT_EQ(eval("ud:getStringForKey('never', 'x')"), "x");
    EXPECT_EQ(eval("ud:getBoolForKey('never')"), "false");
    EXPECT_EQ(eval("ud:getFloatForKey('never', 1.5)"), "1.5");
    EXPECT_EQ(eval("ud:getDoubleForKey('never', 0.25)"), "0.25");

    // Two-form getters name the argument no form of that count takes.
    EXPECT_EQ(run("ud:getFloatForKey('k', 'x')"),
              "ge.UserDefault:getFloatForKey: argument 2 is a string,"
              " which fits none of its forms (string) | (string, number)");
    // The setter has a single form, so its error is worded differently: it names the bound C
    // function and the one signature it takes.
    EXPECT_EQ(run("ud:setIntegerForKey('k', {})"),
              "invalid arguments in function 'lua_ge_UserDefault_setIntegerForKey': argument 2 is a table;"
              " it takes (string, int)");
    // Messages are compared whole, including the line break and the space that end this one.
    EXPECT_EQ(run("ge.UserDefault:getInstance(1)"),
              "ge.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n ");
}

TEST_F(FileAndSettingsBindings, DestroyedSingletonsAreRefusedThroughOldValues) {
    // The script destroys the store while ud still refers to it. The next call must end in a Lua
    // error about self and must not reach the deleted object.
    ok("ud = ge.UserDefault:getInstance(); ud:setIntegerForKey('kept', 3); ge.UserDefault:destroyInstance()");
    EXPECT_EQ(run("ud:getIntegerForKey('kept')"), "invalid 'self' in function 'lua_ge_UserDefault_getIntegerForKey'");
    // Values set before are written when the store closes.
    EXPECT_EQ(eval("ge.UserDefault:getInstance():getIntegerForKey('kept')"), "3");

    ok("fu = ge.FileUtils:getInstance(); ge.FileUtils:destroyInstance()");
    EXPECT_EQ(run("fu:getWritablePath()"), "invalid 'self' in function 'lua_ge_FileUtils_getWritablePath'");
    // The new instance needs its writable path set here before the script asks for it. The member
    // is refreshed too, as the old pointer went with the destroyed singleton.
    files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
    files->setWritablePath(dir.str() + "/writable/");
    EXPECT_EQ(eval("ge.FileUtils:getInstance():getWritablePath()"), dir.str() + "/writable/");
}

TEST_F(FileAndSettingsBindings, SearchPathsAndWholeFileReads) {
    // The length is passed explicitly because a string built from the bare literal would stop at
    // the zero byte and hold two characters instead of five.
    dir.write("res/extra/data.bin", std::string("ab\0cd", 5));
    // Capturing starts before the paths are added, otherwise the log line checked below would be
    // missed.
    ge::test::LogCapture logs;
    ok("fu = ge.FileUtils:getInstance(); fu:addSearchPath('extra'); fu:addSearchPath('front', true)");
    EXPECT_EQ(eval("tolua.type(fu)"), "ge.FileUtils");
    EXPECT_EQ(eval("fu.retain"), "nil");
    // Relative search paths are read under the resource root.
    EXPECT_TRUE(logs.contains("addServerPath:extra/"));
    // Passing true puts the path at the front, and leaving it out appends it. Both come back with
    // a slash added. The last entry is found by the list's length, so the check does not depend on
    // how many paths were there before.
    EXPECT_EQ(eval("fu:getSearchPaths()[1]"), "front/");
    EXPECT_EQ(eval("fu:getSearchPaths()[#fu:getSearchPaths()]"), "extra/");
    EXPECT_EQ(run("fu:addSearchPath('x', {})"),
              "invalid arguments in function 'lua_ge_FileUtils_addSearchPath': argument 2 is a table;"
              " it takes (string, bool)");
    // The name in the message is longer than the name the script calls, so a search for the called
    // name will not find the whole text.
    EXPECT_EQ(run("fu:loadFilenameLookup()"),
              "ge.FileUtils:loadFilenameLookupDictionaryFromFile has wrong number of arguments: 0, was expecting 1 \n");

    // The whole file, zero byte included.
    EXPECT_EQ(eval("#fu:getStringFromFile('data.bin')"), "5");
    EXPECT_EQ(eval("fu:getFileSize('data.bin')"), "5");
    EXPECT_EQ(eval("fu:getFileSize('missing.bin')"), "0");
    EXPECT_EQ(eval("fu:isFileExist('data.bin')"), "true");
}

// What docs/api/ge.md says of addSearchPath, line by line, as a game that
// adds a downloaded pack's folder meets it: a relative folder counts from
// the game's folder, `true` puts it first, names not found before are found
// in it at once, and a name found before keeps its answer until the game
// purges the cache.
TEST_F(FileAndSettingsBindings, AnAddedSearchPathAnswersANameFoundBeforeOnlyAfterAPurge) {
    // The same name exists in both folders with different contents, so a read shows which copy was
    // picked. The third file exists in the pack alone.
    dir.write("res/img/hero.png", "bundled");
    dir.write("res/pack/img/hero.png", "downloaded");
    dir.write("res/pack/img/new.png", "downloaded");
    // Both names are looked up before the pack is added. That is what makes hero.png a name found
    // before and new.png one that was missed.
    ok("fu = ge.FileUtils:getInstance(); before = fu:fullPathForFilename('img/hero.png'); "
       "missing = fu:fullPathForFilename('img/new.png')");
    EXPECT_EQ(eval("before"), dir.str() + "/res/img/hero.png");
    // A failed lookup hands back the name it was given, so a script can tell a miss by comparing
    // the two.
    EXPECT_EQ(eval("missing"), "img/new.png");

    ok("fu:addSearchPath('pack', true)");
    EXPECT_EQ(eval("fu:getSearchPaths()[1]"), "pack/");
    EXPECT_EQ(eval("fu:fullPathForFilename('img/new.png')"), dir.str() + "/res/pack/img/new.png");
    EXPECT_EQ(eval("fu:fullPathForFilename('img/hero.png')"), dir.str() + "/res/img/hero.png");
    // Reading the contents follows the same remembered answer as the path lookup, so the bundled
    // copy is still returned although the pack is now first in the list.
    EXPECT_EQ(eval("fu:getStringFromFile('img/hero.png')"), "bundled");

    ok("fu:purgeCachedEntries()");
    // With the remembered answers gone, the search starts over and meets pack/ first.
    EXPECT_EQ(eval("fu:fullPathForFilename('img/hero.png')"), dir.str() + "/res/pack/img/hero.png");
    EXPECT_EQ(eval("fu:getStringFromFile('img/hero.png')"), "downloaded");
}

TEST_F(FileAndSettingsBindings, PropertyListsRoundTripInTheWritableFolder) {
    ok("fu = ge.FileUtils:getInstance(); path = fu:getWritablePath() .. 'save.plist'; "
       "okWrite = fu:writeToFile({name = 'ann', level = 3, items = {'a', 'b'}}, path)");
    EXPECT_EQ(eval("okWrite"), "true");
    ok("m = fu:getValueMapFromFile(path)");
    // The number, the string and the nested array all return with their types: level prints as 3,
    // and items[2] is the second element, since Lua counts from 1.
    EXPECT_EQ(eval("m.name .. ',' .. m.level .. ',' .. m.items[2]"), "ann,3,b");

    // Parsing data never reads past the string, whatever count is given.
    ok("text = '<plist><dict><key>k</key><string>v</string></dict></plist>'");
    EXPECT_EQ(eval("fu:getValueMapFromData(text, #text).k"), "v");
    EXPECT_EQ(eval("fu:getValueMapFromData(text, 100000).k"), "v");
    // A negative count gives an empty table and not nil; next would raise an error on nil.
    EXPECT_EQ(eval("next(fu:getValueMapFromData(text, -5))"), "nil");
}

// Lua numbers are all doubles: whole ones within 64 bits are written as
// integers, so a property list read and written again keeps its integers.
TEST_F(FileAndSettingsBindings, WholeNumbersAreWrittenAsIntegers) {
    // The large integers are ones a double holds exactly, -2^63 and 2^53, so passing through Lua
    // cannot change them. 2^53 + 1 would be rounded, which is why odd values of that size are
    // tested from C++ further down.
    dir.write("writable/in.plist",
              "<plist><dict><key>min</key><integer>-9223372036854775808</integer>"
              "<key>count</key><integer>12</integer><key>big</key><integer>9007199254740992</integer>"
              "<key>half</key><real>2.5</real><key>list</key><array><integer>7</integer></array></dict></plist>");
    // 2^63 is one more than the largest 64-bit integer, 9223372036854775807, so it has to be
    // written as a real. The nested table checks that the rule also reaches values below the top
    // level.
    ok("fu = ge.FileUtils:getInstance(); m = fu:getValueMapFromFile(fu:getWritablePath() .. 'in.plist'); "
       "m.million = 1000000; m.negative = -3; m.beyond = 2^63; m.nested = {deep = {4}}; "
       "okWrite = fu:writeToFile(m, 'out.plist')");
    EXPECT_EQ(eval("okWrite"), "true");
    // The raw text is searched instead of parsing the file again, because the point is which tag
    // was written, integer or real.
    std::ifstream in(writable("out.plist"));
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // The entry for 2.5 leaves out the closing tag, so digits printed after it do not fail the
    // test.
    for (const char* element : {"<integer>-9223372036854775808</integer>", "<integer>12</integer>",
                                "<integer>9007199254740992</integer>", "<real>2.5", "<integer>7</integer>",
                                "<integer>1000000</integer>", "<integer>-3</integer>", "<integer>4</integer>"}) {
        EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
    }
    EXPECT_NE(text.find("<real>9223372036854775808"), std::string::npos) << "2^63 is past the 64 bits";

    // Written from C++, 64-bit integers keep every digit.
    ge::ValueMap exact{{"odd", ge::Value(int64_t{9007199254740993})},
                       {"max", ge::Value(std::numeric_limits<int64_t>::max())},
                       {"min", ge::Value(std::numeric_limits<int64_t>::min())}};
    // Fatal on failure, since the reads below mean nothing without the file.
    ASSERT_TRUE(ge::FileUtils::getInstance()->writeToFile(exact, writable("exact.plist")));
    ge::ValueMap back = ge::FileUtils::getInstance()->getValueMapFromFile(writable("exact.plist"));
    EXPECT_EQ(back["odd"].asInt64(), 9007199254740993);
    EXPECT_EQ(back["max"].asInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(back["min"].asInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(back["odd"].getType(), ge::Value::Type::INTEGER);
}

TEST_F(FileAndSettingsBindings, ScriptsWriteOnlyInsideTheWritableFolder) {
    const std::string outside = dir.write("outside/keep.txt", "keep");
    const std::string quoted = "'" + outside + "'";
    ok("fu = ge.FileUtils:getInstance()");
    ge::test::LogCapture logs;
    const std::string outsideDir = "'" + dir.str() + "/outside/'";
    // Pairs of a Lua call and its expected answer. The list is run in one loop further down, after
    // the image calls have been appended. It covers absolute paths as well as relative ones that
    // climb out with "..".
    std::vector<std::pair<std::string, std::string>> refused = {
        {"fu:removeFile(" + quoted + ")", "false"},
        {"fu:removeFile('../outside/keep.txt')", "false"},
        {"fu:writeToFile({a = 1}, " + quoted + ")", "false"},
        {"fu:writeToFile({a = 1}, '../outside/new.plist')", "false"},
        {"fu:renameFile(" + outsideDir + ", 'keep.txt', 'moved.txt')", "false"},
        {"fu:renameFile(fu:getWritablePath(), '../outside/keep.txt', 'stolen.txt')", "false"},
        {"fu:removeDirectory(" + outsideDir + ")", "false"},
        {"fu:createDirectory('../outside/made')", "false"},
    };
    // An image saved from a script obeys the same rule.
    ok(std::string("img = ge.Image:new(); assert(img:initWithImageFile('") + GE_TEST_FIXTURES +
       "/images/rgba.png'))");
    refused.push_back({"img:saveToFile('../outside/shot.png')", "false"});
    refused.push_back({"img:saveToFile(" + outsideDir + " .. 'shot.png')", "false"});
    for (const auto& [call, expected] : refused) EXPECT_EQ(eval(call), expected) << call;
    EXPECT_TRUE(logs.contains("refused a path outside the writable folder"));
    // A false result alone does not prove that nothing happened, so the disk is checked for the
    // kept file and for targets the calls would have created.
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside" / "new.plist"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside" / "made"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside" / "shot.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "writable" / "stolen.txt"));

    // Inside the writable folder, relative or absolute, they work.
    EXPECT_EQ(eval("fu:createDirectory('saves/slot1')"), "true");
    EXPECT_TRUE(std::filesystem::is_directory(writable("saves/slot1")));
    EXPECT_EQ(eval("fu:writeToFile({a = 1}, fu:getWritablePath() .. 'saves/a.plist')"), "true");
    EXPECT_EQ(eval("fu:renameFile(fu:getWritablePath() .. 'saves/', 'a.plist', 'b.plist')"), "true");
    EXPECT_TRUE(std::filesystem::exists(writable("saves/b.plist")));
    EXPECT_EQ(eval("fu:removeFile('saves/b.plist')"), "true");
    EXPECT_EQ(eval("fu:removeDirectory('saves')"), "false");  // a folder path ends with '/'
    EXPECT_EQ(eval("img:saveToFile('saves/shot.png')"), "true");
    EXPECT_TRUE(std::filesystem::exists(writable("saves/shot.png")));
    EXPECT_EQ(eval("fu:removeFile('saves/shot.png')"), "true");
    // slot1 is still inside at this point, so the removal takes the contents along with the
    // folder.
    EXPECT_EQ(eval("fu:removeDirectory('saves/')"), "true");
    EXPECT_FALSE(std::filesystem::exists(writable("saves")));
}

// What docs/api/ge.md says of getFileSize and writeToFile, as a game names
// its saves: a missing file named by its full path measures -1 (a missing
// name looked up through the search paths, 0), and a name inside the
// writable folder spelled with ".." is refused like one leading out.
TEST_F(FileAndSettingsBindings, FileSizesOfMissingSavesAndDotDotNamesAsTheReferenceSays) {
    // The folder is created first so that saves/.. leads to a real place. The refusals below then
    // come from the spelling of the name and not from a missing folder.
    ok("fu = ge.FileUtils:getInstance(); assert(fu:createDirectory('saves'))");
    EXPECT_EQ(eval("fu:getFileSize(fu:getWritablePath() .. 'missing.plist')"), "-1");
    EXPECT_EQ(eval("fu:getFileSize('missing.plist')"), "0");
    EXPECT_EQ(eval("fu:writeToFile({a = 1}, 'saves/../a.plist')"), "false");
    EXPECT_EQ(eval("fu:writeToFile({a = 1}, fu:getWritablePath() .. 'saves/../a.plist')"), "false");
    EXPECT_FALSE(std::filesystem::exists(writable("a.plist")));
    // The same target is accepted once it is named without "..".
    EXPECT_EQ(eval("fu:writeToFile({a = 1}, fu:getWritablePath() .. 'a.plist')"), "true");
    EXPECT_EQ(eval("fu:getFileSize(fu:getWritablePath() .. 'a.plist') > 0"), "true");
}

TEST_F(FileAndSettingsBindings, RenamesInTheWritableFolderItselfAndNeverThroughLinksLeadingOut) {
    dir.write("writable/a.txt", "a");
    const std::string kept = dir.write("outside/keep.txt", "keep");
    // Two links sit inside the writable folder and point out of it, one to a directory and one to
    // a file. Paths through them look as if they were inside, so comparing the text of the path is
    // not enough to refuse them.
    std::filesystem::create_directory_symlink(dir.path() / "outside", writable("out"));
    std::filesystem::create_symlink(kept, writable("keep-link"));
    ok("fu = ge.FileUtils:getInstance()");
    EXPECT_EQ(eval("fu:renameFile(fu:getWritablePath(), 'a.txt', 'b.txt')"), "true");
    EXPECT_TRUE(std::filesystem::exists(writable("b.txt")));
    EXPECT_EQ(eval("fu:renameFile('', 'b.txt', 'c.txt')"), "true");
    EXPECT_TRUE(std::filesystem::exists(writable("c.txt")));

    ge::test::LogCapture logs;
    ok(std::string("img = ge.Image:new(); assert(img:initWithImageFile('") + GE_TEST_FIXTURES +
       "/images/rgba.png'))");
    for (const char* call : {
             "fu:writeToFile({a = 1}, 'out/new.plist')",
             "fu:writeToFile({a = 1}, fu:getWritablePath() .. 'out/new.plist')",
             "fu:writeToFile({a = 1}, 'keep-link')",
             "fu:createDirectory('out/made')",
             "fu:renameFile(fu:getWritablePath(), 'c.txt', 'out/c.txt')",
             "fu:removeFile('out/keep.txt')",
             "fu:removeDirectory('out/')",
             "img:saveToFile('out/shot.png')",
         }) {
        EXPECT_EQ(eval(call), "false") << call;
    }
    EXPECT_TRUE(logs.contains("refused a path outside the writable folder"));
    // The contents are compared because a write through keep-link would leave the file in place
    // but replace what it holds.
    std::ifstream keptFile(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptFile), std::istreambuf_iterator<char>()), "keep");
    // Counts the directory's entries: exactly one means that keep.txt is alone and that no plist,
    // folder or image slipped in through the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "outside"),
                            std::filesystem::directory_iterator()),
              1);
    // The refused rename must also leave its source where it was.
    EXPECT_TRUE(std::filesystem::exists(writable("c.txt")));
}

// A launcher may name the folder through "..": every write, rename and
// removal a script makes inside it lands there; a name that leaves it is
// refused as before.
TEST_F(FileAndSettingsBindings, ScriptsWriteIntoAWritableFolderNamedThroughDotDot) {
    // The path is given with a ".." step and without a closing slash. The script gets it back
    // resolved, with the slash added: res/../saves becomes saves/.
    files->setWritablePath(dir.str() + "/res/../saves");
    const std::filesystem::path saves = dir.path() / "saves";
    ok("fu = ge.FileUtils:getInstance()");
    ok(std::string("img = ge.Image:new(); assert(img:initWithImageFile('") + GE_TEST_FIXTURES +
       "/images/rgba.png'))");
    // One capture serves the whole test, so the check that no refusal was logged has to come
    // before the calls that are meant to be refused.
    ge::test::LogCapture logs;
    EXPECT_EQ(eval("fu:getWritablePath()"), saves.string() + "/");
    // The order matters, as later calls use what earlier ones made: the folder, the plist written
    // into it and then renamed, and the image saved and then removed.
    for (const char* call : {
             "fu:createDirectory(fu:getWritablePath() .. 'slot1')",
             "fu:writeToFile({level = 3}, fu:getWritablePath() .. 'slot1/a.plist')",
             "fu:renameFile(fu:getWritablePath() .. 'slot1/', 'a.plist', 'b.plist')",
             "img:saveToFile(fu:getWritablePath() .. 'slot1/shot.png')",
             "fu:removeFile(fu:getWritablePath() .. 'slot1/shot.png')",
             "fu:writeToFile({level = 4}, 'relative.plist')",
         }) {
        EXPECT_EQ(eval(call), "true") << call;
    }
    EXPECT_FALSE(logs.contains("refused a path outside the writable folder"));
    EXPECT_EQ(ge::FileUtils::getInstance()->getValueMapFromFile((saves / "slot1/b.plist").string())["level"].asInt(),
              3);
    EXPECT_TRUE(std::filesystem::exists(saves / "relative.plist"));
    EXPECT_FALSE(std::filesystem::exists(saves / "slot1/shot.png"));
    EXPECT_EQ(eval("fu:removeDirectory(fu:getWritablePath() .. 'slot1/')"), "true");
    EXPECT_FALSE(std::filesystem::exists(saves / "slot1"));

    // These start from the resolved path and step out of it: saves/../res/stolen.plist would land
    // in res/, beside the writable folder.
    for (const char* call : {
             "fu:writeToFile({a = 1}, fu:getWritablePath() .. '../res/stolen.plist')",
             "fu:createDirectory(fu:getWritablePath() .. '../made')",
             "fu:renameFile(fu:getWritablePath(), 'relative.plist', '../res/moved.plist')",
         }) {
        EXPECT_EQ(eval(call), "false") << call;
    }
    EXPECT_TRUE(logs.contains("refused a path outside the writable folder"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "res" / "stolen.plist"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "made"));
    EXPECT_TRUE(std::filesystem::exists(saves / "relative.plist"));
}

TEST_F(FileAndSettingsBindings, ARecreatedFileUtilsKeepsTheProcessFolders) {
    // The defaults are static and outlast the singleton, so a destructor resets them on whichever
    // way the test is left.
    struct ClearDefaults {
        ~ClearDefaults() {
            ge::FileUtilsLinux::setDefaultResourceRoot("");
            ge::FileUtilsLinux::setDefaultWritablePath("");
        }
    } clearDefaults;
    ge::FileUtilsLinux::setDefaultResourceRoot(dir.str() + "/res");
    ge::FileUtilsLinux::setDefaultWritablePath(dir.str() + "/writable");
    dir.write("res/hello.txt", "hello");
    // Destroying the instance discards the root that SetUp gave it. The new one has to find
    // hello.txt and place note.plist from the process defaults alone.
    ok("ge.FileUtils:destroyInstance(); fu = ge.FileUtils:getInstance(); "
       "okWrite = fu:writeToFile({greeting = fu:getStringFromFile('hello.txt')}, 'note.plist')");
    EXPECT_EQ(eval("fu:getWritablePath()"), dir.str() + "/writable/");
    EXPECT_EQ(eval("okWrite"), "true");
    EXPECT_EQ(eval("fu:getValueMapFromFile(fu:getWritablePath() .. 'note.plist').greeting"), "hello");
}

}  // namespace
}  // namespace luaservices
