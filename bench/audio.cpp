// Audio: mixing 32 effects, and decoding a 3-minute Ogg Vorbis file.
//
// BM_MixThirtyTwoEffects: the sound engine plays 32 looping effects (one
// second of a mono tone, panned left, centre and right in turn) on the
// capture output, which then mixes one second of stereo 16-bit audio.
// Baseline, in the same iteration: the same second mixed by a plain loop
// (each effect's samples times its two pan gains, summed in floats,
// clamped to 16 bits), the least work that mixing 32 effects can be.
// Counters: CPU ms per second of audio for ours ("engine_ms_per_audio_s")
// and the loop ("loop_ms_per_audio_s"), ratio = engine / loop: what the
// mixer's resampling, filters and source bookkeeping cost beyond the sums.
// Also in the same iteration, 32 OpenAL sources made directly over the same
// buffer ("openal_ms_per_audio_s", "vs_openal" = engine / OpenAL: what the
// sound engine adds over calling OpenAL itself).
//
// BM_DecodeThreeMinuteOgg: the audio engine's streaming path over a 3-minute
// stereo 44.1 kHz Ogg file (written once to the temp folder): the cache
// reads its three 0.1 s buffers, then the file is decoded to its end in
// 0.1 s steps as a player's thread does; beside it libsndfile reads the whole
// file into memory at once. Counters: ms for both, ratio = streamed / whole,
// and the PCM bytes each holds (streamed: three cache buffers and one work
// buffer; whole: the entire file).
//
// Run (RelWithDebInfo, the default build type):
//   cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_audio
//   build/bench/bench_audio --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <AL/al.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/AudioCache.h"
#include "audio/AudioDevice.h"
#include "audio/SoundEngine.h"
#include "audio/SoundFile.h"
#include "core/Log.h"

namespace {

constexpr int kRate = 44100;
constexpr int kEffects = 32;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<int16_t> tone(int channels, double seconds) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> out(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441.0 * double(i) / kRate));
        for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

// `frames` of stereo 16-bit audio: the 32 effects of the benchmark (the
// mono `samples`, looping, panned by i % 3 as the engine's are) summed.
std::vector<int16_t> mixByHand(const std::vector<int16_t>& samples, size_t frames) {
    std::vector<float> sum(frames * 2, 0.0f);
    for (int i = 0; i < kEffects; ++i) {
        const double pan = (i % 3 - 1) * 0.5;  // -0.5, 0, 0.5
        const double angle = (pan + 1.0) * M_PI / 4;
        const auto left = static_cast<float>(std::cos(angle));
        const auto right = static_cast<float>(std::sin(angle));
        for (size_t start = 0; start < frames; start += samples.size()) {
            const size_t count = std::min(samples.size(), frames - start);
            float* out = &sum[start * 2];
            for (size_t k = 0; k < count; ++k) {
                const float v = samples[k];
                out[k * 2] += v * left;
                out[k * 2 + 1] += v * right;
            }
        }
    }
    std::vector<int16_t> out(frames * 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768.0f, 32767.0f));
    return out;
}

void BM_MixThirtyTwoEffects(benchmark::State& state) {
    ge::setLogToStdout(false);
    ge::audio::AudioDevice::setCaptureMode(kRate);
    auto* engine = new ge::audio::CDSoundEngine();
    engine->init();
    const auto samples = tone(1, 1.0);
    engine->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, static_cast<ALsizei>(samples.size() * 2), kRate);
    // The baseline: OpenAL alone, 32 sources of its own over its own buffer.
    ALuint buffer = 0;
    ALuint sources[kEffects];
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * 2), kRate);
    alGenSources(kEffects, sources);
    for (ALuint source : sources) {
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
    }
    double ours = 0.0, direct = 0.0, loop = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kEffects; ++i) engine->playSound(0, 0, 1.0f, (i % 3 - 1) * 0.5f, 0.5f, true);
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ge::audio::AudioDevice::render(kRate));
        ours += msSince(start);
        engine->stopAllSounds();

        alSourcePlayv(kEffects, sources);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ge::audio::AudioDevice::render(kRate));
        direct += msSince(start);
        alSourceStopv(kEffects, sources);

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(mixByHand(samples, kRate).data());
        loop += msSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms_per_audio_s"] = ours / n;
    state.counters["loop_ms_per_audio_s"] = loop / n;
    state.counters["openal_ms_per_audio_s"] = direct / n;
    state.counters["ratio"] = ours / loop;
    state.counters["vs_openal"] = ours / direct;
    alDeleteSources(kEffects, sources);
    alDeleteBuffers(1, &buffer);
    engine->release();
    ge::audio::AudioDevice::setCaptureMode(0);
}
BENCHMARK(BM_MixThirtyTwoEffects)->Unit(benchmark::kMillisecond)->Iterations(10);

std::string threeMinuteOgg() {
    const std::string path = (std::filesystem::temp_directory_path() / "ge-bench-3min.ogg").string();
    if (std::filesystem::exists(path)) return path;
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = kRate;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return "";
    const auto second = tone(2, 1.0);
    for (int s = 0; s < 180; ++s) sf_writef_short(file, second.data(), kRate);
    sf_close(file);
    return path;
}

void BM_DecodeThreeMinuteOgg(benchmark::State& state) {
    const std::string path = threeMinuteOgg();
    if (path.empty()) {
        state.SkipWithError("cannot write the Ogg file");
        return;
    }
    double streamed = 0.0, whole = 0.0;
    double streamedBytes = 0.0, wholeBytes = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto cache = std::make_shared<ge::experimental::AudioCache>();
        cache->_fullPath = path;
        cache->readDataTask();
        ge::audio::SoundFile file;
        file.open(path);
        file.seek(3 * cache->_streamBufferFrames);
        std::vector<int16_t> work(cache->_streamBufferBytes / 2);
        while (file.readFrames(work.data(), cache->_streamBufferFrames) > 0) {
        }
        streamed += msSince(start);
        streamedBytes = 3.0 * cache->_streamBufferBytes + cache->_streamBufferBytes;

        start = std::chrono::steady_clock::now();
        SF_INFO info{};
        SNDFILE* raw = sf_open(path.c_str(), SFM_READ, &info);
        std::vector<int16_t> all(static_cast<size_t>(info.frames) * info.channels);
        sf_readf_short(raw, all.data(), info.frames);
        sf_close(raw);
        whole += msSince(start);
        wholeBytes = static_cast<double>(all.size() * 2);
        benchmark::DoNotOptimize(all.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["streamed_ms"] = streamed / n;
    state.counters["whole_ms"] = whole / n;
    state.counters["ratio"] = streamed / whole;
    state.counters["streamed_pcm_bytes"] = streamedBytes;
    state.counters["whole_pcm_bytes"] = wholeBytes;
}
BENCHMARK(BM_DecodeThreeMinuteOgg)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
