// WAV and Ogg Vorbis files made by the tests themselves, whole or declaring
// more than they hold.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WavFormat {
    uint16_t tag; // 1 integer PCM, 3 float
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};

// A RIFF/WAVE file holding `data` as its sample bytes; its data chunk
// declares `declared` bytes, or the true size when negative.
std::string MakeWav(WavFormat f, const std::string& data, int64_t declared = -1);

// 16-bit samples as little-endian bytes.
std::string Pcm16(const std::vector<int16_t>& samples);

// An Ogg Vorbis file of `frames` frames whose channel c at frame i is
// `sample(i, c)`; encoded at `quality` (-0.1 to 1) as the stream `serial`.
std::string MakeOgg(int channels, long rate, int64_t frames, float quality,
                    const std::function<float(int64_t, int)>& sample, int serial = 4711);

// The Ogg stream `serial` carrying `packets` as they are, the first one on a
// page of its own (as a Vorbis identification header is).
std::string MakeOggPackets(const std::vector<std::string>& packets, int serial);
