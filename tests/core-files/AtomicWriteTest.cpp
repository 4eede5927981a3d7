// Every file writer of the engine leaves the old file or the whole new one:
// killed at each of its file operations (strace injects SIGKILL there),
// failed at each of them (strace injects ENOSPC), and on a real full disk
// (a small tmpfs mounted in a user and mount namespace of its own); what a
// killed writer leaves is removed by the next run, and only that. The
// writers run in a probe process (tests/support/probe/WriteProbe.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "StoreText.h"
#include "TestSupport.h"
#include "core/AtomicFile.h"
#include "core/SharedStore.h"

namespace {

namespace fs = std::filesystem;

// A file's bytes, but for the flush times the settings store keeps with its
// entries, which differ between two runs of one write.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ge::test::withoutFlushTimes(std::string(std::istreambuf_iterator<char>(in), {}));
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

fs::path probePath() { return fs::read_symlink("/proc/self/exe").parent_path() / "ge_write_probe"; }

// The wait status of a shell command.
int run(const std::string& command) { return std::system(command.c_str()); }

bool commandExists(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

struct Writer {
    const char* name;
    const char* targetName;  // in the folder
    bool probeTakesFolder;   // the settings store: the probe is given the folder
};

const Writer kWriters[] = {
    {"plist", "saved.plist", false},
    {"userdefault", "user-defaults.xml", true},
    {"image", "shot.png", false},
    {"private", "private.json", false},
    {"bytes", "project.manifest", false},
};

// The file system calls through which a writer changes files.
const std::set<std::string> kFileOperations = {
    "open", "openat", "creat", "write", "pwrite64", "writev", "fsync", "fdatasync", "close", "rename",
    "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat", "ftruncate", "fchmod", "mkdir",
};

// Those that return a new descriptor, and those that take one first.
const std::set<std::string> kOpeningCalls = {"open", "openat", "creat"};
const std::set<std::string> kDescriptorCalls = {"write", "pwrite64", "writev", "fsync", "fdatasync", "close",
                                                "ftruncate", "fchmod"};

constexpr size_t kOldSize = 3000;
constexpr size_t kNewSize = 150000;

class AtomicWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(probePath())) << probePath();
        // The settings store also looks for an old store in the cache folder.
        environment = "XDG_CACHE_HOME=" + quoted((scratch.path() / "cache").string()) + " ";
        // The leak checker cannot run in a traced process (it aborts there);
        // the sanitizer build keeps its other checks under strace.
        environment += "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
    }

    fs::path folder() const { return work.path() / "folder"; }
    fs::path target(const Writer& writer) const { return folder() / writer.targetName; }
    std::string probeArguments(const Writer& writer, size_t size) const {
        return std::string(writer.name) + " " +
               quoted(writer.probeTakesFolder ? folder().string() + "/" : target(writer).string()) + " " +
               std::to_string(size);
    }
    // The probe's status; `prefix` runs it (under strace, say).
    int runProbe(const Writer& writer, size_t size, const std::string& prefix = "") const {
        return run(environment + prefix + quoted(probePath().string()) + " " + probeArguments(writer, size) +
                   " >>" + quoted((work.path() / "probe.log").string()) + " 2>&1");
    }
    // A fresh folder holding the old file.
    void resetFolder(const Writer& writer, const std::string& old) const {
        fs::remove_all(folder());
        fs::create_directories(folder());
        writeFile(target(writer), old);
    }
    // What the folder holds besides the target.
    std::vector<std::string> leftovers(const Writer& writer) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) {
            if (entry.path().filename() != writer.targetName) names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // The writer's output for `size`, made once without interference.
    std::string contentOf(const Writer& writer, size_t size) {
        fs::remove_all(folder());
        fs::create_directories(folder());
        EXPECT_EQ(runProbe(writer, size), 0) << readFile(work.path() / "probe.log");
        return readFile(target(writer));
    }

    // The writer's file operations after the probe's mark, as (call, its
    // number among the process's calls of that name), read from a run
    // under strace.
    std::vector<std::pair<std::string, int>> fileOperations(const Writer& writer) {
        const fs::path trace = work.path() / "trace.log";
        std::string calls = "access";
        for (const std::string& call : kFileOperations) calls += "," + call;
        EXPECT_EQ(runProbe(writer, kNewSize, "strace -qq -o " + quoted(trace.string()) + " -e trace=" + calls + " "), 0);
        std::vector<std::pair<std::string, int>> operations;
        std::map<std::string, int> counts;
        bool begun = false;
        // Calls on a descriptor count only when the writer opened it: the
        // sanitizer runtime writes to a pipe of its own now and then.
        std::set<std::string> writerDescriptors;
        std::ifstream in(trace);
        std::string line;
        while (std::getline(in, line)) {
            const std::string call = line.substr(0, line.find('('));
            const int number = ++counts[call];
            if (line.find("/ge-write-probe/begins") != std::string::npos) begun = true;
            if (!begun || !kFileOperations.count(call)) continue;
            const size_t result = line.rfind(" = ");
            const std::string returned = result == std::string::npos ? "" : line.substr(result + 3);
            if (kOpeningCalls.count(call)) {
                // Opened without blocking: the sweep of what killed writers
                // left (the folder, leftovers), not the write itself.
                if (line.find("O_NONBLOCK") != std::string::npos) continue;
                writerDescriptors.insert(returned.substr(0, returned.find(' ')));
            } else if (kDescriptorCalls.count(call)) {
                const size_t open = call.size() + 1;
                const std::string descriptor = line.substr(open, line.find_first_of(",)", open) - open);
                if (!writerDescriptors.count(descriptor)) continue;
                if (call == "close") writerDescriptors.erase(descriptor);
            }
            operations.emplace_back(call, number);
        }
        EXPECT_TRUE(begun) << readFile(trace);
        // Of a run of writes, the first two and the last stand for all.
        std::vector<std::pair<std::string, int>> sampled;
        int writes = 0;
        for (size_t i = 0; i < operations.size(); ++i) {
            const bool lastOfRun = i + 1 == operations.size() || operations[i + 1].first != "write";
            writes = operations[i].first == "write" ? writes + 1 : 0;
            if (writes <= 2 || lastOfRun) sampled.push_back(operations[i]);
        }
        return sampled;
    }

    ge::test::TempDir work;
    ge::test::TempDir scratch;
    std::string environment;
};

