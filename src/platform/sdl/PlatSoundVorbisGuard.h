// A guard between the Ogg Vorbis decoder and its source. libvorbis sizes its
// codebooks from what a set-up header declares, so a header of a few hundred
// bytes can make it allocate gigabytes, and a chained file keeps every
// stream's set-up in memory. The guard sees every byte the decoder reads, in
// the order it reads them, puts each stream's header packets together with
// libogg as the decoder does, and refuses the source before a set-up header
// over the codebook budget, or a stream beyond the link limit, reaches it.
#pragma once
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct VorbisGuard {
    struct Headers {
        int serial = 0;
        int packets = -1; // header packets put together so far; -1 while not reading them
        ogg_stream_state stream;
    };
    ogg_sync_state sync;
    int64_t syncStart = 0;        // source position of the first byte libogg still holds
    int64_t syncEnd = -1;         // source position after the last byte fed; -1 before any
    std::vector<int64_t> links;   // positions of the first pages of the streams met
    std::vector<Headers> streams; // one per serial number met on a first page
    bool refused = false;
    VorbisGuard();
    ~VorbisGuard();
    VorbisGuard(const VorbisGuard&) = delete;
    VorbisGuard& operator=(const VorbisGuard&) = delete;
};

// Looks at `count` bytes read from the source at `position`; false once the
// source is refused, and then these bytes must not reach the decoder.
bool VorbisGuardPass(VorbisGuard* guard, int64_t position, const void* bytes, size_t count);

// True unless the Vorbis set-up header `packet` declares codebooks over the
// budget; other packets, and headers the decoder itself refuses before
// allocating, pass.
bool VorbisSetupWithinBudget(const unsigned char* packet, long bytes);
