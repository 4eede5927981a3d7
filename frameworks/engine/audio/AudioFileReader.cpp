#include "audio/AudioFileReader.h"

#include <AL/al.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "audio/SoundFile.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/LogLevel.h"

namespace ge::audio {
namespace {

bool isWavOrBare(const std::string& path) {
    std::string ext = std::filesystem::path(path).filename().extension().string();
    if (ext.empty()) return true;
    ext.erase(0, 1);
    if (ext.size() != 3) return false;
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "wav";
}

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool readExact(FILE* f, void* out, size_t n) { return n == 0 || std::fread(out, 1, n, f) == n; }

// The PCM description of a WAVE "fmt " chunk.
struct WaveFormat {
    bool found = false;
    bool linearPcm = false;
    int channels = 0;
    uint32_t rate = 0;
    int bits = 0;
};

// Said through a scope of the file's own, which names it and, within a load
// (a scene's sounds, a builder document's), the document naming it.
void refuse(const std::string& path, const char* why) {
    ge::LoadBudget::Scope scope(path);
    ge::LoadBudget::refuse("audio: %s", why);
}

}  // namespace

bool wholeFilePcmFits(const std::string& path, uint64_t bytes) {
    // Within a load (a scene's audio components, a preload) the sound is
    // charged to it too: the limit here is per file.
    if (bytes <= kMaxWholeFilePcmBytes) return ge::LoadBudget::charge(ge::LoadBudget::Kind::SoundByte, size_t(bytes));
    ge::logWarning("audio: %s: %llu bytes of PCM is more than the %llu read whole (play it streamed)",
                   path.c_str(), static_cast<unsigned long long>(bytes),
                   static_cast<unsigned long long>(kMaxWholeFilePcmBytes));
    return false;
}

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    FileUtils* files = FileUtils::getInstance();
    if (!files || path.empty()) return path;
    std::filesystem::path relative(path);
    std::filesystem::path candidate = std::filesystem::path(files->getResourceRoot()) / relative.parent_path() /
                                      relative.filename();
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    return path;
}

void* CDReadAudioFileData(const std::string& path, uint32_t* outSize, int32_t* outFormat, int32_t* outSampleRate) {
    if (isWavOrBare(path)) return CDReadLinearPcmFile(path, outSize, outFormat, outSampleRate);
    return CDReadConvertedAudioFile(path, outSize, outFormat, outSampleRate);
}

