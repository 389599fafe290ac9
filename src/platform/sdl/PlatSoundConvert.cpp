// Conversion of sample data into the mix's format and rate.
#include "sdl/PlatSoundInternal.h"
#include "PlatformSound.h"

#include <algorithm>

namespace {

// One frame holds a float sample for each mix channel, for example 8 bytes when
// PlatSoundMixChannels is 2.
constexpr int FrameBytes = static_cast<int>(sizeof(float)) * PlatSoundMixChannels;
// Frames handed to SDL at a time; keeps byte counts far below int's range.
constexpr int PieceFrames = 1 << 16;

// Frames `c` gives out in all for its input so far.
int64_t ExpectedOut(const SoundConverter* c) {
    // The frame count is rounded up: 1000 input frames at 22050 Hz into 48000 Hz give 48000000 /
    // 22050 = 2176.87, so 2177.
    return (c->inFrames * c->outRate + c->inRate - 1) / c->inRate;
}

} // namespace

SoundConverter::~SoundConverter() {
    if (stream) SDL_FreeAudioStream(stream);
}

bool SoundConverterOpen(SoundConverter* c, int rate) {
    // Reopening frees any earlier stream first; a rate of zero or below returns false with no
    // stream and leaves the counters as they were.
    if (c->stream) SDL_FreeAudioStream(c->stream);
    c->stream = nullptr;
    if (rate <= 0) return false;
    c->inRate = rate;
    c->outRate = SoundMixRate;
    c->stream = SDL_NewAudioStream(AUDIO_F32SYS, PlatSoundMixChannels, rate, AUDIO_F32SYS,
                                   PlatSoundMixChannels, SoundMixRate);
    // The counters are reset even when no stream could be made.
    SoundConverterClear(c);
    return c->stream != nullptr;
}

bool SoundConverterPut(SoundConverter* c, const float* frames, int count) {
    // After the end, and for a count of zero or below, nothing is put; only a count of zero
    // reports success.
    if (c->ended || count <= 0) return count == 0;
    if (SDL_AudioStreamPut(c->stream, frames, count * FrameBytes) != 0) return false;
    // Only frames the stream accepted are counted, and ExpectedOut derives from this count.
    c->inFrames += count;
    return true;
}

void SoundConverterEnd(SoundConverter* c) {
    if (c->ended) return;
    // Silence pushes the held-back stretch through; what it adds itself is
    // never given out.
    const int64_t want = ExpectedOut(c);
    // Each push adds 256 frames of silence, and at most 64 pushes are made, so the padding never
    // exceeds 16384 frames.
    float silence[256 * PlatSoundMixChannels] = {};
    for (int i = 0; i < 64; ++i) {
        if (c->outFrames + SDL_AudioStreamAvailable(c->stream) / FrameBytes >= want) break;
        if (SDL_AudioStreamPut(c->stream, silence, static_cast<int>(sizeof silence)) != 0) break;
    }
    // The flush hands out whatever the stream still holds back, once the padding has pushed it
    // through.
    SDL_AudioStreamFlush(c->stream);
    c->ended = true;
}

int SoundConverterGet(SoundConverter* c, float* out, int count) {
    int64_t n = std::min(count, SDL_AudioStreamAvailable(c->stream) / FrameBytes);
    // After the end, output is capped at ExpectedOut, so the frames that stem from the padding
    // silence are never given out.
    if (c->ended) n = std::min(n, ExpectedOut(c) - c->outFrames);
    if (n <= 0) return 0;
    int got = SDL_AudioStreamGet(c->stream, out, static_cast<int>(n) * FrameBytes);
    if (got <= 0) return 0;
    // outFrames counts only what was handed out, so the cap above shrinks as frames are read.
    c->outFrames += got / FrameBytes;
    return got / FrameBytes;
}

void SoundConverterClear(SoundConverter* c) {
    if (c->stream) SDL_AudioStreamClear(c->stream);
    c->inFrames = 0;
    c->outFrames = 0;
    c->ended = false;
}

