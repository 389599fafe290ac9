// Parsing of the replay tool's options, keys files and draws files.
#include "ReplayInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/PlatformKeyboard.h"

namespace {

// Numeric key codes from 1 to this value are accepted by ReplayKeyCode; 0 is turned away there by
// its own check.
constexpr int32_t MaxScanCode = 255;
// One cap, 2^40, for --frames, --shot frames and keys-file frames, so frame numbers stay far
// inside int64_t while the replay loop counts up to them.
constexpr int64_t MaxFrames = int64_t{1} << 40;
constexpr int32_t MaxInnerSide = 16384;

// Looked up one entry at a time against lower-cased input, so every name here must be written in
// lower case to ever match.
const struct {
    const char* name;
    int32_t code;
} KeyNames[] = {
    {"shift", 42}, {"space", 57}, {"a", 30},      {"d", 32},     {"s", 31},    {"tab", 15},
    {"up", 200},   {"left", 203}, {"right", 205}, {"down", 208}, {"j", 36},    {"l", 38},
    {"escape", 1}, {"f1", 0x3B},  {"f2", 0x3C},   {"f4", 0x3E},  {"f6", 0x40}, {"f7", 0x41},
    {"f9", 0x43},  {"f12", 0x58}, {"1", 0x02},    {"2", 0x03},   {"3", 0x04},  {"4", 0x05},
    {"5", 0x06},   {"6", 0x07},   {"7", 0x08},    {"8", 0x09},   {"9", 0x0A},  {"0", 0x0B},
};

// The whole text as a non-negative integer (decimal, or hex after "0x"); false
// for anything else or a value above `max`.
bool ParseInt(const std::string& text, int64_t max, int64_t* value) {
    int base = 10;
    size_t start = 0;
    // The prefix needs at least one digit after it: "0x" alone has size 2, stays decimal, and
    // from_chars stops at the 'x', so the end check below rejects it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    // Empty text is rejected here, before from_chars sees an empty range.
    if (start >= text.size()) return false;
    // Parsed as unsigned, so from_chars takes no sign: "-5" and "+5" both fail, and anything
    // beyond uint64_t fails with an out-of-range error.
    uint64_t v = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, v, base);
    // The end check turns away trailing text such as "12a"; the cap is compared before narrowing,
    // so it works for any max up to INT64_MAX.
    if (ec != std::errc() || end != last || v > static_cast<uint64_t>(max)) return false;
    *value = static_cast<int64_t>(v);
    return true;
}

// The text in lower case (ASCII).
std::string Lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value after an option, or false when the command line ends.
bool TakeValue(const std::vector<std::string>& args, size_t* i, std::string* value,
               std::string* error) {
    // The error names the option that ran out, e.g. "option --keys needs a value".
    if (*i + 1 >= args.size()) {
        *error = "option " + args[*i] + " needs a value";
        return false;
    }
    *value = args[++*i];
    return true;
}

// The path made absolute against the current folder; unchanged on failure.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    // On failure the text comes back as given, still relative.
    return ec ? path : p.string();
}

// The rest of a "FRAME pad CONTROL STATE" line: a button with down or up, or
// an axis with a value from -32768 to 32767.
bool ParsePadLine(const std::string& control, const std::string& state, ReplayAction* act,
                  std::string* error) {
    bool axis = false;
    int index = 0;
    // PlatPadControl decides from the lower-cased name whether it is a button or an axis; the
    // index is stored in code for both kinds.
    if (!PlatPadControl(Lower(control), &axis, &index)) {
        *error = "unknown controller button or axis \"" + control + "\"";
        return false;
    }
    act->code = index;
    if (!axis) {
        const std::string s = Lower(state);
        if (s != "down" && s != "up") {
            *error = "expected down or up, not \"" + state + "\"";
            return false;
        }
        act->kind = ReplayAction::PadButton;
        act->down = s == "down";
        return true;
    }
    // The sign is handled here because ParseInt takes none; the negative cap is one larger, so
    // "-32768" gives magnitude 32768 and value -32768, while "32768" fails. A lone "-" leaves
    // empty text and fails.
    const bool negative = !state.empty() && state[0] == '-';
    int64_t magnitude = 0;
    if (!ParseInt(negative ? state.substr(1) : state, negative ? 32768 : 32767, &magnitude)) {
        *error = "expected an axis value from -32768 to 32767, not \"" + state + "\"";
        return false;
    }
    act->kind = ReplayAction::PadAxis;
    act->value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

} // namespace