void* CDReadLinearPcmFile(const std::string& path, uint32_t* outSize, int32_t* outFormat, int32_t* outSampleRate) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        refuse(path, "cannot open");
        return nullptr;
    }
    std::error_code ec;
    const uint64_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;

    unsigned char header[12];
    if (!readExact(file.get(), header, sizeof header) || std::memcmp(header + 8, "WAVE", 4) != 0) {
        refuse(path, "not a WAVE file");
        return nullptr;
    }
    if (std::memcmp(header, "RIFF", 4) != 0) {
        refuse(path, std::memcmp(header, "RIFX", 4) == 0 ? "big-endian PCM is not supported" : "not a WAVE file");
        return nullptr;
    }

    WaveFormat fmt;
    uint64_t offset = 12;
    while (offset + 8 <= fileSize) {
        unsigned char chunk[8];
        if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0 || !readExact(file.get(), chunk, 8)) break;
        const uint32_t size = le32(chunk + 4);
        const uint64_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char f[40] = {};
            if (size < 16 || body + size > fileSize || !readExact(file.get(), f, size < 40 ? size : 40)) {
                refuse(path, "damaged format chunk");
                return nullptr;
            }
            uint16_t tag = le16(f);
            // WAVE_FORMAT_EXTENSIBLE names its sample format by a GUID whose
            // first two bytes are the plain format tag.
            if (tag == 0xFFFE && size >= 40) tag = le16(f + 24);
            fmt.found = true;
            fmt.linearPcm = tag == 1;
            fmt.channels = le16(f + 2);
            fmt.rate = le32(f + 4);
            fmt.bits = le16(f + 14);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!fmt.found) {
                refuse(path, "data before format");
                return nullptr;
            }
            if (fmt.channels < 1 || fmt.channels > 2) {
                refuse(path, "unsupported channel count (1 or 2 channels are played)");
                return nullptr;
            }
            // 8- and 16-bit PCM go to the device as they are; other sample
            // sizes and formats (24- and 32-bit PCM, floating point, the
            // compressed kinds) are decoded to 16 bits by the decoding
            // library, which names what it cannot read.
            if (!fmt.linearPcm || (fmt.bits != 8 && fmt.bits != 16)) {
                file.reset();
                return CDReadConvertedAudioFile(path, outSize, outFormat, outSampleRate);
            }
            if (fmt.rate == 0 || fmt.rate > uint32_t(std::numeric_limits<int32_t>::max())) {
                refuse(path, "invalid sample rate");
                return nullptr;
            }
            if (!wholeFilePcmFits(path, size)) return nullptr;
            if (body + size > fileSize) {
                refuse(path, "truncated data");
                return nullptr;
            }
            // Whole frames only: OpenAL refuses a partial one.
            const uint32_t frameBytes = static_cast<uint32_t>(fmt.channels * (fmt.bits / 8));
            const uint32_t bytes = size - size % frameBytes;
            void* data = std::calloc(bytes ? bytes : 1, 1);
            if (!data) return nullptr;
            if (!readExact(file.get(), data, bytes)) {
                std::free(data);
                refuse(path, "short read");
                return nullptr;
            }
            *outSize = bytes;
            *outFormat = AL_FORMAT_MONO8 + (fmt.channels == 2 ? 2 : 0) + (fmt.bits == 16 ? 1 : 0);
            *outSampleRate = static_cast<int32_t>(fmt.rate);
            return data;
        }
        offset = body + size + (size & 1u);  // chunks are padded to even sizes
    }
    refuse(path, "no audio data");
    return nullptr;
}

void* CDReadConvertedAudioFile(const std::string& path, uint32_t* outSize, int32_t* outFormat,
                               int32_t* outSampleRate) {
    SoundFile file;
    if (!file.open(path)) {
        refuse(path, file.error().c_str());
        return nullptr;
    }
    if (file.channels() > 2) {
        refuse(path, "unsupported channel count (1 or 2 channels are played)");
        return nullptr;
    }
    // What the file announces is checked before anything is decoded; the
    // decoder then fills at most that many frames, however long the file
    // really is.
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(file.frames()), static_cast<uint64_t>(file.frameBytes()), &bytes)) {
        bytes = UINT64_MAX;
    }
    if (bytes == 0) {
        refuse(path, "no audio data");
        return nullptr;
    }
    if (!wholeFilePcmFits(path, bytes)) return nullptr;
    void* data = std::calloc(bytes, 1);
    if (!data) return nullptr;
    // A decoder may deliver fewer frames than the file announced (a damaged
    // tail): keep what was decoded rather than padding with silence.
    const int64_t got = file.readFrames(static_cast<int16_t*>(data), file.frames());
    if (got <= 0) {
        std::free(data);
        refuse(path, "read error");
        return nullptr;
    }
    if (file.lengthCounted()) {
        ge::logWarning("audio: %s: the file does not state its length (cut short?); the %lld frames it holds are kept",
                       path.c_str(), static_cast<long long>(got));
    } else if (got < file.frames()) {
        ge::logWarning("audio: %s: damaged: %lld of the %lld frames it states decode; those are kept", path.c_str(),
                       static_cast<long long>(got), static_cast<long long>(file.frames()));
    }
    *outSize = static_cast<uint32_t>(static_cast<uint64_t>(got) * file.frameBytes());
    *outFormat = file.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outSampleRate = file.sampleRate();
    return data;
}

}  // namespace ge::audio
