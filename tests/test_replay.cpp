// The replay tool run as a child process on the generated data sets.
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"

namespace {

// `text` with every "\\" as "/": either separator may join a folder and a name.
std::string Slashed(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Each run that needs game data passes DataBase and DataKl as plain arguments, with the prefix as
// it stands.
const std::string DataBase = "ld:" VREM_BUILD_DIR "/data/base";
const std::string DataKl = "ld:" VREM_BUILD_DIR "/data/kl";
// The stored traces, key scripts and picture hashes are read from here, and regeneration writes
// back into this folder.
const std::string ExpectedDir = VREM_TEST_SOURCE_DIR "/replay";

// Runs the tool in `dir` with `args`.
RunResult Replay(const TempDir& dir, std::vector<std::string> args) {
    // The tool's path becomes the first argument, and the run starts in the temporary folder, so
    // relative file names in args resolve inside it.
    args.insert(args.begin(), VREM_REPLAY);
    return RunProgram(args, dir.path, {}, 120);
}

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    // getline drops each '\n'; a last line without one is still kept, and empty text gives no
    // lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The number after "\"name\":" in a trace line; NAN when absent.
double Field(const std::string& line, const std::string& name) {
    // The quotes in the key keep "x" from matching inside "vx". For example, in
    // {"frame":3,"x":12.5} the name x gives 12.5, because strtod stops at '}'. NAN makes every
    // comparison that uses it fail.
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) return NAN;
    return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// The "orbs" array of a trace line as text.
std::string Orbs(const std::string& line) {
    // Returns everything from the key to the end of the line, not just the array; two lines that
    // both lack the key compare equal.
    const size_t at = line.find("\"orbs\":");
    return at == std::string::npos ? std::string() : line.substr(at);
}

// A command line (with files made for it) the tool must refuse.
struct BadCase {
    // Names the case in the failure trace.
    const char* what;
    std::vector<std::string> args;
    // Each file is written into the temporary folder before the run.
    std::vector<std::pair<std::string, std::string>> files; // name, contents
    // Only the first %D is replaced; for example, "%D/k:4: ..." becomes "<temp folder>/k:4: ...".
    std::string message;                                    // part of the error, %D = the folder
};

TEST(ReplayErrors, BadOptionsAndFilesEndWithCodeTwoAndAMessage) {
    const std::vector<BadCase> cases = {
        {"unknown option", {"--frames", "1", "--fast"}, {}, "unknown option --fast"},
        {"missing value", {"--frames"}, {}, "--frames needs a value"},
        {"no frame count", {}, {}, "--frames N is required"},
        {"negative frames", {"--frames", "-1"}, {}, "--frames needs a whole number"},
        {"frames not a number", {"--frames", "10x"}, {}, "--frames needs a whole number"},
        {"size without x", {"--frames", "1", "--size", "800"}, {}, "--size needs"},
        {"empty size", {"--frames", "1", "--size", "0x600"}, {}, "--size needs"},
        {"shot frame 0", {"--frames", "1", "--shot", "0:a.png"}, {}, "--shot needs"},
        {"shot without file", {"--frames", "1", "--shot", "1:"}, {}, "--shot needs"},
        {"shot after the end", {"--frames", "2", "--shot", "3:a.png"}, {}, "after the last frame"},
        {"seed and draws",
         {"--frames", "1", "--seed", "3", "--draws", "d"},
         {{"d", "1"}},
         "exclude each other"},
        {"bad seed", {"--frames", "1", "--seed", "abc"}, {}, "--seed needs"},
        {"missing keys file",
         {"--frames", "1", "--keys", "nothing.keys"},
         {},
         "%D/nothing.keys: cannot be read"},
        {"missing draws file",
         {"--frames", "1", "--draws", "nothing"},
         {},
         "%D/nothing: cannot be read"},
        {"unknown key",
         {"--frames", "1", "--keys", "k"},
         {{"k", "# c\n\n1 d down\n2 ctrl down\n"}},
         "%D/k:4: unknown key \"ctrl\""},
        {"bad key state",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 space pressed\n"}},
         "%D/k:1: expected down or up"},
        {"frame 0",
         {"--frames", "1", "--keys", "k"},
         {{"k", "0 space down\n"}},
         "%D/k:1: expected"},
        {"short line",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 2 space down\n3 a\n"}},
         "%D/k:1: expected"},
        {"scan code too large",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 0x100 down\n"}},
         "%D/k:1: unknown key"},
        {"bad menu number",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 menu nine\n"}},
         "%D/k:1: bad menu command"},
        {"unknown controller control",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 pad trigger down\n"}},
         "%D/k:1: unknown controller button or axis \"trigger\""},
        {"controller button state",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 pad a 5\n"}},
         "%D/k:1: expected down or up"},
        {"controller axis out of range",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 pad leftx 0\n2 pad leftx -32769\n"}},
         "%D/k:2: expected an axis value from -32768 to 32767"},
        {"controller line too long",
         {"--frames", "1", "--keys", "k"},
         {{"k", "1 pad a down now\n"}},
         "%D/k:1: expected"},
        {"draw out of range",
         {"--frames", "1", "--draws", "d"},
         {{"d", "0 1 2\n3 4\n"}},
         "%D/d:2: draw \"4\""},
        {"draw not a number", {"--frames", "1", "--draws", "d"}, {{"d", "1 x\n"}}, "%D/d:1: draw"},
        {"no draws", {"--frames", "1", "--draws", "d"}, {{"d", "\n \n"}}, "%D/d: holds no draws"},
        {"trace not writable",
         {"--frames", "1", "--trace", "no/such/dir/t"},
         {},
         "%D/no/such/dir/t: cannot be written"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& [name, text] : c.files) WriteFile(dir.path + "/" + name, text);
        std::vector<std::string> args = c.args;
        // The first data set goes ahead of each case's options, so the options are checked
        // alongside a data argument.
        args.insert(args.begin(), DataBase);
        const RunResult r = Replay(dir, args);
        std::string message = c.message;
        if (const size_t at = message.find("%D"); at != std::string::npos)
            message.replace(at, 2, dir.path);
        // A refused command must end with code 2, carry the message somewhere in stderr (compared
        // with slashes made alike, since the folder path may use backslashes), and print nothing
        // to stdout.
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(Slashed(r.err).find(Slashed(message)), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(ReplayRuns, ZeroFramesStartsAndEndsWithAnEmptyTrace) {
    TempDir dir;
    // With zero frames the trace file is still created but holds nothing.
    const RunResult r = Replay(dir, {"--frames", "0", "--trace", "t.jsonl", DataBase, DataKl});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(dir.path + "/t.jsonl"), "");
}

TEST(ReplayRuns, WithoutGameParametersEndsAsTheGameDoes) {
    TempDir dir;
    // With no data sets the game's own message appears on stderr, yet the exit code is 0 and the
    // trace, sent to stdout by "-", stays empty.
    const RunResult r = Replay(dir, {"--frames", "5", "--trace", "-"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("No parameters parsed."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(ReplayRuns, SameInputsGiveTheSameTraceAndSeedsChangeTheOrbs) {
    TempDir dir;
    WriteFile(dir.path + "/k", "1 d down\n20 space down\n24 space up\n");
    WriteFile(dir.path + "/draws", "3 0\n1 2 2\n");
    // Builds the options, then the extra ones, then both data sets; the trace goes to stdout with
    // "-".
    auto trace = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--frames", "60", "--keys", "k", "--trace", "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(DataBase);
        args.push_back(DataKl);
        const RunResult r = Replay(dir, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    const std::string seven = trace({"--seed", "7"});
    const std::vector<std::string> lines = Lines(seven);
    ASSERT_EQ(lines.size(), 60u);
    // Each line must start with {"frame":N, with N counting from 1; rfind at position 0 is a
    // starts-with test.
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(lines[i].rfind("{\"frame\":" + std::to_string(i + 1) + ",", 0), 0u) << lines[i];
    // The same seed and script must give a byte-identical trace.
    EXPECT_EQ(trace({"--seed", "7"}), seven);
    const std::vector<std::string> eight = Lines(trace({"--seed", "8"}));
    ASSERT_EQ(eight.size(), 60u);
    // Only the last frame's orbs are compared, since the seed is expected to change the orbs.
    EXPECT_NE(Orbs(eight.back()), Orbs(lines.back()));
    // A draws file replaces the seed; it must be repeatable too and must give different orbs from
    // seed 7.
    const std::string scripted = trace({"--draws", "draws"});
    EXPECT_EQ(trace({"--draws", "draws"}), scripted);
    EXPECT_NE(Orbs(Lines(scripted).back()), Orbs(lines.back()));
    // The default seed is 1.
    EXPECT_EQ(trace({}), trace({"--seed", "1"}));
}

// The same moves on keys and on the controller: identical traces. Each pad
// line stands for the key line beside it; some use a d-pad, some a stick or
// trigger, some rest within a dead zone or press and let go in one frame.
TEST(ReplayRuns, ControllerScriptTracesAsTheSameMovesOnKeys) {
    // Rows may share a frame, as at 230, where a press and release fall in the same frame.
    const struct {
        int frame;
        const char* key; // empty: a pad line with nothing to stand for
        const char* pad;
    } moves[] = {
        {1, "d down", "leftx 32767"},
        {20, "", "lefty 30000"},
        {30, "", "leftx 7000"},
        {40, "d up", "leftx 3000"},
        {45, "a down", "dpleft down"},
        {60, "shift down", "righttrigger 32767"},
        {80, "a up", "dpleft up"},
        {82, "shift up", "righttrigger 0"},
        {90, "space down", "a down"},
        {92, "space up", "a up"},
        {100, "s down", "x down"},
        {101, "s up", "x up"},
        {110, "tab down", "lefttrigger 20000"},
        {150, "tab up", "lefttrigger 100"},
        {160, "j down", "y down"},
        {161, "j up", "y up"},
        {170, "l down", "b down"},
        {171, "l up", "b up"},
        {180, "shift down", "rightshoulder down"},
        {181, "d down", "dpright down"},
        {200, "d up", "dpright up"},
        {201, "shift up", "rightshoulder up"},
        {210, "left down", "rightx -32768"},
        {211, "left up", "rightx 0"},
        {215, "up down", "righty -20000"},
        {216, "up up", "righty 0"},
        {220, "right down", "rightx 9000"},
        {221, "right up", "rightx 0"},
        {225, "down down", "righty 32767"},
        {226, "down up", "righty -100"},
        {230, "space down", "a down"},
        {230, "space up", "a up"},
        {240, "f9 down", "back down"},
        {242, "f9 up", "back up"},
        {250, "", "start down"},
        {251, "", "dpup down"},
    };
    TempDir dir;
    std::string keys, pad;
    for (const auto& m : moves) {
        // For example, the row {45, "a down", "dpleft down"} writes "45 a down" to keys and "45
        // pad dpleft down" to pad; rows with an empty key add to pad only.
        if (*m.key) keys += std::to_string(m.frame) + " " + m.key + "\n";
        pad += std::to_string(m.frame) + " pad " + m.pad + "\n";
    }
    WriteFile(dir.path + "/keys", keys);
    WriteFile(dir.path + "/pad", pad);
    // An empty script is the baseline that proves the moves change the run at all.
    WriteFile(dir.path + "/none", "");
    auto trace = [&](const char* script) {
        const RunResult r =
            Replay(dir, {"--frames", "300", "--keys", script, "--trace", "-", DataBase, DataKl});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    const std::string onKeys = trace("keys");
    ASSERT_EQ(Lines(onKeys).size(), 300u);
    EXPECT_NE(onKeys, trace("none")) << "the moves must change the run";
    const std::vector<std::string> a = Lines(onKeys), b = Lines(trace("pad"));
    ASSERT_EQ(a.size(), b.size());
    // The first differing frame stops the test and is named in the failure.
    for (size_t i = 0; i < a.size(); i++) ASSERT_EQ(a[i], b[i]) << "frame " << i + 1;
}

// The walk through the level: the trace must match the stored one exactly.
// VREM_REPLAY_REGENERATE=1 (tests/replay/regenerate.sh) stores a new one when
// the behaviour is meant to change.
TEST(ReplayRuns, ScriptedRunThroughTheLevelMatchesTheStoredTrace) {
    TempDir dir;
    const std::string expectedPath = ExpectedDir + "/level_run.jsonl";
    const RunResult r =
        Replay(dir, {"--frames", "400", "--seed", "1", "--keys", ExpectedDir + "/level_run.keys",
                     "--trace", "-", DataBase, DataKl});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 400u);
    // What the script does must show in the trace, whatever the stored copy says.
    auto at = [&](int frame, const char* name) { return Field(lines[size_t(frame - 1)], name); };
    EXPECT_GT(at(89, "x"), at(30, "x") + 50.0) << "walks right";
    EXPECT_GT(at(140, "vx"), at(85, "vx")) << "runs faster than it walks";
    EXPECT_EQ(at(152, "airborne"), 1);
    EXPECT_EQ(at(160, "airJumpReady"), 1);
    // Compared exactly as a double, so the traced value must be exactly -3.
    EXPECT_EQ(at(170, "vy"), -3.0) << "the second jump starts in the air";
    EXPECT_EQ(at(172, "airJumpReady"), 0) << "the second jump used the air jump";
    EXPECT_GT(at(231, "dashCooldown"), 70);
    EXPECT_EQ(at(299, "debris"), 0);
    EXPECT_GT(at(300, "debris"), 50) << "menu 9 kills";
    EXPECT_EQ(at(300, "x"), at(1, "x")) << "back at the spawn point";
    EXPECT_GT(at(342, "debris"), at(341, "debris")) << "F9 kills when released";
    // Only a run that does what the script asks is stored.
    ASSERT_FALSE(HasFailure());
    // Only the exact value "1" regenerates; the new trace is written over the stored one and the
    // test skips instead of comparing.
    const char* regenerate = std::getenv("VREM_REPLAY_REGENERATE");
    if (regenerate && std::strcmp(regenerate, "1") == 0) {
        WriteFile(expectedPath, r.out);
        GTEST_SKIP() << "stored a new " << expectedPath;
    }
    const std::string expected = ReadFileBytes(expectedPath);
    const std::vector<std::string> want = Lines(expected);
    // The line counts are checked first, so the loop below never indexes past the stored lines.
    ASSERT_EQ(want.size(), lines.size()) << "run tests/replay/regenerate.sh if this is meant";
    for (size_t i = 0; i < lines.size(); i++) ASSERT_EQ(lines[i], want[i]) << "frame " << i + 1;
}

// The RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<uint8_t> ReadPng(const std::string& path, int* width, int* height) {
    png_image image;
    // The simplified libpng API requires a zeroed struct with its version set before reading
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    // Asking for RGBA converts any PNG to 8 bits per channel, so PNG_IMAGE_SIZE, computed after
    // this, is width * height * 4.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // On failure the width and height outputs are left untouched, and callers check for an empty
    // vector.
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return {};
    *width = int(image.width);
    *height = int(image.height);
    return rgba;
}

// FNV-1a over a picture's size and pixels, in hex.
std::string PictureHash(const std::vector<uint8_t>& rgba, int width, int height) {
    // The 64-bit FNV offset basis and prime; each byte is XORed in and then multiplied.
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    // Width and height go in first, four bytes each with the lowest first (330 = 0x14A gives 0x4A,
    // 0x01, 0, 0), so the same bytes in a different shape hash differently.
    for (int v : {width, height})
        for (int shift = 0; shift < 32; shift += 8) add(uint8_t(uint32_t(v) >> shift));
    for (uint8_t byte : rgba) add(byte);
    char text[17];
    // Always 16 zero-padded hex digits, plus the terminator that text[17] leaves room for.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Every zoom and both display modes, through zoom steps, mode switches, the
// outline, the stretch and a Kill: each shot must show the stored picture,
// pixel for pixel (how it is drawn may change, what is shown may not).
// VREM_REPLAY_REGENERATE=1 stores new pictures' hashes when that is meant.
TEST(ReplayRuns, EveryZoomAndModeShowsTheStoredPictures) {
    // Each listed frame becomes "--shot f:f.png", so every picture is named after its frame.
    static const int Frames[] = {1,   2,   21,  22,  41,  42,  61,  62,  81,  82,  101, 102,
                                 111, 112, 113, 114, 121, 131, 132, 170, 187, 207, 220, 237};
    TempDir dir;
    // The fixed window size and seed keep the pictures, and so the hashes, the same from run to
    // run.
    std::vector<std::string> args = {"--frames", "240",     "--seed", "3",
                                     "--size",   "330x250", "--keys", ExpectedDir + "/views.keys"};
    for (int f : Frames) {
        args.push_back("--shot");
        args.push_back(std::to_string(f) + ":" + std::to_string(f) + ".png");
    }
    args.push_back(DataBase);
    args.push_back(DataKl);
    const RunResult r = Replay(dir, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string hashes;
    std::vector<std::string> distinct;
    for (int f : Frames) {
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba =
            ReadPng(dir.path + "/" + std::to_string(f) + ".png", &w, &h);
        ASSERT_FALSE(rgba.empty()) << "frame " << f;
        const std::string hash = PictureHash(rgba, w, h);
        // Each line reads "frame WxH hash", so a change in size shows as clearly as a change in
        // pixels.
        hashes += std::to_string(f) + " " + std::to_string(w) + "x" + std::to_string(h) + " " +
                  hash + "\n";
        if (std::find(distinct.begin(), distinct.end(), hash) == distinct.end())
            distinct.push_back(hash);
    }
    // The shots differ from each other: a run stuck on one picture is no check.
    EXPECT_GT(distinct.size(), std::size(Frames) * 3 / 4);
    const std::string expectedPath = ExpectedDir + "/views.pictures";
    const char* regenerate = std::getenv("VREM_REPLAY_REGENERATE");
    if (regenerate && std::strcmp(regenerate, "1") == 0) {
        WriteFile(expectedPath, hashes);
        GTEST_SKIP() << "stored new pictures in " << expectedPath;
    }
    const std::vector<std::string> want = Lines(ReadFileBytes(expectedPath));
    const std::vector<std::string> got = Lines(hashes);
    ASSERT_EQ(want.size(), got.size()) << "run tests/replay/regenerate.sh if this is meant";
    // EXPECT rather than ASSERT, so every shot that differs is reported, not just the first.
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], want[i]);
}

TEST(ReplayRuns, ShotIsAPngOfTheWindowWithThePlayerAtTheCentre) {
    TempDir dir;
    const RunResult r =
        Replay(dir, {"--frames", "12", "--seed", "1", "--size", "320x240", "--shot", "3:early.png",
                     "--shot", "12:shots/late.png", DataBase, DataKl});
    // The shots folder is missing inside the temporary folder, so the second shot cannot be
    // written; the run must end with code 2 and name the full path.
    ASSERT_EQ(r.exitCode, 2) << "the shots folder does not exist: " << r.err;
    EXPECT_NE(Slashed(r.err).find(Slashed(dir.path) + "/shots/late.png: cannot be written"),
              std::string::npos)
        << r.err;

    // The shot's relative name resolves inside the temporary folder, where the file is read back.
    const RunResult ok = Replay(dir, {"--frames", "12", "--seed", "1", "--size", "320x240",
                                      "--shot", "12:late.png", "cd:" + dir.path, DataBase, DataKl});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = ReadPng(dir.path + "/late.png", &width, &height);
    ASSERT_FALSE(rgba.empty());
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    // The player (a few pixels magnified four times) covers the centre; the
    // background around it is one colour, the player several.
    auto pixel = [&](int x, int y) {
        // Rows are 320 pixels of 4 bytes; the bytes are packed with red lowest, matching the
        // comparison with the corner.
        const uint8_t* p = &rgba[(size_t(y) * 320 + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    const uint32_t corner = pixel(0, 0);
    int differing = 0;
    // A 32 x 32 square around the centre (160, 120); more than 100 of its 1024 pixels must differ
    // from the corner colour.
    for (int y = 120 - 16; y < 120 + 16; y++)
        for (int x = 160 - 16; x < 160 + 16; x++) differing += pixel(x, y) != corner;
    EXPECT_GT(differing, 100);
    // Every alpha byte must be 255: the shot is fully opaque.
    for (int i = 3; i < int(rgba.size()); i += 4) ASSERT_EQ(rgba[size_t(i)], 255);
}

} // namespace