TEST_F(AtomicWriteTest, AKillAtAnyFileOperationLeavesTheOldFileOrTheWholeNewOne) {
    if (!commandExists("strace")) GTEST_SKIP() << "strace is not installed";
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string old = contentOf(writer, kOldSize);
        const std::string fresh = contentOf(writer, kNewSize);
        ASSERT_FALSE(old.empty());
        ASSERT_NE(old, fresh);
        const auto operations = fileOperations(writer);
        ASSERT_FALSE(operations.empty());
        bool linked = false;  // the new file has its temporary name
        for (const auto& [call, number] : operations) {
            SCOPED_TRACE(call + " #" + std::to_string(number));
            resetFolder(writer, old);
            const int status = runProbe(writer, kNewSize,
                                        "strace -qq -o /dev/null -e trace=" + call + " -e inject=" + call +
                                            ":signal=KILL:when=" + std::to_string(number) + " ");
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the kill did not happen";
            const std::string left = readFile(target(writer));
            EXPECT_TRUE(left == old || left == fresh) << left.size() << " bytes left";
            // Only a kill between the temporary name and the rename (the
            // close, the rename itself) leaves the temporary file, whole; the
            // next run removes it (below).
            for (const std::string& name : leftovers(writer)) {
                EXPECT_TRUE(linked && name == std::string(writer.targetName) + ".ge-tmp" &&
                            readFile(folder() / name) == fresh)
                    << name;
            }
            if (call == "linkat") linked = true;
        }
    }
}

