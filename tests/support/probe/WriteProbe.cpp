// Runs one of the engine's file writers once, for the tests that stop a
// writer at each of its file operations (a kill, a full disk) and then look
// at what it left.
//
//   ge_write_probe WRITER PATH SIZE
//
// WRITER: plist (FileUtils::writeToFile), userdefault (the settings store;
// PATH is its folder; it deletes the key the environment's
// GE_WRITE_PROBE_DELETES names, if any), image (a PNG of about SIZE bytes), private (the
// platform's private files), bytes (the atomic writer the manifests and
// the update journal use), named (the same with named temporaries, as on a
// file system without unnamed files), settings-KIND (reads the key "k"
// with the settings store's getter of KIND: bool, int, float, double,
// string or value, so that a value still in the legacy file moves into the
// store; PATH is the store's folder, SIZE unused; prints what it read),
// settings-text (prints the length of the string the userdefault writer
// stores, or "(none)": what a client starting now reads), keychain (saves
// the keychain item of service "shared" and account "one" SIZE times, with
// the values "1" to SIZE, in the keychain folder PATH). The new content is derived from SIZE, so that a
// test can tell it from the old. Just before the write, the probe asks for
// the file "/ge-write-probe/begins" (which does not exist): the system
// call marks where the writer's own operations start. Exits 0 when the
// writer reported success, 1 when it reported failure, 2 on bad arguments.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "core/FileUtils.h"
#include "core/UserDefault.h"
#include "core/Value.h"
#include "foundation/Keychain.h"
#include "foundation/PrivateFiles.h"
#include "platform-linux/FileUtilsLinux.h"
#include "renderer/Image.h"

namespace {

std::string contentOfSize(size_t size) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + size) % 26);
    return bytes;
}

void markBeginning() { ::access("/ge-write-probe/begins", F_OK); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ge_write_probe plist|userdefault|image|private|bytes|named PATH SIZE\n");
        return 2;
    }
    const std::string writer = argv[1];
    const std::string path = argv[2];
    const size_t size = std::strtoul(argv[3], nullptr, 10);
    const std::string content = contentOfSize(size);
    bool ok = false;
    if (writer == "plist") {
        ge::ValueMap map;
        map["text"] = ge::Value(content);
        ge::FileUtils* files = ge::FileUtils::getInstance();
        markBeginning();
        ok = files && files->writeToFile(map, path);
    } else if (writer == "userdefault") {
        ge::FileUtilsLinux::setDefaultWritablePath(path);
        ge::UserDefault* defaults = ge::UserDefault::getInstance();
        defaults->setStringForKey("text", content);
        // The key named by GE_WRITE_PROBE_DELETES is deleted in the same write.
        if (const char* deleted = std::getenv("GE_WRITE_PROBE_DELETES")) defaults->deleteValueForKey(deleted);
        markBeginning();
        ok = defaults->flush();
    } else if (writer == "image") {
        // Noise does not compress: about `size` bytes of PNG.
        const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(size) / 4)));
        std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4);
        unsigned state = static_cast<unsigned>(size);
        for (unsigned char& byte : pixels) byte = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
        auto* image = new ge::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, false);
        markBeginning();
        ok = image->saveToFile(path, false);
        image->release();
    } else if (writer == "private") {
        markBeginning();
        ok = platform::files::writePrivateFile(path, content);
    } else if (writer == "bytes") {
        markBeginning();
        ok = ge::writeFileAtomically(path, content, 0644);
    } else if (writer == "named") {
        ge::useNamedTemporariesOnlyForTesting(true);
        markBeginning();
        ok = ge::writeFileAtomically(path, content, 0644);
    } else if (writer == "keychain") {
        platform::keychain::setFolder(path);
        platform::keychain::Query query;
        query.service = "shared";
        query.account = "one";
        markBeginning();
        ok = true;
        for (size_t i = 1; ok && i <= size; ++i) {
            ok = platform::keychain::replace(query, std::to_string(i)) == platform::keychain::Success;
        }
    } else if (writer.rfind("settings-", 0) == 0) {
        ge::FileUtilsLinux::setDefaultWritablePath(path);
        ge::UserDefault* defaults = ge::UserDefault::getInstance();
        const std::string kind = writer.substr(9);
        markBeginning();
        std::string read;
        if (kind == "bool") {
            read = defaults->getBoolForKey("k", false) ? "true" : "false";
        } else if (kind == "int") {
            read = std::to_string(defaults->getIntegerForKey("k", -1));
        } else if (kind == "float") {
            read = std::to_string(defaults->getFloatForKey("k", -1.0f));
        } else if (kind == "double") {
            read = std::to_string(defaults->getDoubleForKey("k", -1.0));
        } else if (kind == "string") {
            read = defaults->getStringForKey("k", "(none)");
        } else if (kind == "text") {
            const ge::Value value = defaults->getValueForKey("text");
            read = value.getType() == ge::Value::Type::STRING ? std::to_string(value.asString().size()) : "(none)";
        } else if (kind == "value") {
            const ge::Value value = defaults->getValueForKey("k");
            read = value.isNull() ? "(none)" : value.asString();
        } else {
            std::fprintf(stderr, "ge_write_probe: unknown settings getter %s\n", kind.c_str());
            return 2;
        }
        std::printf("%s\n", read.c_str());
        std::fflush(stdout);
        ok = true;
    } else {
        std::fprintf(stderr, "ge_write_probe: unknown writer %s\n", writer.c_str());
        return 2;
    }
    return ok ? 0 : 1;
}