int32_t ReplayKeyCode(const std::string& text) {
    const std::string name = Lower(text);
    // Digits name the digit keys; longer numbers are scan codes.
    for (const auto& k : KeyNames)
        if (name == k.name) return k.code;
    int64_t v = 0;
    // Zero is never a scan code: "0" already matched the digit-key entry above, but "00" parses to
    // 0 and ends as -1.
    if (ParseInt(name, MaxScanCode, &v) && v > 0) return static_cast<int32_t>(v);
    return -1;
}

bool ParseReplayOptions(const std::vector<std::string>& args, ReplayOptions* options,
                        std::string* error) {
    ReplayOptions o;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        // Anything not starting with "--" goes to the game unchanged and in order, so no game
        // parameter can start with "--".
        if (a.rfind("--", 0) != 0) {
            o.params.push_back(a);
            continue;
        }
        std::string v;
        // Every known option takes a value; unknown ones are reported before TakeValue, so a
        // trailing unknown option is named as unknown rather than as missing a value.
        if (a != "--frames" && a != "--keys" && a != "--draws" && a != "--seed" && a != "--trace" &&
            a != "--size" && a != "--shot") {
            *error = "unknown option " + a;
            return false;
        }
        if (!TakeValue(args, &i, &v, error)) return false;
        if (a == "--frames") {
            if (!ParseInt(v, MaxFrames, &o.frames)) {
                *error = "--frames needs a whole number of frames, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--keys") {
            o.keysPath = Absolute(v);
        } else if (a == "--draws") {
            o.drawsPath = Absolute(v);
        } else if (a == "--seed") {
            int64_t s = 0;
            // The seed is capped at INT64_MAX because ParseInt returns int64_t, although the field
            // is unsigned.
            if (!ParseInt(v, INT64_MAX, &s)) {
                *error = "--seed needs a non-negative whole number, not \"" + v + "\"";
                return false;
            }
            o.seed = static_cast<uint64_t>(s);
            o.seedGiven = true;
        } else if (a == "--trace") {
            // "-" is kept as written; Main treats it as standard output.
            o.tracePath = v == "-" ? v : Absolute(v);
        } else if (a == "--size") {
            // The 'x' is found in lower-cased text, so "800X600" works; lower-casing keeps the
            // length, so the index also splits the original text. Zero sides are rejected.
            const size_t x = Lower(v).find('x');
            int64_t w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), MaxInnerSide, &w) ||
                !ParseInt(v.substr(x + 1), MaxInnerSide, &h) || w < 1 || h < 1) {
                *error = "--size needs WIDTHxHEIGHT from 1 to 16384, not \"" + v + "\"";
                return false;
            }
            o.width = static_cast<int32_t>(w);
            o.height = static_cast<int32_t>(h);
        } else {
            // Only the first colon splits, so the file path may hold later colons; a colon at the
            // end leaves no file and fails.
            const size_t colon = v.find(':');
            int64_t f = 0;
            if (colon == std::string::npos || colon + 1 >= v.size() ||
                !ParseInt(v.substr(0, colon), MaxFrames, &f) || f < 1) {
                *error = "--shot needs FRAME:FILE.png with FRAME from 1, not \"" + v + "\"";
                return false;
            }
            o.shots.push_back({f, Absolute(v.substr(colon + 1))});
        }
    }
    // -1 is the default, so it means --frames was never given; --frames 0 is allowed.
    if (o.frames < 0) {
        *error = "--frames N is required";
        return false;
    }
    // Checked after the loop, so the two options clash in either order.
    if (!o.drawsPath.empty() && o.seedGiven) {
        *error = "--draws and --seed exclude each other";
        return false;
    }
    // A shot after the last frame could never be taken, so it is an error; frames below 1 were
    // already turned away.
    for (const ReplayShot& s : o.shots) {
        if (s.frame > o.frames) {
            *error = "--shot frame " + std::to_string(s.frame) + " is after the last frame " +
                     std::to_string(o.frames);
            return false;
        }
    }
    *options = std::move(o);
    return true;
}

