// The channel server's body codec against the golden vectors of the
// independent Python model (tests/fixtures/codec/oracle.py), gzip itself,
// and a truncation and mutation sweep of every golden reply.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

#include "ChannelTestSupport.h"
#include "TestSupport.h"
#include "channel/net/DecodeGzipBase64.h"
#include "core/Log.h"
#include "foundation/Crypto.h"

using namespace channeltest;

namespace {

// Checks the channel codec in both directions against recorded vectors, and its gzip layer
// separately. SetUp installs the test key table and loads the vectors, whose entries hold either
// or both of a request to encode and a reply body to decode. Requests go from JSON through Base64
// and scrambled numbers to gzip, and decoding runs the same path backwards. The key table lives in
// the global ChannelSettings, so it must be set before a codec call and is reset after each test.
class CodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        useTestKeys();
        std::optional<ge::Value> all = platform::json::read(readFile(codecFixture("vectors.json")));
        ASSERT_TRUE(all && all->getType() == ge::Value::Type::VECTOR);
        for (const ge::Value& entry : all->asValueVector()) vectors.push_back(entry.asValueMap());
        ASSERT_FALSE(vectors.empty());
    }
    void TearDown() override { ChannelSettings::reset(); }

    // A missing key and a null value both read as an empty string. Use has() where the difference
    // matters.
    static std::string text(const ge::ValueMap& entry, const char* key) {
        auto found = entry.find(key);
        return found == entry.end() || found->second.isNull() ? "" : found->second.asString();
    }
    static bool has(const ge::ValueMap& entry, const char* key) { return entry.count(key) != 0; }
    // Bodies are compressed bytes, which JSON text cannot hold directly, so the vectors store them
    // as Base64. An undecodable one becomes an empty body.
    static std::string body(const ge::ValueMap& entry) {
        return platform::crypto::base64Decode(text(entry, "body")).value_or("");
    }
    // Unlike text(), gives "nil" for a missing or null entry, the same word jsonOf() gives for an
    // empty optional. A vector that must be refused can thus be compared as a plain string.
    static std::string expected(const ge::ValueMap& entry, const char* key) {
        auto found = entry.find(key);
        return found == entry.end() || found->second.isNull() ? "nil" : found->second.asString();
    }

    ge::test::TempDir temp;
    std::vector<ge::ValueMap> vectors;
};