// What a kill at the rename leaves (`<target>.ge-tmp`) is removed by the
// next run's first write into the folder, and by the next write of that
// target within a run; nothing else goes: not other programs' files with
// similar names, not links or folders, and not a temporary a live writer
// holds (locked). A uniquely named one goes whatever its age: a writer locks
// it before it counts as its own.
TEST_F(AtomicWriteTest, TheNextRunRemovesWhatAKilledWriterLeftAndNothingElse) {
    if (!commandExists("strace")) GTEST_SKIP() << "strace is not installed";
    const std::vector<std::string> foreign = {"notes.tmp", "shot.png.tmp", "x.ge-tmp-short", "x.ge-tmp-ABCDEFG!",
                                              "ge-tmp", ".ge-tmp"};
    for (const Writer& writer : {kWriters[1], kWriters[2]}) {
        SCOPED_TRACE(writer.name);
        const std::string old = contentOf(writer, kOldSize);
        const std::string fresh = contentOf(writer, kNewSize);
        std::string renameCall;
        int renameNumber = 0;
        for (const auto& [call, number] : fileOperations(writer)) {
            if (call.rfind("rename", 0) == 0) renameCall = call, renameNumber = number;
        }
        ASSERT_FALSE(renameCall.empty());
        resetFolder(writer, old);
        runProbe(writer, kNewSize,
                 "strace -qq -o /dev/null -e trace=" + renameCall + " -e inject=" + renameCall +
                     ":signal=KILL:when=" + std::to_string(renameNumber) + " ");
        const std::string leftover = std::string(writer.targetName) + ".ge-tmp";
        ASSERT_EQ(leftovers(writer), std::vector<std::string>{leftover});

        // Beside it: an old and a young uniquely named one (gone next),
        // other files (kept), a link and a folder of our naming (kept), and
        // one a live writer holds (kept while it is locked).
        const std::string oldUnique = std::string(writer.targetName) + ".ge-tmp-Zx81Qa0b";
        writeFile(folder() / oldUnique, "old");
        fs::last_write_time(folder() / oldUnique, fs::file_time_type::clock::now() - std::chrono::minutes(5));
        writeFile(folder() / "young.ge-tmp-AbCdEf12", "young");
        for (const std::string& name : foreign) writeFile(folder() / name, "keep");
        writeFile(work.path() / "outside", "keep");
        fs::create_symlink(work.path() / "outside", folder() / "link.ge-tmp");
        fs::create_directory(folder() / "dir.ge-tmp");
        writeFile(folder() / "held.ge-tmp", "live");
        const int held = ::open((folder() / "held.ge-tmp").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);

        EXPECT_EQ(runProbe(writer, kNewSize), 0) << readFile(work.path() / "probe.log");
        ::close(held);
        EXPECT_EQ(readFile(target(writer)), fresh);
        std::vector<std::string> expected = foreign;
        for (const char* kept : {"link.ge-tmp", "dir.ge-tmp", "held.ge-tmp"}) expected.push_back(kept);
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> left = leftovers(writer);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, expected);
        EXPECT_EQ(readFile(work.path() / "outside"), "keep");
    }
}

