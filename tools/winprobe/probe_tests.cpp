// Checks that the Windows build of each third-party library works under wine:
// each test drives one library through the calls the game relies on, including
// its error path, since a broken setjmp or file layer shows up only there.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns whether SDL called the audio callback within two seconds.
bool audioCallbackRuns(const char* driver) {
    // SDL_AudioInit returns nonzero on failure; nothing has been opened yet, so an early return
    // needs no cleanup.
    if (SDL_AudioInit(driver) != 0) return false;
    // The counter is atomic because SDL runs the callback on its own audio thread while this
    // thread polls the count.
    std::atomic<int> calls{0};
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    // The callback gets the address of this stack counter, so the device must be closed before the
    // function returns, as it is below.
    want.userdata = &calls;
    // A lambda without captures converts to the plain function pointer SDL expects; each call
    // fills the whole buffer with silence and counts once.
    want.callback = [](void* user, Uint8* out, int len) {
        std::memset(out, 0, static_cast<size_t>(len));
        ++*static_cast<std::atomic<int>*>(user);
    };
    // A null name opens the driver's default device; passing no obtained spec and no allowed
    // changes lets SDL convert if the hardware format differs from want.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev == 0) {
        SDL_AudioQuit();
        return false;
    }
    // Devices open paused, so callbacks start only after this unpause.
    SDL_PauseAudioDevice(dev, 0);
    // Polls every 10 ms for at most 200 rounds, about two seconds, and stops as soon as three
    // calls have been seen.
    for (int i = 0; i < 200 && calls < 3; ++i) SDL_Delay(10);
    // Closing stops the callbacks, so nothing touches the counter after this point; SDL_AudioQuit
    // comes after it.
    SDL_CloseAudioDevice(dev);
    SDL_AudioQuit();
    return calls >= 3;
}

TEST(Sdl, DummyDriversRunWindowAndSound) {
    // SDL offers its dummy video driver only when asked for by this hint.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_VideoInit("dummy"), 0) << SDL_GetError();
    // The hint stays set for the whole process, so it is cleared once the dummy driver is running,
    // before the next test picks the windows driver.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // Flags 0 ask for no OpenGL, so the window gets a plain software surface to fill.
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 64, 32, 0);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    SDL_Surface* s = SDL_GetWindowSurface(w);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    // A null rectangle fills the whole surface with the colour mapped into the surface's own pixel
    // format.
    EXPECT_EQ(SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 10, 20, 30)), 0);
    Uint8 r = 0, g = 0, b = 0;
    // Reads the 64th 32-bit pixel, the right end of the top row, so the fill must have reached the
    // row's last pixel.
    SDL_GetRGB(static_cast<Uint32*>(s->pixels)[63], s->format, &r, &g, &b);
    // Packing the three channels into one number reports all of them in one failure message; the
    // expected value is 10 + 5120 + 1966080 = 1971210.
    EXPECT_EQ(r + g * 256 + b * 65536, 10 + 20 * 256 + 30 * 65536);
    SDL_DestroyWindow(w);
    SDL_VideoQuit();
    EXPECT_TRUE(audioCallbackRuns("dummy")) << SDL_GetError();
}

// The Windows drivers need the X server and the null sound device of the wine setup.
TEST(Sdl, WindowsDriversOpenGlWindowAndSoundDevice) {
    ASSERT_EQ(SDL_VideoInit("windows"), 0) << SDL_GetError();
    // SDL_WINDOW_OPENGL is required for the GL context created on this window.
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 64, 32, SDL_WINDOW_OPENGL);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    SDL_GLContext gl = SDL_GL_CreateContext(w);
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    using GetString = const unsigned char* (*)(unsigned); // one calling convention on x64
    // glGetString is fetched at run time through SDL instead of being called directly.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    const unsigned char* version = getString(0x1F02); // GL_VERSION
    ASSERT_NE(version, nullptr);
    // atoi reads the leading major number of the version string, so "2.1 ..." yields 2.
    EXPECT_GE(std::atoi(reinterpret_cast<const char*>(version)), 2) << version;
    // Teardown runs in reverse order of creation: context, window, then the video subsystem.
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(w);
    SDL_VideoQuit();
    EXPECT_TRUE(audioCallbackRuns("wasapi")) << SDL_GetError();
}

// Pairs a pixel buffer with the libpng simplified-API description of its size and layout, which
// encodePng needs together.
struct Rgba {
    std::vector<uint8_t> pixels;
    // Value-initialisation zeroes the png_image, which the simplified API expects for every field
    // the caller does not set.
    png_image image{};
};