bool SoundConvertWhole(uint16_t format, int channels, int rate, const uint8_t* data, size_t bytes,
                       std::vector<float>* out) {
    if (channels <= 0 || rate <= 0) return false;
    // 16-bit stereo input makes a 4-byte frame; a partial frame left over at the end of data is
    // dropped by the division below.
    const size_t inFrameBytes = SDL_AUDIO_BITSIZE(format) / 8 * static_cast<size_t>(channels);
    if (inFrameBytes == 0) return false;
    const size_t frames = bytes / inFrameBytes;
    // The estimate is worked out in double so that large sizes do not overflow before being
    // compared with the limit.
    const double expect = static_cast<double>(frames) * SoundMixRate / rate;
    if (expect > static_cast<double>(SoundMaxWholeFrames())) return false;
    // The input costs its own conversion first, whatever its rate.
    if (static_cast<double>(frames) * channels >
        static_cast<double>(SoundMaxWholeFrames()) * PlatSoundMixChannels)
        return false;

    // First the samples as stereo float at their own rate: SDL does that
    // exactly, holding nothing back.
    std::vector<float> stereo(frames * PlatSoundMixChannels);
    // This stream changes only the sample format and channel layout; its input and output rates
    // are the same.
    SDL_AudioStream* layout = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate,
                                                 AUDIO_F32SYS, PlatSoundMixChannels, rate);
    if (!layout) return false;
    size_t have = 0;
    bool ok = true;
    for (size_t at = 0; ok && at < frames; at += PieceFrames) {
        size_t n = std::min<size_t>(PieceFrames, frames - at);
        ok = SDL_AudioStreamPut(layout, data + at * inFrameBytes,
                                static_cast<int>(n * inFrameBytes)) == 0;
        // After each piece is put, everything available is drained into stereo; a got of zero just
        // means nothing more is ready yet.
        while (ok && have < stereo.size()) {
            int room = static_cast<int>(
                std::min<size_t>(stereo.size() - have, size_t{PieceFrames} * PlatSoundMixChannels));
            int got =
                SDL_AudioStreamGet(layout, &stereo[have], room * static_cast<int>(sizeof(float)));
            if (got < 0) ok = false;
            if (got <= 0) break;
            have += static_cast<size_t>(got) / sizeof(float);
        }
    }
    SDL_FreeAudioStream(layout);
    // Every input frame must have come out as a stereo frame; otherwise the whole conversion
    // fails.
    if (!ok || have != stereo.size()) return false;
    if (rate == SoundMixRate) {
        out->insert(out->end(), stereo.begin(), stereo.end());
        return true;
    }

    // Then the rate.
    SoundConverter converter;
    if (!SoundConverterOpen(&converter, rate)) return false;
    const size_t start = out->size();
    // Room is reserved for the estimate plus two frames, enough for the rounded-up ExpectedOut;
    // the reserve is trimmed at the end.
    out->resize(start + (static_cast<size_t>(expect) + 2) * PlatSoundMixChannels);
    size_t written = 0;
    auto drain = [&]() {
        for (;;) {
            // room is the number of frames still free in the reserved region; once it is zero,
            // draining stops.
            size_t room = (out->size() - start) / PlatSoundMixChannels - written;
            int n = static_cast<int>(std::min<size_t>(room, PieceFrames));
            if (n == 0) return;
            int got = SoundConverterGet(&converter,
                                        out->data() + start + written * PlatSoundMixChannels, n);
            if (got <= 0) return;
            written += static_cast<size_t>(got);
        }
    };
    for (size_t at = 0; ok && at < frames; at += PieceFrames) {
        int n = static_cast<int>(std::min<size_t>(PieceFrames, frames - at));
        ok = SoundConverterPut(&converter, &stereo[at * PlatSoundMixChannels], n);
        drain();
    }
    // The end is marked only after all input has been put, so its padding follows the last real
    // frame, and the final drain collects the rest.
    SoundConverterEnd(&converter);
    drain();
    // The output shrinks to the frames actually written.
    out->resize(start + written * PlatSoundMixChannels);
    return ok;
}