// The names of our temporaries in `root` and every folder below it, relative.
std::vector<std::string> temporariesBelow(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().find(".ge-tmp") != std::string::npos) {
            names.push_back(fs::relative(entry.path(), root).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A start sweeps the folders below the one it is given too (the update's
// storage below the writable folder): what a write killed mid-way left
// there goes at once, whatever its age, from unnamed temporaries (killed at
// the rename) and from named ones (a file system without unnamed files,
// killed at its write). A live writer's temporary, locked
// from before it has a name, stays, and its commit still lands.
TEST_F(AtomicWriteTest, AStartSweepsKilledWritesBelowTheFolderAndKeepsALiveWritersTemporary) {
    if (!commandExists("strace")) GTEST_SKIP() << "strace is not installed";
    const Writer unnamed{"bytes", "hot/deep/project.manifest", false};
    const Writer named{"named", "hot/version.manifest", false};
    fs::create_directories(folder() / "hot" / "deep");
    const auto nth = [&](const Writer& writer, const std::string& prefix, int which) {
        int seen = 0;
        for (const auto& [call, number] : fileOperations(writer)) {
            if (call.rfind(prefix, 0) == 0 && ++seen == which) return std::make_pair(call, number);
        }
        return std::make_pair(std::string(), 0);
    };
    const auto killAt = [](const std::pair<std::string, int>& operation) {
        return "strace -qq -o /dev/null -e trace=" + operation.first + " -e inject=" + operation.first +
               ":signal=KILL:when=" + std::to_string(operation.second) + " ";
    };
    const auto rename = nth(unnamed, "rename", 1);
    const auto firstWrite = nth(named, "write", 1);
    ASSERT_FALSE(rename.first.empty());
    ASSERT_FALSE(firstWrite.first.empty());
    fs::remove_all(folder());
    fs::create_directories(folder() / "hot" / "deep");
    EXPECT_NE(runProbe(unnamed, kNewSize, killAt(rename)), 0);
    EXPECT_NE(runProbe(named, kNewSize, killAt(firstWrite)), 0);
    const std::vector<std::string> left = temporariesBelow(folder());
    ASSERT_EQ(left.size(), 2u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[0], "hot/deep/project.manifest.ge-tmp");
    EXPECT_EQ(left[1].rfind("hot/version.manifest.ge-tmp-", 0), 0u) << left[1];

    // A live writer with a named temporary, in a folder of the sweep's.
    fs::create_directories(folder() / "live");
    ge::useNamedTemporariesOnlyForTesting(true);
    ge::AtomicFileWriter live((folder() / "live" / "saved.bin").string());
    ge::useNamedTemporariesOnlyForTesting(false);
    ASSERT_TRUE(live.isOpen());
    ASSERT_TRUE(live.write("live", 4));
    ASSERT_EQ(temporariesBelow(folder() / "live").size(), 1u);

    ge::removeAbandonedTemporariesBelow(folder().string());
    const std::vector<std::string> kept = temporariesBelow(folder());
    ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
    EXPECT_EQ(kept[0].rfind("live/saved.bin.ge-tmp-", 0), 0u) << kept[0];
    EXPECT_TRUE(live.commit());
    EXPECT_EQ(readFile(folder() / "live" / "saved.bin"), "live");
    EXPECT_TRUE(temporariesBelow(folder()).empty());
}

// Within a run, the next write of a target removes the temporary a killed
// writer left for it (the folder was swept before it appeared).
TEST_F(AtomicWriteTest, TheNextWriteOfATargetRemovesItsLeftover) {
    fs::create_directories(folder());
    const fs::path path = folder() / "saved.bin";
    ASSERT_TRUE(ge::writeFileAtomically(path.string(), "one"));
    writeFile(folder() / "saved.bin.ge-tmp", "half of two");
    ASSERT_TRUE(ge::writeFileAtomically(path.string(), "three"));
    EXPECT_EQ(readFile(path), "three");
    EXPECT_FALSE(fs::exists(folder() / "saved.bin.ge-tmp"));
    // One a live writer holds stays; the write goes through a name of its own.
    writeFile(folder() / "saved.bin.ge-tmp", "live");
    const int held = ::open((folder() / "saved.bin.ge-tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(ge::writeFileAtomically(path.string(), "four"));
    ::close(held);
    EXPECT_EQ(readFile(path), "four");
    EXPECT_EQ(readFile(folder() / "saved.bin.ge-tmp"), "live");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"saved.bin", "saved.bin.ge-tmp"}));
}

TEST_F(AtomicWriteTest, AFailureAtAnyFileOperationIsReportedAndKeepsTheOldFile) {
    if (!commandExists("strace")) GTEST_SKIP() << "strace is not installed";
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string old = contentOf(writer, kOldSize);
        const std::string fresh = contentOf(writer, kNewSize);
        const auto operations = fileOperations(writer);
        bool renamed = false;
        for (const auto& [call, number] : operations) {
            if (call == "open" || call == "openat" || call == "close" || call.rfind("rename", 0) == 0 ||
                call == "linkat" || call == "write" || call == "fsync") {
                SCOPED_TRACE(call + " #" + std::to_string(number));
                resetFolder(writer, old);
                const int status = runProbe(writer, kNewSize,
                                            "strace -qq -o /dev/null -e trace=" + call + " -e inject=" + call +
                                                ":error=ENOSPC:when=" + std::to_string(number) + " ");
                ASSERT_TRUE(WIFEXITED(status)) << status;
                const int code = WEXITSTATUS(status);
                ASSERT_TRUE(code == 0 || code == 1) << code;
                // Once renamed, the new file is in place: later failures
                // (syncing the folder) change nothing.
                if (!renamed) {
                    EXPECT_EQ(code, 1) << "a failed write was reported as success";
                }
                EXPECT_EQ(readFile(target(writer)) == fresh, code == 0);
                if (code == 1) {
                    EXPECT_TRUE(readFile(target(writer)) == old);
                }
                EXPECT_EQ(leftovers(writer), std::vector<std::string>{});
            }
            if (call.rfind("rename", 0) == 0) renamed = true;
        }
    }
}

// A write of the settings store that takes in the changes another client
// left waiting beside it (it flushed while the store was busy), killed or
// failed at each of its file operations: a client starting afterwards
// reads the waiting value while the store was not replaced, and this
// write's own, newer value once it was, never the older waiting value over
// it; the next write finds nothing left to apply.
TEST_F(AtomicWriteTest, TakingInWaitingSettingsSurvivesAKillOrAFailureAtAnyStep) {
    if (!commandExists("strace")) GTEST_SKIP() << "strace is not installed";
    const Writer& writer = kWriters[1];
    constexpr size_t kWaitingSize = 20000;
    const fs::path store = target(writer);
    const fs::path waiting = folder() / (std::string(writer.targetName) + ".pending");
    const auto reset = [&] {
        fs::remove_all(folder());
        fs::create_directories(folder());
        ASSERT_EQ(runProbe(writer, kOldSize), 0) << readFile(work.path() / "probe.log");
        // The other client flushes while the store is held (this process's
        // own lock on the folder): its change waits beside the store.
        ge::StoreLock busy(store.string(), 0);
        ASSERT_TRUE(busy.held());
        ASSERT_EQ(runProbe(writer, kWaitingSize), 0) << readFile(work.path() / "probe.log");
        ASSERT_TRUE(fs::exists(waiting) && !fs::is_empty(waiting));
    };
    const auto nextStartReads = [&] {
        const fs::path out = work.path() / "read.out";
        run(environment + quoted(probePath().string()) + " settings-text " + quoted(folder().string() + "/") +
            " 0 >" + quoted(out.string()) + " 2>>" + quoted((work.path() / "probe.log").string()));
        std::string text = readFile(out);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    const std::string waitingRead = std::to_string(kWaitingSize);
    const std::string newRead = std::to_string(kNewSize);
    reset();
    ASSERT_EQ(nextStartReads(), waitingRead);
    reset();
    const auto operations = fileOperations(writer);
    ASSERT_FALSE(operations.empty());
    ASSERT_EQ(nextStartReads(), newRead);
    for (const auto& [call, number] : operations) {
        for (const char* fault : {"signal=KILL", "error=ENOSPC"}) {
            SCOPED_TRACE(call + " #" + std::to_string(number) + " " + fault);
            reset();
            runProbe(writer, kNewSize,
                     "strace -qq -o /dev/null -e trace=" + call + " -e inject=" + call + ":" + fault +
                         ":when=" + std::to_string(number) + " ");
            // The store file holds the new value once it was replaced.
            const bool replaced = readFile(store).size() > kNewSize;
            EXPECT_EQ(nextStartReads(), replaced ? newRead : waitingRead);
            // A later undisturbed write of the store applies nothing twice.
            ASSERT_EQ(runProbe(writer, kOldSize), 0);
            EXPECT_EQ(nextStartReads(), std::to_string(kOldSize));
            EXPECT_TRUE(!fs::exists(waiting) || fs::is_empty(waiting));
        }
    }
}

struct LegacyGetter {
    const char* kind;
    const char* legacyText;
    const char* read;  // as the probe prints it
};

class LegacySettingMove : public AtomicWriteTest, public ::testing::WithParamInterface<LegacyGetter> {};

TEST_P(LegacySettingMove, SurvivesAKillOrAFailureAtAnyStep) {
    if (!commandExists("strace")) GTEST_SKIP() << "strace is not installed";
    const LegacyGetter& getter = GetParam();
    const fs::path legacy = scratch.path() / "cache" / "ge-client" / "UserDefault.xml";
    const auto resetSettings = [&] {
        fs::remove_all(folder());
        fs::create_directories(folder());
        fs::create_directories(legacy.parent_path());
        // What an earlier version of the client left.
        writeFile(legacy, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n<k>") +
                              getter.legacyText + "</k>\n<other>kept</other>\n</userDefaultRoot>\n");
    };
    const std::string name = std::string("settings-") + getter.kind;
    const auto nextStartReads = [&] {
        const fs::path out = work.path() / "read.out";
        run(environment + quoted(probePath().string()) + " " + name + " " + quoted(folder().string() + "/") +
            " 0 >" + quoted(out.string()) + " 2>>" + quoted((work.path() / "probe.log").string()));
        std::string text = readFile(out);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    const Writer writer{name.c_str(), "user-defaults.xml", true};
    resetSettings();
    ASSERT_EQ(nextStartReads(), getter.read);
    resetSettings();
    const auto operations = fileOperations(writer);
    ASSERT_FALSE(operations.empty());
    for (const auto& [call, number] : operations) {
        for (const char* fault : {"signal=KILL", "error=ENOSPC"}) {
            SCOPED_TRACE(call + " #" + std::to_string(number) + " " + fault);
            resetSettings();
            runProbe(writer, 0,
                     "strace -qq -o /dev/null -e trace=" + call + " -e inject=" + call + ":" + fault +
                         ":when=" + std::to_string(number) + " ");
            EXPECT_EQ(nextStartReads(), getter.read);
        }
    }
    // Every write failing: nothing moves, the legacy file keeps the key.
    resetSettings();
    runProbe(writer, 0, "strace -qq -o /dev/null -e trace=write,pwrite64,writev -e inject=write,pwrite64,writev:error=ENOSPC ");
    EXPECT_NE(readFile(legacy).find("<k>"), std::string::npos);
    EXPECT_EQ(nextStartReads(), getter.read);
    // Undisturbed, the key leaves the legacy file once the store holds it.
    resetSettings();
    EXPECT_EQ(runProbe(writer, 0), 0);
    EXPECT_EQ(readFile(legacy).find("<k>"), std::string::npos);
    EXPECT_NE(readFile(legacy).find("<other>kept</other>"), std::string::npos);
}

// A getter that finds its key only in the legacy settings file moves it
// into the store: the value is stored and the store written before the
// legacy entry goes. Killed at any file operation of that move, or with
// every write of it failing (a full or read-only disk), the next start
// reads the value, from one file or the other. One run per getter kind.
INSTANTIATE_TEST_SUITE_P(Getters, LegacySettingMove,
                         ::testing::Values(LegacyGetter{"bool", "true", "true"}, LegacyGetter{"int", "12345", "12345"},
                                           LegacyGetter{"float", "1.5", "1.500000"},
                                           LegacyGetter{"double", "2.25", "2.250000"},
                                           LegacyGetter{"string", "a name", "a name"},
                                           LegacyGetter{"value", "a name", "a name"}),
                         [](const ::testing::TestParamInfo<LegacyGetter>& info) { return std::string(info.param.kind); });

TEST_F(AtomicWriteTest, OnAFullTmpfsTheWriteFailsAndTheOldFileStaysWhole) {
    if (run("unshare -Urm true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no user and mount namespace here to mount a tmpfs in; the ENOSPC injection covers it";
    }
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string old = contentOf(writer, kOldSize);
        const std::string small = contentOf(writer, 20000);
        // 128 KiB of disk: the old file fits, a 150 kB new one does not, a
        // 20 kB one does. What the folder holds is copied out after each.
        const fs::path out = work.path() / "out";
        fs::remove_all(out);
        fs::create_directories(out / "full");
        fs::create_directories(out / "fits");
        resetFolder(writer, old);
        const std::string folderArg = quoted(folder().string());
        const std::string probe = environment + quoted(probePath().string()) + " ";
        const std::string oldCopy = quoted((out / "old").string());
        const std::string script =
            "set -e\n"
            "mkdir -p " + oldCopy + " && cp -r " + folderArg + "/. " + oldCopy + "/\n" +
            "mount -t tmpfs -o size=128k tmpfs " + folderArg + "\n" +
            "cp -r " + oldCopy + "/. " + folderArg + "/\n" +
            "set +e\n" +
            probe + probeArguments(writer, kNewSize) + " >/dev/null 2>&1; echo $? > " +
            quoted((out / "full.status").string()) + "\n" +
            "cp -r " + folderArg + "/. " + quoted((out / "full").string()) + "/\n" +
            probe + probeArguments(writer, 20000) + " >/dev/null 2>&1; echo $? > " +
            quoted((out / "fits.status").string()) + "\n" +
            "cp -r " + folderArg + "/. " + quoted((out / "fits").string()) + "/\n";
        writeFile(work.path() / "full-disk.sh", script);
        ASSERT_EQ(run("unshare -Urm sh " + quoted((work.path() / "full-disk.sh").string())), 0);

        EXPECT_EQ(readFile(out / "full.status"), "1\n") << "a write past the end of the disk was reported as success";
        EXPECT_TRUE(readFile(out / "full" / writer.targetName) == old);
        EXPECT_EQ(readFile(out / "fits.status"), "0\n");
        EXPECT_TRUE(readFile(out / "fits" / writer.targetName) == small);
        for (const char* state : {"full", "fits"}) {
            for (const auto& entry : fs::directory_iterator(out / state)) {
                EXPECT_EQ(entry.path().filename().string(), writer.targetName) << state;
            }
        }
    }
}

}  // namespace