// Returns a 13x7 RGBA picture whose every byte differs from its neighbours.
Rgba testPicture() {
    Rgba p;
    p.image.version = PNG_IMAGE_VERSION;
    p.image.width = 13;
    p.image.height = 7;
    p.image.format = PNG_FORMAT_RGBA;
    // For 13x7 RGBA this is 13 * 4 * 7 = 364 bytes, rows packed without padding.
    p.pixels.resize(PNG_IMAGE_SIZE(p.image));
    // Byte i is (i * 37 + 11) mod 256, so bytes run 11, 48, 85...; neighbours always differ by 37,
    // and a swapped channel or shifted row changes the comparison.
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    return p;
}

// Returns the PNG file of the picture.
std::vector<uint8_t> encodePng(Rgba& p) {
    // With a null buffer, the call only stores the needed file size in size.
    png_alloc_size_t size = 0;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions returning
    // void.
    EXPECT_TRUE(
        png_image_write_to_memory(&p.image, nullptr, &size, 0, p.pixels.data(), 0, nullptr));
    std::vector<uint8_t> file(size);
    // The second call writes the file and stores the bytes actually written in size, which the
    // resize then trims to.
    EXPECT_TRUE(
        png_image_write_to_memory(&p.image, file.data(), &size, 0, p.pixels.data(), 0, nullptr))
        << p.image.message;
    file.resize(size);
    return file;
}

// Decodes a PNG file to RGBA; returns false with libpng's message on bad data.
bool decodePng(const std::vector<uint8_t>& file, std::vector<uint8_t>& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Begin reads the signature and header and fills width, height and stored format; failure here
    // means the data is not a readable PNG at all.
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        error = image.message;
        return false;
    }
    // Requests RGBA whatever the stored format, so libpng converts during the finish step.
    image.format = PNG_FORMAT_RGBA;
    // The output size comes from the dimensions read from the file's header, not from the caller.
    out.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows; damage inside the image data is found in this step.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    return true;
}

TEST(Png, RoundTripKeepsEveryPixel) {
    Rgba p = testPicture();
    std::vector<uint8_t> file = encodePng(p);
    std::vector<uint8_t> back;
    std::string error;
    ASSERT_TRUE(decodePng(file, back, error)) << error;
    // Byte-for-byte equality holds because PNG is lossless and both sides use RGBA.
    EXPECT_EQ(back, p.pixels);
}

// libpng reports these through longjmp, which must unwind cleanly on Windows.
TEST(Png, DamagedFilesFailWithMessage) {
    Rgba p = testPicture();
    const std::vector<uint8_t> good = encodePng(p);
    std::vector<uint8_t> badCrc = good;
    // The simplified writer ends with the 12-byte IEND chunk after IDAT's 4-byte CRC, so 20 bytes
    // from the end falls in IDAT's last data bytes.
    badCrc[good.size() - 20] ^= 0x40; // inside the image data
    // 60 bytes keep the 8-byte signature and the 25-byte IHDR chunk, so the header may read and
    // the failure comes from the missing data.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 60);
    // The third case matches only the signature's first byte, so it fails at the signature check.
    for (const auto& file : {badCrc, truncated, std::vector<uint8_t>(100, 0x89)}) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(decodePng(file, out, error));
        // A non-empty message shows libpng's error text survived the longjmp path.
        EXPECT_FALSE(error.empty());
    }
}

// Returns the whole content of one archive entry, or "<missing>".
std::string readEntry(zip_t* za, const char* name) {
    zip_stat_t st;
    // zip_fopen returns null for a name not in the archive, which gives "<missing>" for "c/none".
    zip_file_t* f = zip_fopen(za, name, 0);
    if (!f || zip_stat(za, name, 0, &st) != 0) return "<missing>";
    // The buffer takes the uncompressed size from zip_stat, so one read must return the whole
    // entry.
    std::string data(st.size, '\0');
    zip_int64_t n = zip_fread(f, data.data(), data.size());
    zip_fclose(f);
    // A shorter read yields "<short>", telling a partial read apart from a missing entry.
    return n == static_cast<zip_int64_t>(st.size) ? data : "<short>";
}

