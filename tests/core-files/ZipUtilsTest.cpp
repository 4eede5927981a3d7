/*
 * Checks decompression of gzip and zlib streams, GEZ containers and zip members against fixture
 * files that hold the same payload in different wrappings. Two helpers, one for plain streams and
 * one for GEZ, pass in a null out-pointer, copy what comes back into a string and free the buffer.
 * Failure shows as an empty string from the first and as a negative count from the second, so
 * tests that care about the reason also read the captured log. The output cap lives in
 * process-wide settings, and a scope object puts them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <zlib.h>

#include "FilesTestSupport.h"
#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "core/ZipUtils.h"

namespace {

using ge::ZipUtils;
using ge::test::filesFixture;
using ge::test::readRaw;

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Inflates and takes the result into a string (empty on failure).
std::string inflated(const std::string& in, ssize_t hint = ZipUtils::kDefaultInflateHint, ssize_t* length = nullptr) {
    // The pointer starts null so that the check below can tell that a failed call handed over no
    // buffer. The caller owns what it gets and releases it with free, which also accepts null.
    unsigned char* out = nullptr;
    ssize_t n = ZipUtils::inflateMemoryWithHint(bytes(in), static_cast<ssize_t>(in.size()), &out, hint);
    if (length) *length = n;
    std::string result = out ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) : "";
    if (n == 0) {
        EXPECT_EQ(out, nullptr);
    }
    free(out);
    return result;
}

std::string zlibCompress(const std::string& data) {
    // compressBound gives the worst-case size, so the buffer cannot be too small. compress then
    // overwrites size with the real length, and the string is cut to it; without the resize, zero
    // bytes would trail the stream.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, bytes(data), data.size());
    out.resize(size);
    return out;
}

// Lowers the inflate cap for one scope. The destructor resets every engine setting, not just this
// one, so other settings changed in the same test are lost with it. It also runs when an ASSERT
// leaves the test early.
class SmallInflateCap {
public:
    explicit SmallInflateCap(size_t bytes) {
        ge::EngineSettings::getInstance().setString(ge::EngineSettings::kMaxInflatedSize, std::to_string(bytes));
    }
    ~SmallInflateCap() { ge::EngineSettings::getInstance().resetToDefaults(); }
};

TEST(ZipUtils, GzipAndZlibInflateToTheSameBytes) {
    std::string payload = readRaw(filesFixture("payload.bin"));
    ASSERT_FALSE(payload.empty());
    std::string gz = readRaw(filesFixture("payload.gz"));
    // Two bytes are enough here: the type check needs only the gzip magic, not a whole header.
    EXPECT_TRUE(ZipUtils::isGZipBuffer(bytes(gz), 2));
    EXPECT_EQ(inflated(gz), payload);
    EXPECT_EQ(inflated(readRaw(filesFixture("payload.zlib"))), payload);
    // A tiny hint makes the buffer double many times on the way.
    EXPECT_EQ(inflated(gz, 1), payload);
}

TEST(ZipUtils, BufferGrowsPastTheHint) {
    std::string big(600 * 1024, 'x');
    // Every seventh byte gets the low byte of its own index, so a block copied to the wrong place
    // while the buffer grows would usually show up in the comparison, which a run of equal letters
    // would hide.
    for (size_t i = 0; i < big.size(); i += 7) big[i] = char(i);
    ssize_t length = 0;
    EXPECT_EQ(inflated(zlibCompress(big), ZipUtils::kDefaultInflateHint, &length), big);
    EXPECT_EQ(length, 600 * 1024);
}

TEST(ZipUtils, TruncatedOrCorruptStreamsFail) {
    std::string zlibData = readRaw(filesFixture("payload.zlib"));
    std::string gz = readRaw(filesFixture("payload.gz"));
    ge::test::LogCapture capture;
    EXPECT_EQ(inflated(zlibData.substr(0, zlibData.size() / 2)), "");
    // A gzip stream ends in a CRC and a length of four bytes each. Dropping the last four leaves
    // the deflate data whole, so this fails only if the trailer is demanded too.
    EXPECT_EQ(inflated(gz.substr(0, gz.size() - 4)), "");  // trailer cut
    std::string corrupt = zlibData;
    // The low four bits of the first zlib byte name the method and must be 8 for deflate; in 0x12
    // they are 2.
    corrupt[0] = 0x12;  // not a zlib header
    EXPECT_EQ(inflated(corrupt), "");
    EXPECT_EQ(inflated(""), "");
    EXPECT_TRUE(capture.contains("ge: ZipUtils: Incorrect zlib compressed data!"));
}

TEST(ZipUtils, OutputIsCappedBySetting) {
    // A mebibyte of zeros packs into a tiny stream, so the cap has to act on the output size; the
    // input size gives no warning.
    std::string zeros(1 << 20, '\0');
    std::string compressed = zlibCompress(zeros);
    SmallInflateCap cap(64 * 1024);
    ge::test::LogCapture capture;
    EXPECT_EQ(inflated(compressed, 1024), "");
    EXPECT_TRUE(capture.contains("ge: ZipUtils: Out of memory while decompressing map data!"));
    // Right at the cap still works.
    std::string exact(64 * 1024, 'a');
    // Doubling from 1024 reaches 65536 after six steps, exactly the cap, so the limit is
    // inclusive.
    EXPECT_EQ(inflated(zlibCompress(exact), 1024), exact);
}

TEST(ZipUtils, BufferTypeTests) {
    const unsigned char gz[] = {0x1F, 0x8B};
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    // Four magic bytes and twelve more make the 16-byte header; one byte less is refused even
    // though the magic matches. The fourth byte may be '!' or 'p', the latter marking a scrambled
    // body.
    std::string header = "GEZ!" + std::string(12, '\0');
    EXPECT_FALSE(ZipUtils::isGEZBuffer(bytes(header), 15));
    EXPECT_TRUE(ZipUtils::isGEZBuffer(bytes(header), 16));
    header[3] = 'p';
    EXPECT_TRUE(ZipUtils::isGEZBuffer(bytes(header), 16));
    header[3] = 'x';
    EXPECT_FALSE(ZipUtils::isGEZBuffer(bytes(header), 16));
}

// Returns the inflater's count unchanged and writes the result only when a buffer came back, so
// after a failure the caller's string keeps its old content.
int unpackGez(const std::string& buffer, std::string* result) {
    unsigned char* out = nullptr;
    int n = ZipUtils::inflateGEZBuffer(bytes(buffer), static_cast<ssize_t>(buffer.size()), &out);
    if (n < 0) {
        EXPECT_EQ(out, nullptr);
    }
    if (out) *result = std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    free(out);
    return n;
}

TEST(ZipUtils, GezPlainAndScrambledBodies) {
    std::string payload = readRaw(filesFixture("payload.bin"));
    for (const char* name : {"payload.gez", "payload-scrambled.gez"}) {
        std::string gez = readRaw(filesFixture(name));
        // Unscrambling changes words in place, so the copy shows that this work is not done in the
        // caller's buffer.
        std::string copy = gez;
        std::string result;
        EXPECT_EQ(unpackGez(gez, &result), static_cast<int>(payload.size())) << name;
        EXPECT_EQ(result, payload) << name;
        EXPECT_EQ(gez, copy) << "the input buffer stays untouched";
        // The declared size reads without inflating, the scrambled form's too.
        uint32_t declared = 0;
        EXPECT_TRUE(ZipUtils::declaredGEZSize(bytes(gez), static_cast<ssize_t>(gez.size()), &declared)) << name;
        EXPECT_EQ(declared, payload.size()) << name;
    }
    uint32_t none = 0;
    EXPECT_FALSE(ZipUtils::declaredGEZSize(bytes(payload), static_cast<ssize_t>(payload.size()), &none));
}

// A caller's charge before each buffer: asked with every allocation, in
// total what the buffers take, and a refusal stops the stream there
// without a line of the inflater's own.
TEST(ZipUtils, EachBufferIsAskedForBeforeItIsAllocated) {
    const std::string big(1 << 20, 'z');
    const std::string packed = zlibCompress(big);
    size_t asked = 0;
    unsigned char* out = nullptr;
    ssize_t n = ZipUtils::inflateMemoryWithHint(bytes(packed), static_cast<ssize_t>(packed.size()), &out, 1024, 0,
                                                [&asked](size_t more) { asked += more; return true; });
    ASSERT_EQ(n, static_cast<ssize_t>(big.size()));
    // The pointer still holds the freed address, so the null check after the next call also proves
    // that a refused call clears it.
    free(out);
    EXPECT_GE(asked, big.size());
    // Even if each doubled size from 1024 up to 1 MiB were charged in full, the sum would be 2 MiB
    // less 1024, just under this bound. One doubling too many would break it.
    EXPECT_LT(asked, 2 * big.size());
    ge::test::LogCapture log;
    asked = 0;
    n = ZipUtils::inflateMemoryWithHint(bytes(packed), static_cast<ssize_t>(packed.size()), &out, 1024, 0,
                                        [&asked](size_t more) { asked += more; return asked <= 64 * 1024; });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out, nullptr);
    // The refused request is already added to the total when the answer is given. With doubling,
    // that last request can take the sum to at most twice the 64 KiB allowance.
    EXPECT_LE(asked, 2 * 64 * 1024u);
    EXPECT_FALSE(log.contains("ZipUtils"));
}

TEST(ZipUtils, GezHeaderErrors) {
    std::string good = readRaw(filesFixture("payload.gez"));
    // Overwrites bytes of a valid file in place, keeping its length, so each case breaks one
    // thing. The patches hit the magic at 0, the method at 4, the version at 6 and the big-endian
    // inflated length at 12. Patches with zero bytes need an explicit length, or the string would
    // end at the first zero.
    auto with = [&](size_t offset, const std::string& patch) {
        std::string s = good;
        s.replace(offset, patch.size(), patch);
        return s;
    };
    struct Case {
        std::string buffer;
        const char* message;
    } cases[] = {
        {with(6, std::string("\0\3", 2)), "ge: Unsupported GEZ header format"},
        {with(4, std::string("\0\1", 2)), "ge: GEZ Unsupported compression method"},
        {with(0, "GEX!"), "ge: Invalid GEZ file"},
        {with(0, "XEZ!"), "ge: Invalid GEZ file"},
        {with(0, "GEZp"), "ge: Unsupported GEZ header format"},  // version 2 is not allowed when scrambled
        {with(12, std::string("\0\0\0\1", 4)), "ge: GEZ: Failed to uncompress data"},  // length too small
        {with(12, std::string("\0\1\0\0", 4)), "ge: GEZ: Failed to uncompress data"},  // length too large
        {with(12, std::string("\x7f\0\0\0", 4)), "ge: GEZ: Failed to allocate memory for texture"},
        {good.substr(0, good.size() - 10), "ge: GEZ: Failed to uncompress data"},
        {good.substr(0, 12), "ge: Invalid GEZ file"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps a message from an earlier case from satisfying this
        // one.
        ge::test::LogCapture capture;
        std::string result;
        EXPECT_EQ(unpackGez(c.buffer, &result), -1) << c.message;
        EXPECT_TRUE(capture.contains(c.message)) << c.message;
    }
}

// Of 1200 words, the first 512 and then 512, 576 and so on up to 1152 may change, 11 more, which
// makes 523. Starting from zeros, any change is visible as a nonzero word. The length argument
// counts words, not bytes.
TEST(ZipUtils, ScramblingCoversTheFirst512WordsThenEvery64th) {
    std::vector<unsigned int> words(1200, 0);
    ZipUtils::decodeEncodedPvr(words.data(), static_cast<ssize_t>(words.size()));
    size_t changed = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        bool expected = i < 512 || (i - 512) % 64 == 0;
        if (!expected) {
            EXPECT_EQ(words[i], 0u) << i;
        }
        changed += words[i] != 0;
    }
    EXPECT_GT(changed, 500u);
    // Applying it again restores the data.
    ZipUtils::decodeEncodedPvr(words.data(), static_cast<ssize_t>(words.size()));
    EXPECT_EQ(words, std::vector<unsigned int>(1200, 0));
}

TEST(ZipUtils, ZipMembersReadWhole) {
    std::string zip = filesFixture("archive.zip");
    // Starts at -1 so that a size left unwritten cannot pass for a real one.
    ssize_t size = -1;
    unsigned char* data = ZipUtils::readZipMember(zip, "stored.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(size)), "stored member\n");
    free(data);
    data = ZipUtils::readZipMember(zip, "dir/deflated.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(size)), readRaw(filesFixture("payload.bin")));
    free(data);
    // Member names match by exact case, and a miss sets the size to 0 besides returning null.
    for (const char* missing : {"Stored.txt", "nope", ""}) {
        EXPECT_EQ(ZipUtils::readZipMember(zip, missing, &size), nullptr) << missing;
        EXPECT_EQ(size, 0);
    }
    EXPECT_EQ(ZipUtils::readZipMember("", "stored.txt", &size), nullptr);
    EXPECT_EQ(ZipUtils::readZipMember(filesFixture("payload.bin"), "stored.txt", &size), nullptr);
}

TEST(ZipUtils, DamagedZipMemberIsRefused) {
    ge::test::TempDir dir;
    std::string archive = readRaw(filesFixture("archive.zip"));
    // Flip a byte inside the stored member's data: its CRC no longer matches.
    size_t at = archive.find("stored member");
    ASSERT_NE(at, std::string::npos);
    std::string damaged = archive;
    // Turns 's' into 'S' without changing the length. The member is stored uncompressed, which is
    // why its text can be found in the raw archive.
    damaged[at] ^= 0x20;
    std::string path = dir.write("damaged.zip", damaged);
    ge::test::LogCapture capture;
    ssize_t size = -1;
    EXPECT_EQ(ZipUtils::readZipMember(path, "stored.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(capture.contains("damaged"));
}

}  // namespace
