// The Ogg Vorbis guard: header packets put together beside the decoder and the
// set-up header's codebooks read as libvorbis 1.3 reads them, without
// allocating anything of the size they declare.
#include "sdl/PlatSoundVorbisGuard.h"

#include "PlatformLimits.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr long CodebookSync = 0x564342;

// Number of bits needed for `v` (0 for 0), as the decoder counts them.
int BitLength(int64_t v) {
    int bits = 0;
    for (; v > 0; v >>= 1) bits++;
    return bits;
}

// The greatest v with v^dim <= entries (0 without entries): the value count
// of a lattice codebook.
int64_t LatticeValues(int64_t entries, int64_t dim) {
    if (entries < 1 || dim < 1) return 0;
    // Some v^dim > entries exists below 2^24 + 1; search between 1 and it.
    int64_t low = 1, high = entries + 1;
    auto within = [&](int64_t v) {
        int64_t acc = 1;
        for (int64_t i = 0; i < dim; i++) {
            if (acc > entries / v) return false;
            acc *= v;
        }
        return true;
    };
    while (high - low > 1) {
        int64_t mid = low + (high - low) / 2;
        (within(mid) ? low : high) = mid;
    }
    return low;
}

// Reads past one codebook's code lengths and values; false where the decoder
// gives up on the header (it then frees what it allocated).
bool SkipCodebookBody(oggpack_buffer* b, int64_t dim, int64_t entries, long storage) {
    const long ordered = oggpack_read(b, 1);
    if (ordered == 0) {
        const long sparse = oggpack_read(b, 1);
        if (sparse < 0 || (entries * (sparse ? 1 : 5) + 7) >> 3 > storage - oggpack_bytes(b))
            return false;
        for (int64_t i = 0; i < entries; i++) {
            if (sparse) {
                const long used = oggpack_read(b, 1);
                if (used < 0) return false;
                if (used && oggpack_read(b, 5) < 0) return false;
            } else if (oggpack_read(b, 5) < 0) {
                return false;
            }
        }
    } else if (ordered == 1) {
        int64_t length = oggpack_read(b, 5) + 1;
        if (length == 0) return false;
        for (int64_t i = 0; i < entries;) {
            const long num = oggpack_read(b, BitLength(entries - i));
            if (num < 0 || length > 32 || num > entries - i ||
                (num > 0 && (num - 1) >> (length - 1) > 1))
                return false;
            i += num;
            length++;
        }
    } else {
        return false;
    }
    const long mapType = oggpack_read(b, 4);
    if (mapType == 0) return true;
    if (mapType != 1 && mapType != 2) return false;
    oggpack_read(b, 32);
    oggpack_read(b, 32);
    const long quant = oggpack_read(b, 4) + 1;
    if (oggpack_read(b, 1) < 0) return false;
    const int64_t values = mapType == 1 ? LatticeValues(entries, dim) : entries * dim;
    if ((values * quant + 7) >> 3 > storage - oggpack_bytes(b)) return false;
    oggpack_adv(b, static_cast<int>(values * quant));
    return true;
}

// Starts putting together the headers of the stream whose first page `page`
// is, found at `at`; false when it is one stream too many or starts again in
// the middle of its own headers.
bool StartStream(VorbisGuard* guard, ogg_page* page, int64_t at) {
    if (std::find(guard->links.begin(), guard->links.end(), at) == guard->links.end()) {
        if (guard->links.size() >= static_cast<size_t>(PlatVorbisMaxLinks)) return false;
        guard->links.push_back(at);
    }
    const int serial = ogg_page_serialno(page);
    for (VorbisGuard::Headers& h : guard->streams) {
        if (h.serial != serial) continue;
        if (h.packets >= 0 && h.packets < 3) return false;
        ogg_stream_reset_serialno(&h.stream, serial);
        h.packets = 0;
        return true;
    }
    guard->streams.emplace_back();
    VorbisGuard::Headers& h = guard->streams.back();
    h.serial = serial;
    h.packets = 0;
    ogg_stream_init(&h.stream, serial);
    return true;
}

// Takes one page found at `at`; false when it makes the source refused.
bool TakePage(VorbisGuard* guard, ogg_page* page, int64_t at) {
    if (ogg_page_bos(page) && !StartStream(guard, page, at)) return false;
    const int serial = ogg_page_serialno(page);
    for (VorbisGuard::Headers& h : guard->streams) {
        if (h.serial != serial || h.packets < 0 || h.packets >= 3) continue;
        ogg_stream_pagein(&h.stream, page);
        ogg_packet packet;
        while (h.packets < 3) {
            const int got = ogg_stream_packetout(&h.stream, &packet);
            if (got == 0) break;
            if (got < 0) continue; // a gap: the decoder refuses these headers itself
            if (++h.packets == 3 && !VorbisSetupWithinBudget(packet.packet, packet.bytes))
                return false;
        }
    }
    return true;
}

} // namespace

VorbisGuard::VorbisGuard() {
    ogg_sync_init(&sync);
}

VorbisGuard::~VorbisGuard() {
    ogg_sync_clear(&sync);
    for (Headers& h : streams) ogg_stream_clear(&h.stream);
}

// Feeds the bytes to libogg page by page; see the header.
bool VorbisGuardPass(VorbisGuard* guard, int64_t position, const void* bytes, size_t count) {
    if (guard->refused) return false;
    if (position != guard->syncEnd) {
        // The decoder moved: it starts afresh too, and so do half-read headers.
        ogg_sync_reset(&guard->sync);
        guard->syncStart = position;
        for (VorbisGuard::Headers& h : guard->streams) h.packets = h.packets < 3 ? -1 : h.packets;
    }
    guard->syncEnd = position + static_cast<int64_t>(count);
    if (count == 0) return true;
    char* buffer = ogg_sync_buffer(&guard->sync, static_cast<long>(count));
    if (!buffer) return !(guard->refused = true);
    std::memcpy(buffer, bytes, count);
    ogg_sync_wrote(&guard->sync, static_cast<long>(count));
    ogg_page page;
    for (;;) {
        const long n = ogg_sync_pageseek(&guard->sync, &page);
        if (n == 0) break;
        if (n < 0) {
            guard->syncStart += -n;
            continue;
        }
        const int64_t at = guard->syncStart;
        guard->syncStart += n;
        if (!TakePage(guard, &page, at)) return !(guard->refused = true);
    }
    return true;
}

// Adds up entries x (dimensions + 1) over the codebooks; see the header.
bool VorbisSetupWithinBudget(const unsigned char* packet, long bytes) {
    if (bytes < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return true;
    oggpack_buffer b;
    oggpack_readinit(&b, const_cast<unsigned char*>(packet) + 7, static_cast<int>(bytes - 7));
    const long storage = bytes - 7;
    const long books = oggpack_read(&b, 8) + 1;
    int64_t cells = 0;
    for (long i = 0; i < books; i++) {
        if (oggpack_read(&b, 24) != CodebookSync) return true;
        const int64_t dim = oggpack_read(&b, 16);
        const int64_t entries = oggpack_read(&b, 24);
        if (dim < 0 || entries < 0 || BitLength(dim) + BitLength(entries) > 24) return true;
        cells += entries * (dim + 1);
        if (cells > PlatVorbisMaxCodebookCells) return false;
        if (!SkipCodebookBody(&b, dim, entries, storage)) return true;
    }
    return true;
}
