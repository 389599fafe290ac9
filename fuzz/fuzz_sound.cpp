// libFuzzer target: a sound loaded from memory, WAV or Ogg Vorbis as its
// first bytes say, decoded whole and as a stream, on SDL's dummy audio
// device; the stream is then pulled round its loop and rewound as the
// device would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sdl/PlatSoundInternal.h"
#include "platform/PlatformSound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatSoundInit();
    PlatSoundRegisterOgg();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = static_cast<int64_t>(size);
    PlatSoundLoadMemory(1, data, length, 0);
    PlatSoundLoadMemory(2, data, length, PlatSoundStreamed);
    // The stream's block is this input: nothing may read it afterwards.
    PlatSoundLoadMemory(1, nullptr, 0, 0);
    PlatSoundLoadMemory(2, nullptr, 0, 0);

    SoundSource source;
    source.data = data;
    source.length = length;
    if (std::unique_ptr<SoundStream> stream = OpenVorbisStream(&source)) {
        std::vector<float> out(4096 * PlatSoundMixChannels);
        for (int i = 0; i < 3; i++) stream->Pull(out.data(), 4096, true);
        stream->Rewind();
        stream->Pull(out.data(), 4096, false);
    }
    return 0;
}
