/*
 * Builds test sound files in memory. MakeWav writes a 44-byte RIFF/WAVE header before the sample
 * bytes, and Pcm16 packs samples little-endian. MakeOgg runs libvorbis over samples drawn from a
 * callback and pages the result with libogg, while MakeOggPackets pages packets exactly as given,
 * without encoding. TakePages is the step both Ogg builders share: it moves finished pages into
 * the output string.
 */
#include "SoundTestFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Little-endian 16- and 32-bit values.
void Put16(std::string* s, uint32_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Appends every page the stream holds, forced out when `flush`; returns
// whether the last page ended the stream.
bool TakePages(ogg_stream_state* os, std::string* out, bool flush) {
    ogg_page page;
    bool eos = false;
    // Flush forces out even a partly filled page, while pageout yields only pages libogg considers
    // full.
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        out->append(reinterpret_cast<const char*>(page.header),
                    static_cast<size_t>(page.header_len));
        out->append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
        eos = ogg_page_eos(&page) != 0;
    }
    return eos;
}

} // namespace

std::string MakeWav(WavFormat f, const std::string& data, int64_t declared) {
    std::string w = "RIFF";
    // Counts everything after these 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8 for the data
    // header, plus the data. For example, 100 data bytes give 136. It uses the real size even when
    // `declared` differs.
    Put32(&w, static_cast<uint32_t>(36 + data.size()));
    w += "WAVEfmt ";
    Put32(&w, 16);
    Put16(&w, f.tag);
    Put16(&w, f.channels);
    Put32(&w, f.rate);
    // Byte rate, then block align: 44100 Hz stereo 16-bit gives 176400 and 4.
    Put32(&w, f.rate * f.channels * f.bits / 8);
    Put16(&w, static_cast<uint16_t>(f.channels * f.bits / 8));
    Put16(&w, f.bits);
    w += "data";
    // A `declared` value larger than the data makes the file claim more samples than it holds.
    Put32(&w, static_cast<uint32_t>(declared < 0 ? static_cast<int64_t>(data.size()) : declared));
    return w + data;
}

std::string Pcm16(const std::vector<int16_t>& samples) {
    std::string s;
    for (int16_t v : samples) Put16(&s, static_cast<uint16_t>(v));
    return s;
}

std::string MakeOgg(int channels, long rate, int64_t frames, float quality,
                    const std::function<float(int64_t, int)>& sample, int serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0)
        throw std::runtime_error("vorbis encoder refused the format");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    std::string out;
    // Forces the three headers onto their own pages before any audio packet is added.
    TakePages(&os, &out, true);
    int64_t done = 0;
    bool ended = false, eos = false;
    while (!eos) {
        if (done < frames) {
            // At most 1024 frames per pass: 3000 frames go in as 1024, 1024 and 952.
            int n = static_cast<int>(std::min<int64_t>(1024, frames - done));
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i) buffer[c][i] = sample(done + i, c);
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else if (!ended) {
            // Writing zero frames tells the encoder the input has ended, so it emits the last
            // blocks and the end-of-stream packet.
            vorbis_analysis_wrote(&vd, 0);
            ended = true;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // Once seen, end-of-stream stays set even if later calls return no page.
                eos = TakePages(&os, &out, false) || eos;
            }
        }
        // Flushes any pages still held back, ending the loop even when no end-of-stream page came
        // out.
        if (ended && !eos) {
            TakePages(&os, &out, true);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::string MakeOggPackets(const std::vector<std::string>& packets, int serial) {
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    std::string out;
    for (size_t i = 0; i < packets.size(); i++) {
        // A mutable copy, since ogg_packet takes a non-const pointer.
        std::string data = packets[i];
        ogg_packet p{};
        p.packet = reinterpret_cast<unsigned char*>(data.data());
        p.bytes = static_cast<long>(data.size());
        p.b_o_s = i == 0;
        p.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&os, &p);
        // Flushing right after the first packet puts it on a page of its own.
        if (i == 0) TakePages(&os, &out, true);
    }
    TakePages(&os, &out, true);
    ogg_stream_clear(&os);
    return out;
}