// Every request the oracle encodes comes out of the client byte for byte
// (once inflated), as one valid gzip member; short ones also decode back,
// long ones do not (their Base64 holds line breaks the strict reader refuses).
TEST_F(CodecTest, RequestsMatchTheOracleAndAreGzipMembers) {
    int checked = 0;
    for (const ge::ValueMap& entry : vectors) {
        // Entries without request text describe replies only. The counter below keeps the test
        // from passing when every entry is skipped.
        if (!has(entry, "request_text")) continue;
        SCOPED_TRACE(text(entry, "name"));
        ge::Value value = parse(text(entry, "json"));
        std::optional<std::string> request = DecodeGzipBase64::codingJSON(value);
        ASSERT_TRUE(request);
        // Compares the inflated text and not the gzip bytes, since different deflate
        // implementations may pack the same text differently.
        EXPECT_EQ(zoqLFCGzipUtillity::uncompressZippedData(request).value_or("nil"), text(entry, "request_text"));
        std::string file = temp.write(text(entry, "name") + ".gz", *request);
        // The external gzip tool checks the header, checksum and length independently of the
        // codec's own inflater. Its messages are redirected into the captured output.
        EXPECT_EQ(runCommand("gzip -t '" + file + "' 2>&1").status, 0);

        std::string inner = platform::json::write(value, false).value();
        // Base64 turns 3 bytes into 4 characters, so 48 bytes of JSON give 64 characters and stay
        // on one line, while 49 bytes give 68 and are broken.
        bool oneLine = platform::crypto::base64Encode(inner).size() <= 64;
        EXPECT_EQ(jsonOf(DecodeGzipBase64::decodingJSON(request)), oneLine ? jsonOf(value) : "nil");
        EXPECT_EQ(jsonOf(DecodeGzipBase64::decodeRequestLeniently(request)), jsonOf(value));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The empty dictionary: four Base64 characters, so "x", four numbers with
// three separators, and "y".
TEST_F(CodecTest, EmptyDictionaryIsFourNumbers) {
    // The JSON text {} is two bytes and becomes "e30=" in Base64. The padding sign is scrambled
    // like the other characters, which makes four numbers.
    std::string scrambled = zoqLFCGzipUtillity::uncompressZippedData(DecodeGzipBase64::codingJSON(ge::Value(ge::ValueMap{}))).value();
    // front() and back() need a non-empty string, so the length is asserted before they are used.
    ASSERT_GE(scrambled.size(), 2u);
    EXPECT_EQ(scrambled.front(), 'x');
    EXPECT_EQ(scrambled.back(), 'y');
    EXPECT_EQ(std::count(scrambled.begin(), scrambled.end(), '_'), 3);
}

// Replies: strict for the client, lenient (line breaks dropped) for the
// server, each as the oracle says.
TEST_F(CodecTest, RepliesDecodeAsTheOracleSays) {
    for (const ge::ValueMap& entry : vectors) {
        if (!has(entry, "body")) continue;
        SCOPED_TRACE(text(entry, "name"));
        std::string bytes = body(entry);
        // The two decoders may rightly disagree on one body: Base64 with line breaks is "nil" for
        // the strict one but has a value for the lenient one.
        EXPECT_EQ(jsonOf(DecodeGzipBase64::decodingJSON(bytes)), expected(entry, "strict"));
        EXPECT_EQ(jsonOf(DecodeGzipBase64::decodeRequestLeniently(bytes)), expected(entry, "lenient"));
    }
}

// The server's reply encoder read back by the oracle: one line of Base64.
TEST_F(CodecTest, RepliesEncodedHereDecodeInTheOracle) {
    ge::Value reply = parse(R"({"z":1,"x":"登录成功","b":"player","c":[1,2,3],"d":"a long enough value to pass 64 characters of Base64"})");
    std::optional<std::string> bytes = DecodeGzipBase64::encodeReply(reply);
    ASSERT_TRUE(bytes);
    // This reply needs more than 64 Base64 characters, so the strict decoder accepts it only if
    // the encoder put in no line break.
    EXPECT_EQ(jsonOf(DecodeGzipBase64::decodingJSON(bytes)), jsonOf(reply));
    std::string file = temp.write("reply.gz", *bytes);
    CommandResult oracle = runCommand("python3 '" + codecFixture("oracle.py") + "' decode '" + file + "'");
    ASSERT_EQ(oracle.status, 0);
    // Both sides pass through jsonOf(), which sorts the keys, so the order in which the oracle
    // prints them does not matter.
    EXPECT_EQ(jsonOf(platform::json::read(oracle.output)), jsonOf(reply));
}

TEST_F(CodecTest, WhatCannotBeEncodedGivesNothing) {
    ge::test::LogCapture log;
    EXPECT_FALSE(DecodeGzipBase64::codingJSON(ge::Value("a bare string")));
    // The bytes FF FE are not valid UTF-8, so the dictionary cannot be written as JSON, although
    // its shape is fine.
    EXPECT_FALSE(DecodeGzipBase64::codingJSON(ge::Value(ge::ValueMap{{"bad", ge::Value(std::string("\xff\xfe"))}})));
    EXPECT_TRUE(log.contains("JSON序列化失败----"));

    ChannelSettings::set({"too short"});
    // Empties the capture so that the checks below see only what the unusable key table causes.
    log.clear();
    EXPECT_FALSE(DecodeGzipBase64::codingJSON(ge::Value(ge::ValueMap{})));
    EXPECT_FALSE(DecodeGzipBase64::decodingJSON(body(vectors.back())));
    EXPECT_TRUE(log.contains("key table is not set"));
    // The message may say that the table is unusable but must not quote it: key material stays out
    // of the log even when it is malformed.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("too short"), std::string::npos);
}

TEST_F(CodecTest, CharacterArraysAreUtf16Units) {
    EXPECT_TRUE(DecodeGzipBase64::getArrayFromStr("").empty());
    // The last character lies above U+FFFF and takes two units. U+1F600 less 0x10000 is 0xF600,
    // whose upper ten bits give 0xD83D and lower ten 0xDE00, so three characters become four
    // units.
    EXPECT_EQ(DecodeGzipBase64::getArrayFromStr("a中\xF0\x9F\x98\x80"),
              (std::vector<char16_t>{u'a', u'中', 0xD83D, 0xDE00}));
    // Invalid UTF-8 gives an empty array, the same result as an empty string.
    EXPECT_TRUE(DecodeGzipBase64::getArrayFromStr("\xff").empty());
    std::vector<char16_t> keys = DecodeGzipBase64::getArray();
    ASSERT_EQ(keys.size(), 64u);
    EXPECT_EQ(keys[0], 0xFF9A);
    EXPECT_EQ(keys, DecodeGzipBase64::getArray());
}

// Packs bytes with a zlib header instead of a gzip one, to show that the inflater takes both.
// compressBound() gives the worst-case size, compress2() replaces it with the real one, and the
// string is cut to that.
std::string zlibStream(const std::string& bytes, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), level);
    out.resize(size);
    return out;
}