// The file name is not ASCII: libzip must take it as UTF-8, as the game passes it.
TEST(Zip, WritesAndReadsAnArchiveFile) {
    const std::string stored = "level data";
    // 5000 identical bytes compress to a few bytes, so the size check below holds only if deflate
    // really ran.
    const std::string packed(5000, 'x');
    auto path =
        std::filesystem::temp_directory_path() / std::filesystem::path(u8"probe-\u00fc.zip");
    // u8string yields char8_t text in C++20; the cast hands the same UTF-8 bytes to libzip, copied
    // before the temporary ends.
    const std::string utf8 = reinterpret_cast<const char*>(path.u8string().c_str());
    int err = 0;
    // ZIP_TRUNCATE empties any archive left at this path by an earlier run.
    zip_t* za = zip_open(utf8.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr) << err;
    // With freep 0 libzip does not take the buffer; stored and packed live to the end of the test,
    // past zip_close, which reads them.
    zip_source_t* s1 = zip_source_buffer(za, stored.data(), stored.size(), 0);
    zip_int64_t i1 = zip_file_add(za, "a/stored.txt", s1, ZIP_FL_ENC_UTF_8);
    zip_source_t* s2 = zip_source_buffer(za, packed.data(), packed.size(), 0);
    zip_int64_t i2 = zip_file_add(za, "b/packed.bin", s2, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(i1, 0);
    ASSERT_GE(i2, 0);
    // Methods are set per entry index after adding: stored for the first, deflate at level 9 for
    // the second.
    zip_set_file_compression(za, i1, ZIP_CM_STORE, 0);
    zip_set_file_compression(za, i2, ZIP_CM_DEFLATE, 9);
    // gtest evaluates the streamed message only on failure, when za is still valid for
    // zip_strerror.
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_LT(std::filesystem::file_size(path), 1000u);

    // ZIP_CHECKCONS makes libzip run extra consistency checks on the archive it just wrote.
    za = zip_open(utf8.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr) << err;
    EXPECT_EQ(zip_get_num_entries(za, 0), 2);
    EXPECT_EQ(readEntry(za, "a/stored.txt"), stored);
    EXPECT_EQ(readEntry(za, "b/packed.bin"), packed);
    EXPECT_EQ(readEntry(za, "c/none"), "<missing>");
    // zip_discard closes without writing, which fits a read-only handle.
    zip_discard(za);
    std::filesystem::remove(path);
}

TEST(Zip, RejectsDataThatIsNoArchive) {
    std::vector<char> junk(300, 'Q');
    zip_error_t error;
    zip_error_init(&error);
    // Wraps the junk bytes as an in-memory source, so zip_open_from_source sees no file at all.
    zip_source_t* src = zip_source_buffer_create(junk.data(), junk.size(), 0, &error);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(zip_open_from_source(src, ZIP_RDONLY, &error), nullptr);
    EXPECT_EQ(zip_error_code_zip(&error), ZIP_ER_NOZIP);
    zip_source_free(src);
    zip_error_fini(&error);
}

// A read cursor over a vector it does not own; the vector must outlive any OggVorbis_File opened
// on it.
struct MemoryFile {
    const std::vector<uint8_t>* data;
    size_t pos = 0;
};

// Returns an Ogg Vorbis file holding the samples, mono at 44100 Hz.
std::vector<uint8_t> encodeVorbis(const std::vector<float>& samples) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Mono at 44100 Hz with VBR quality 0.5; 0 means the encoder accepted the settings.
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, 1, 44100, 0.5f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::vector<uint8_t> file;
    ogg_page og;
    // A page in an Ogg file is its header bytes followed directly by its body bytes.
    auto emit = [&](const ogg_page& page) {
        file.insert(file.end(), page.header, page.header + page.header_len);
        file.insert(file.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    // The three header packets must come first in the stream, in this order.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &og)) emit(og);
    // The headers were flushed onto their own pages above, so audio starts on a fresh page; the
    // buffer holds the whole clip in channel 0.
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer[0]);
    vorbis_analysis_wrote(&vd, static_cast<int>(samples.size()));
    // Writing 0 samples marks the end of the stream, so the last blocks are flushed and the final
    // position gives the exact length checked by ov_pcm_total.
    vorbis_analysis_wrote(&vd, 0);
    ogg_packet op;
    // blockout returns 1 while a block is ready; pageout emits only full pages, so the flush after
    // the loop writes the remainder.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &og)) emit(og);
        }
    }
    while (ogg_stream_flush(&os, &og)) emit(og);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return file;
}

