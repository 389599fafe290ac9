// The platform layer's budget: the most it reads, decodes and keeps for any
// data it is given. Each limit is checked against what the data declares
// before anything of that size is allocated; data over a limit fails to load
// like damaged data. The game's own assets stay far below every one of them.
#pragma once
#include <cstdint>

// Largest loose file, and largest pack entry (compressed or not), read.
constexpr int64_t PlatFileMaxBytes = int64_t{16} << 20;

// Largest image decoded: width and height each, and their product.
constexpr int PlatImageMaxSide = 8192;
constexpr int64_t PlatImageMaxPixels = int64_t{1} << 23;
// All images held at once, in pixels of 4 bytes (64 MiB).
constexpr int64_t PlatImageMaxTotalPixels = int64_t{1} << 24;

// Zip packs open at once (each holds a file descriptor), and the entries and
// central directory bytes one pack may declare, counted over every end record
// libzip would try.
constexpr int PlatZipMaxOpenPacks = 128;
constexpr int64_t PlatZipMaxEntries = int64_t{1} << 16;
constexpr int64_t PlatZipMaxDirectoryBytes = int64_t{16} << 20;

// Longest sound decoded whole, in seconds of stereo at the mix rate; counted
// both in what is decoded and in what is kept.
constexpr int PlatSoundMaxWholeSeconds = 10;
// Chained streams in one Ogg Vorbis file, and the codebook size of each one's
// set-up header: the sum of entries x (dimensions + 1) over its codebooks.
constexpr int PlatVorbisMaxLinks = 16;
constexpr int64_t PlatVorbisMaxCodebookCells = int64_t{1} << 18;