TEST_F(CodecTest, GzipRoutines) {
    ge::test::LogCapture log;
    EXPECT_FALSE(zoqLFCGzipUtillity::gzipData(std::string()));
    EXPECT_FALSE(zoqLFCGzipUtillity::gzipData(std::nullopt));
    // Comparing the whole list also proves that each refused call logs exactly one line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "sdk: +[zoqLFCGzipUtillity gzipData:]: Error: Can't compress an empty or nil NSData object",
                               "sdk: +[zoqLFCGzipUtillity gzipData:]: Error: Can't compress an empty or nil NSData object"}));

    // Inflating treats empty and absent input differently, each coming back as it was, whereas
    // gzipData() refuses both.
    EXPECT_EQ(zoqLFCGzipUtillity::uncompressZippedData(std::string()), std::string());
    EXPECT_EQ(zoqLFCGzipUtillity::uncompressZippedData(std::nullopt), std::nullopt);

    // Incompressible bytes of every small size and a large one still fit.
    std::mt19937 random(7);
    for (size_t size : {size_t{1}, size_t{2}, size_t{20}, size_t{300}, size_t{70000}}) {
        std::string bytes(size, '\0');
        // The generator has a fixed seed, so a failing size can be reproduced with the same bytes.
        for (char& c : bytes) c = static_cast<char>(random());
        std::optional<std::string> packed = zoqLFCGzipUtillity::gzipData(bytes);
        ASSERT_TRUE(packed) << size;
        EXPECT_EQ(zoqLFCGzipUtillity::uncompressZippedData(packed), bytes) << size;
        EXPECT_EQ(zoqLFCGzipUtillity::uncompressZippedData(zlibStream(bytes)), bytes) << size;
    }
    // Much more output than input: the buffer grows.
    std::string zeros(1 << 20, '\0');
    // Deflate shrinks by at most about 1032 to 1, so this mebibyte of zeros packs into roughly a
    // kilobyte, and an output buffer sized from the input has to grow many times.
    EXPECT_EQ(zoqLFCGzipUtillity::uncompressZippedData(zoqLFCGzipUtillity::gzipData(zeros)), zeros);
    EXPECT_FALSE(zoqLFCGzipUtillity::uncompressZippedData(std::string("not compressed at all")));
}

// A body that inflates past any reply's size is refused, not held.
TEST_F(CodecTest, CompressionBombIsRefused) {
    std::string zeros((size_t{32} << 20) + 1, '\0');
    // The bomb is packed before zeros is cut to 1 MiB for the accepted case. It inflates to
    // 33,554,433 bytes, one more than 32 MiB.
    std::string bomb = zlibStream(zeros, 1);
    zeros.resize(1 << 20);
    EXPECT_EQ(zoqLFCGzipUtillity::uncompressZippedData(zlibStream(zeros, 1)), zeros);  // below the bound
    EXPECT_FALSE(zoqLFCGzipUtillity::uncompressZippedData(bomb));
}

// Every golden reply cut at every length, and its scrambled text with each
// character replaced in turn: nothing crashes and a cut member never decodes.
TEST_F(CodecTest, TruncatedAndMutatedRepliesAreRefusedSafely) {
    ge::test::LogCapture quiet;
    const char replacements[] = {'\0', '_', '9', '-', ' ', 'x', '\x80'};
    for (const ge::ValueMap& entry : vectors) {
        if (!has(entry, "body")) continue;
        SCOPED_TRACE(text(entry, "name"));
        std::string bytes = body(entry);
        // Stops one short of the full length, so each piece lacks at least its last byte. Length 0
        // covers the empty body, which must be refused too.
        for (size_t length = 0; length < bytes.size(); ++length) {
            std::string cut = bytes.substr(0, length);
            EXPECT_FALSE(DecodeGzipBase64::decodingJSON(cut)) << length;
            EXPECT_FALSE(DecodeGzipBase64::zoq_decodingJSON(cut)) << length;
            // The result is ignored on purpose: for the lenient decoder this sweep only demands
            // that the call returns.
            DecodeGzipBase64::decodeRequestLeniently(cut);
        }
        std::optional<std::string> inner = zoqLFCGzipUtillity::uncompressZippedData(bytes);
        // A vector whose body does not inflate has no scrambled text to alter, so only the cuts
        // apply to it.
        if (!inner) continue;
        for (size_t at = 0; at < inner->size(); ++at) {
            std::string mutated = *inner;
            // Replacements rotate with the position: position 9 takes index 9 % 7 = 2, the
            // character '9'. The result can equal the original text, so the decoders' answers
            // below are not checked.
            mutated[at] = replacements[at % sizeof replacements];
            std::optional<std::string> packed = zoqLFCGzipUtillity::gzipData(mutated);
            ASSERT_TRUE(packed);
            DecodeGzipBase64::decodingJSON(packed);
            DecodeGzipBase64::decodeRequestLeniently(packed);
            DecodeGzipBase64::zoq_decodingJSON(packed);
            std::string flipped = bytes;
            // Damages the compressed bytes themselves, where the change above left a valid gzip
            // member. The XOR changes two bits, so the byte does differ. The position wraps: in a
            // 100-byte body, 130 hits byte 30. An empty body inflates to an empty text, so the
            // loop never divides by zero.
            flipped[at % bytes.size()] = static_cast<char>(flipped[at % bytes.size()] ^ 0x21);
            DecodeGzipBase64::decodingJSON(flipped);
        }
    }
}

}  // namespace