bool ReadReplayKeys(const std::string& path, std::vector<ReplayAction>* actions,
                    std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::vector<ReplayAction> list;
    std::string line;
    // Blank and comment lines are counted too, so the numbers in messages match the file's lines.
    for (int64_t number = 1; std::getline(in, line); number++) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Only a first word that starts with '#' makes a comment line; w[0] is never empty because
        // >> yields no empty words.
        if (w.empty() || w[0][0] == '#') continue;
        ReplayAction act;
        // Pad lines have exactly four words; every other line must have three.
        const bool pad = w.size() == 4 && Lower(w[1]) == "pad";
        if ((w.size() != 3 && !pad) || !ParseInt(w[0], MaxFrames, &act.frame) || act.frame < 1) {
            *error = where + "expected \"FRAME KEY down|up\", \"FRAME menu N\", \"FRAME pad BUTTON "
                             "down|up\" or \"FRAME pad AXIS VALUE\" with FRAME from 1";
            return false;
        }
        if (pad) {
            if (!ParsePadLine(w[2], w[3], &act, error)) {
                *error = where + *error;
                return false;
            }
            list.push_back(act);
            continue;
        }
        const std::string key = Lower(w[1]);
        const std::string state = Lower(w[2]);
        // The word "menu" in the key column makes a menu command, from 0 to INT32_MAX.
        if (key == "menu") {
            int64_t command = 0;
            if (!ParseInt(state, INT32_MAX, &command)) {
                *error = where + "bad menu command \"" + w[2] + "\"";
                return false;
            }
            act.kind = ReplayAction::Menu;
            act.code = static_cast<int32_t>(command);
        } else {
            act.code = ReplayKeyCode(key);
            if (act.code < 0) {
                *error = where + "unknown key \"" + w[1] + "\"";
                return false;
            }
            if (state != "down" && state != "up") {
                *error = where + "expected down or up, not \"" + w[2] + "\"";
                return false;
            }
            act.down = state == "down";
        }
        list.push_back(act);
    }
    // bad() reports only a real read failure; reaching the end sets failbit and still succeeds.
    if (in.bad()) {
        *error = path + ": read error";
        return false;
    }
    // Stable, so actions of one frame keep file order; Main's ApplyActions applies consecutive
    // actions while their frame equals the current one, so unsorted input would skip some of them.
    std::stable_sort(list.begin(), list.end(), [](const ReplayAction& x, const ReplayAction& y) {
        return x.frame < y.frame;
    });
    *actions = std::move(list);
    return true;
}

bool ReadReplayDraws(const std::string& path, std::vector<int32_t>* draws, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::vector<int32_t> list;
    std::string line;
    for (int64_t number = 1; std::getline(in, line); number++) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            int64_t v = 0;
            // The length cap also shuts out hex, which ParseInt only takes above two characters:
            // "03" passes, "003" and "0x1" fail.
            if (word.size() > 2 || !ParseInt(word, 3, &v)) {
                *error = path + ":" + std::to_string(number) + ": draw \"" + word +
                         "\" is not an integer from 0 to 3";
                return false;
            }
            list.push_back(static_cast<int32_t>(v));
        }
    }
    // An empty list is an error because Main takes empty draws to mean seeding the random source
    // instead.
    if (list.empty()) {
        *error = path + ": holds no draws";
        return false;
    }
    *draws = std::move(list);
    return true;
}