// Opens an Ogg Vorbis file held in memory; returns vorbisfile's result code.
int openVorbis(MemoryFile& mem, OggVorbis_File& vf) {
    ov_callbacks cb{};
    // Copies up to size * n bytes, clamped at the end, and returns whole elements; at the end it
    // returns 0, which vorbisfile treats as end of file.
    cb.read_func = [](void* dst, size_t size, size_t n, void* src) -> size_t {
        auto* m = static_cast<MemoryFile*>(src);
        // pos never exceeds the size because seek_func bounds it, so this subtraction cannot wrap.
        size_t count = std::min(size * n, m->data->size() - m->pos);
        std::memcpy(dst, m->data->data() + m->pos, count);
        m->pos += count;
        return size ? count / size : 0;
    };
    // With seek and tell the file is seekable, so its length is known up front.
    cb.seek_func = [](void* src, ogg_int64_t offset, int whence) -> int {
        auto* m = static_cast<MemoryFile*>(src);
        ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                : static_cast<ogg_int64_t>(m->data->size());
        // An offset before the start or past the end is rejected with -1 and leaves pos unchanged.
        if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(m->data->size()))
            return -1;
        m->pos = static_cast<size_t>(base + offset);
        return 0;
    };
    cb.tell_func = [](void* src) -> long {
        return static_cast<long>(static_cast<MemoryFile*>(src)->pos);
    };
    // cb{} leaves close_func null, so vorbisfile closes nothing; the result is 0 on success and
    // negative on error.
    return ov_open_callbacks(&mem, &vf, nullptr, 0, cb);
}

TEST(Vorbis, EncodedSineDecodesCloseToTheOriginal) {
    // 13230 samples is 0.3 * 44100.
    std::vector<float> sine(13230); // 300 ms
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / 44100.0));
    const std::vector<uint8_t> file = encodeVorbis(sine);
    MemoryFile mem{&file};
    OggVorbis_File vf;
    // ASSERT stops here, so ov_clear runs only after a successful open.
    ASSERT_EQ(openVorbis(mem, vf), 0);
    EXPECT_EQ(ov_info(&vf, -1)->rate, 44100);
    EXPECT_EQ(ov_pcm_total(&vf, -1), static_cast<ogg_int64_t>(sine.size()));
    std::vector<float> decoded;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // Returns samples per channel, at most 1024, 0 at the end and negative on error.
        long n = ov_read_float(&vf, &pcm, 1024, &section);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        decoded.insert(decoded.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    ASSERT_EQ(decoded.size(), sine.size());
    double error = 0;
    for (size_t i = 0; i < sine.size(); ++i) error += std::pow(decoded[i] - sine[i], 2);
    // The RMS error limit of 0.02 is 4 % of the 0.5 amplitude.
    EXPECT_LT(std::sqrt(error / sine.size()), 0.02);
}

TEST(Vorbis, RejectsDataThatIsNoVorbis) {
    const std::vector<uint8_t> junk(4096, 0x4f);
    MemoryFile mem{&junk};
    OggVorbis_File vf;
    // The junk holds no Ogg page, so opening must fail with a negative code.
    EXPECT_LT(openVorbis(mem, vf), 0);
}

TEST(Zlib, RoundTripAndChecksum) {
    const std::string text(20000, 'z');
    // compressBound gives the worst-case size; compress2 overwrites packedSize with the actual
    // length.
    uLongf packedSize = compressBound(text.size());
    std::vector<Bytef> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                        text.size(), 9),
              Z_OK);
    EXPECT_LT(packedSize, 200u);
    std::string back(text.size(), '\0');
    // backSize goes in as the buffer capacity and comes back as the decompressed length.
    uLongf backSize = back.size();
    ASSERT_EQ(
        uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize, packed.data(), packedSize),
        Z_OK);
    EXPECT_EQ(back, text);
    const char* check = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", starting from crc 0.
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(check), 9), 0xCBF43926u);
    // backSize is still 20000 here, so any failure of the next call comes from the flipped byte,
    // not from buffer room.
    packed[packedSize / 2] ^= 0xff;
    EXPECT_NE(
        uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize, packed.data(), packedSize),
        Z_OK);
}

// Only the posix thread model of mingw has std::thread and std::mutex.
TEST(Runtime, ThreadsShareAMutex) {
    std::mutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<std::mutex> lock(m);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    // Four threads times 20000 increments give 80000 only if every increment held the mutex; the
    // joins finish all threads before the read.
    EXPECT_EQ(counter, 80000);
}

} // namespace
