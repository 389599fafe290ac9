// Game controllers through SDL's own game-controller code, driven by SDL's
// virtual joysticks: the layout, plugging in and out while running, several
// pads and the keyboard together, stick noise, a mapping from the
// environment, the rumble and scripted pads.
#include "FocusEvents.h"
#include "TestSupport.h"
#include "platform/sdl/PlatWindowInternal.h"
#include "platform/PlatformKeyboard.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Window id shared by PlatWindowOpen and SendFocus.
constexpr int GameWindow = 1;
constexpr int KeyTab = 0x0F, KeyJ = 0x24, KeyL = 0x26, KeyA = 0x1E, KeyS = 0x1F, KeyD = 0x20,
              KeyShift = 0x2A, KeySpace = 0x39, KeyF9 = 0x43, KeyUp = 0xC8, KeyLeft = 0xCB,
              KeyRight = 0xCD, KeyDown = 0xD0;
// Held scans the keys in this order, so expected key lists follow it: KeyA and KeyS come before
// KeySpace.
const int LayoutKeys[] = {KeyTab,   KeyJ,  KeyL,  KeyA,    KeyS,     KeyD,   KeyShift,
                          KeySpace, KeyF9, KeyUp, KeyLeft, KeyRight, KeyDown};

// Counts rumble requests with any nonzero motor strength. It is global, so tests reset it before
// use.
int Rumbles = 0;
// Installed only on pads built with a motor; returning 0 tells SDL that the rumble succeeded.
int RumbleCallback(void*, Uint16 low, Uint16 high) {
    if (low > 0 || high > 0) Rumbles++;
    return 0;
}

// A controller plugged in through SDL's virtual joysticks: every button and
// axis of the standard layout, triggers at rest.
class VirtualPad {
  public:
    // Axis and button counts equal SDL's controller enums, so control indices line up. Other
    // joystick types, such as the arcade stick used below, can leave SDL without a built-in
    // mapping.
    explicit VirtualPad(bool motor = false,
                        SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = static_cast<Uint16>(type);
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "virtual pad";
        if (motor) d.Rumble = RumbleCallback;
        // If the attach fails, the index is negative, joystick_ stays null and Plugged is false;
        // Plug then reports SDL_GetError.
        const int index = SDL_JoystickAttachVirtualEx(&d);
        joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        // The instance id is kept because device indices shift as joysticks come and go, and
        // Unplug must find this one again.
        if (joystick_) id_ = SDL_JoystickInstanceID(joystick_);
        // A raw axis of 0 would read as a trigger half down, since Trigger maps controller value v
        // to 2v - 32768. Both triggers are therefore set to rest.
        Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    }
    ~VirtualPad() { Unplug(); }
    // A copy would close and detach the same joystick twice.
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Plugged() const { return joystick_ != nullptr; }
    SDL_JoystickGUID Guid() const { return SDL_JoystickGetGUID(joystick_); }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }
    void Axis(int axis, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
    }
    // A trigger's value as a controller reads it (0 to 32767); the joystick
    // under it runs the whole signed range.
    void Trigger(int axis, int value) { Axis(axis, value * 2 - 32768); }

    // Safe to call twice: the null check makes the destructor a no-op after an explicit Unplug.
    // The joystick is closed first, then the virtual device is detached by searching for its
    // instance id.
    void Unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// Setup order: open the window, initialise the keyboard, give the window focus, then take the
// first snapshot, which brings up controllers.
struct PadTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(PlatWindowOpen(GameWindow, "Vrem! b82, v56", 800, 600, PlatStyleGameWindow));
        PlatKeyboardInit();
        Focus(true);
        PlatKeyboardCapture(); // starts the controller subsystem
        ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    }
    void TearDown() override {
        // Pads are detached before the keyboard and windows shut down, while SDL's controller code
        // is still running.
        pads.clear();
        PlatKeyboardEnd();
        PlatWindowsEnd();
    }

    // The unique_ptr keeps each pad at a fixed address, so the returned reference survives later
    // Plug calls that grow the vector.
    VirtualPad& Plug(bool motor = false) {
        pads.push_back(std::make_unique<VirtualPad>(motor));
        EXPECT_TRUE(pads.back()->Plugged()) << SDL_GetError();
        return *pads.back();
    }

    void Focus(bool gained) { SendFocus(GameWindow, gained); }

    // The layout's keys down in a new snapshot.
    std::vector<int> Held() {
        // Each call takes a fresh snapshot; PlatKeyReleased answers for the latest snapshot only.
        PlatKeyboardCapture();
        std::vector<int> held;
        for (int key : LayoutKeys)
            if (PlatKeyDown(key)) held.push_back(key);
        return held;
    }

    std::vector<std::unique_ptr<VirtualPad>> pads;
};

using Keys = std::vector<int>;

TEST_F(PadTest, EveryControlOfTheLayoutHoldsItsKey) {
    struct Case {
        const char* what;
        bool axis;
        int control;
        int value; // axis value as the controller reads it
        int key;
    } const cases[] = {
        {"d-pad left", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, KeyA},
        {"d-pad right", false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, KeyD},
        {"left stick left", true, SDL_CONTROLLER_AXIS_LEFTX, -32768, KeyA},
        {"left stick right", true, SDL_CONTROLLER_AXIS_LEFTX, 20000, KeyD},
        {"south", false, SDL_CONTROLLER_BUTTON_A, 1, KeySpace},
        {"west", false, SDL_CONTROLLER_BUTTON_X, 1, KeyS},
        {"right shoulder", false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, KeyShift},
        {"right trigger", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, KeyShift},
        {"left trigger", true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 10000, KeyTab},
        {"north", false, SDL_CONTROLLER_BUTTON_Y, 1, KeyJ},
        {"east", false, SDL_CONTROLLER_BUTTON_B, 1, KeyL},
        {"back", false, SDL_CONTROLLER_BUTTON_BACK, 1, KeyF9},
        {"right stick left", true, SDL_CONTROLLER_AXIS_RIGHTX, -20000, KeyLeft},
        {"right stick right", true, SDL_CONTROLLER_AXIS_RIGHTX, 32767, KeyRight},
        {"right stick up", true, SDL_CONTROLLER_AXIS_RIGHTY, -32768, KeyUp},
        {"right stick down", true, SDL_CONTROLLER_AXIS_RIGHTY, 9000, KeyDown},
        {"start", false, SDL_CONTROLLER_BUTTON_START, 1, 0},
        {"left shoulder", false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, 0},
        {"d-pad up", false, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, 0},
        {"left stick down", true, SDL_CONTROLLER_AXIS_LEFTY, 32767, 0},
    };
    VirtualPad& pad = Plug();
    ASSERT_EQ(Held(), Keys{});
    EXPECT_EQ(PlatPadsOpen(), 1);
    // Indexed by SDL's axis enum, in which the last two axes are the triggers.
    const bool trigger[] = {false, false, false, false, true, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Applies the control or returns it to rest; triggers go through Trigger so that 0 means
        // fully released.
        auto set = [&](bool on) {
            if (!c.axis)
                pad.Button(c.control, on);
            else if (trigger[c.control])
                pad.Trigger(c.control, on ? c.value : 0);
            else
                pad.Axis(c.control, on ? c.value : 0);
        };
        set(true);
        // A key of 0 marks controls that hold nothing: start, left shoulder, d-pad up and left
        // stick down.
        EXPECT_EQ(Held(), c.key ? Keys{c.key} : Keys{});
        // The key's release is reported once, in the first snapshot without it.
        if (c.key) {
            EXPECT_FALSE(PlatKeyReleased(c.key));
        }
        set(false);
        EXPECT_EQ(Held(), Keys{});
        if (c.key) {
            // The release shows in exactly one snapshot; the next capture clears it.
            EXPECT_TRUE(PlatKeyReleased(c.key));
            PlatKeyboardCapture();
            EXPECT_FALSE(PlatKeyReleased(c.key));
        }
    }
}

TEST_F(PadTest, PadsPluggedInAndOutWhileRunningLeaveNoKeyHeld) {
    EXPECT_EQ(PlatPadsOpen(), 0);
    VirtualPad& pad = Plug();
    // The button is down before the first snapshot after plug-in.
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    // Plugged in with the button already down: it counts at once.
    EXPECT_EQ(Held(), Keys{KeySpace});
    EXPECT_EQ(PlatPadsOpen(), 1);
    EXPECT_FALSE(PlatKeyReleased(KeySpace));
    // Unplugging while the button is held must report one release, then nothing more.
    pad.Unplug();
    EXPECT_EQ(Held(), Keys{});
    EXPECT_EQ(PlatPadsOpen(), 0);
    EXPECT_TRUE(PlatKeyReleased(KeySpace));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Held(), Keys{});
        EXPECT_FALSE(PlatKeyReleased(KeySpace));
    }
    // And again, a new pad.
    Plug().Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(Held(), Keys{KeyD});
}

// KeyD has three sources: the first pad's stick, the second pad's d-pad and a real keyboard D
// pushed as an SDL event.
TEST_F(PadTest, AKeyIsHeldWhileAnyOfItsSourcesIsAndReleasedOnceWhenAllAreUp) {
    VirtualPad& first = Plug();
    VirtualPad& second = Plug();
    ASSERT_EQ(Held(), Keys{});
    EXPECT_EQ(PlatPadsOpen(), 2);
    first.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    second.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_D;
    SDL_PushEvent(&key);
    EXPECT_EQ(Held(), Keys{KeyD});
    EXPECT_FALSE(PlatKeyReleased(KeyD));
    first.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(Held(), Keys{KeyD});
    EXPECT_FALSE(PlatKeyReleased(KeyD));
    // The keyboard lets go while the second pad's d-pad still holds, so D stays down and no
    // release is reported.
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    EXPECT_EQ(Held(), Keys{KeyD});
    EXPECT_FALSE(PlatKeyReleased(KeyD));
    second.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_EQ(Held(), Keys{});
    EXPECT_TRUE(PlatKeyReleased(KeyD));
    // Different keys from different pads at once.
    first.Button(SDL_CONTROLLER_BUTTON_A, true);
    second.Button(SDL_CONTROLLER_BUTTON_X, true);
    EXPECT_EQ(Held(), (Keys{KeyS, KeySpace}));
}

TEST_F(PadTest, StickNoiseInsideTheDeadZoneNeverWalks) {
    VirtualPad& pad = Plug();
    ASSERT_EQ(Held(), Keys{});
    // A fixed linear congruential sequence gives repeatable noise; int(noise >> 8) is below 2^24,
    // so value spans -7999 to 7999.
    uint32_t noise = 12345;
    for (int i = 0; i < 200; i++) {
        noise = noise * 1103515245u + 12345u;
        const int value = int(noise >> 8) % 15999 - 7999; // inside +-7999
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, value);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -value);
        // The trigger gets up to 3999 on the controller's 0 to 32767 scale.
        pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, std::abs(value) / 2);
        ASSERT_EQ(Held(), Keys{}) << "value " << value;
    }
    // Past the dead zone it walks; near its edge it holds on rather than
    // chattering, and lets go well inside.
    const struct {
        int value;
        Keys held;
    } steps[] = {{8000, {KeyD}}, {7000, {KeyD}},  {7900, {KeyD}},  {6000, {}},
                 {7900, {}},     {-8100, {KeyA}}, {-6600, {KeyA}}, {-100, {}}};
    // These steps fix the hysteresis: pressing needs a value between 7900 and 8000, and once held
    // the key is let go somewhere between 6600 and 6000.
    for (const auto& s : steps) {
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, s.value);
        EXPECT_EQ(Held(), s.held) << "value " << s.value;
    }
}

TEST_F(PadTest, APressBetweenSnapshotsCountsOnceAndNothingCountsWithoutFocus) {
    VirtualPad& pad = Plug();
    ASSERT_EQ(Held(), Keys{});
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
    // Pumping queues the press before the release, so the next snapshot still sees J down once
    // even though the button is up again.
    SDL_PumpEvents();
    pad.Button(SDL_CONTROLLER_BUTTON_Y, false);
    EXPECT_EQ(Held(), Keys{KeyJ});
    EXPECT_EQ(Held(), Keys{});
    Focus(false);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Held(), Keys{});
    // The A button, held while focus was away, counts as soon as focus returns.
    Focus(true);
    EXPECT_EQ(Held(), Keys{KeySpace});
}

TEST_F(PadTest, KillRumblesPadsWithAMotorAndPassesOverTheOthers) {
    Plug(false);
    Plug(true);
    ASSERT_EQ(Held(), Keys{});
    ASSERT_EQ(PlatPadsOpen(), 2);
    Rumbles = 0;
    // Only the pad built with a motor reaches RumbleCallback.
    PlatPadsRumble();
    EXPECT_EQ(Rumbles, 1);
}

TEST_F(PadTest, ScriptedPadsStandForKeysAndDevicesAreIgnoredMeanwhile) {
    VirtualPad& pad = Plug();
    ASSERT_EQ(Held(), Keys{});
    // Scripted input is ignored until scripted mode is on.
    PlatPadScriptButton(SDL_CONTROLLER_BUTTON_A, true); // not scripted: ignored
    EXPECT_EQ(Held(), Keys{});
    PlatKeyboardSetScripted(true);
    // While scripted, the real pad's X is ignored; only the scripted A and stick count.
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    PlatPadScriptButton(SDL_CONTROLLER_BUTTON_A, true);
    PlatPadScriptAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(Held(), (Keys{KeyA, KeySpace}));
    EXPECT_FALSE(PlatKeyReleased(KeyA));
    PlatPadScriptAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(Held(), Keys{KeySpace});
    EXPECT_TRUE(PlatKeyReleased(KeyA));
    PlatKeyboardSetScripted(false);
    // Leaving scripted mode drops the scripted controls, and the real pad's X, still held, reads
    // again as KeyS.
    EXPECT_EQ(Held(), Keys{KeyS});
}

TEST(PadNames, ControlsAreNamedAsInSdlMappingStrings) {
    const struct {
        const char* name;
        bool known, axis;
        int index;
    } cases[] = {
        {"a", true, false, SDL_CONTROLLER_BUTTON_A},
        {"back", true, false, SDL_CONTROLLER_BUTTON_BACK},
        {"dpright", true, false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
        {"rightshoulder", true, false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {"leftx", true, true, SDL_CONTROLLER_AXIS_LEFTX},
        {"righttrigger", true, true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
        {"trigger", false, false, 0},
        {"", false, false, 0},
    };
    for (const auto& c : cases) {
        bool axis = false;
        int index = -1;
        // Unknown names return false, and their outputs are not checked.
        EXPECT_EQ(PlatPadControl(c.name, &axis, &index), c.known) << c.name;
        if (!c.known) continue;
        EXPECT_EQ(axis, c.axis) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

// A pad SDL knows no mapping for plays once SDL_GAMECONTROLLERCONFIG gives one.
TEST(PadMapping, AMappingFromTheEnvironmentIsHonoured) {
    // The joystick's GUID, from a first plug-in; SDL reads the mappings when
    // its joystick code starts.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // SDL_JoystickGetGUIDString writes 32 hex characters plus a terminator, as asserted below.
    char guid[64] = "";
    {
        // As an arcade stick the pad gets no built-in mapping, so SDL_IsGameController reports
        // false.
        VirtualPad probe(false, SDL_JOYSTICK_TYPE_ARCADE_STICK);
        ASSERT_TRUE(probe.Plugged());
        EXPECT_FALSE(SDL_IsGameController(0));
        SDL_JoystickGetGUIDString(probe.Guid(), guid, sizeof guid);
    }
    // Quitting the joystick subsystem makes SDL read the mappings again, including the environment
    // variable, when the window and keyboard start it again.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    // Mappings name a GUID without the name's checksum (its third and fourth bytes).
    std::string id = guid;
    ASSERT_EQ(id.size(), 32u);
    // Hex characters 4 to 7 hold those two bytes.
    id.replace(4, 4, "0000");
    // Fields are GUID, name, then controls: south on joystick button 5, d-pad right on button 0.
    const std::string mapping = id + ",odd pad,a:b5,dpright:b0,";
    SDL_setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);

    ASSERT_TRUE(PlatWindowOpen(GameWindow, "Vrem! b82, v56", 800, 600, PlatStyleGameWindow));
    PlatKeyboardInit();
    SendFocus(GameWindow, true);
    PlatKeyboardCapture();
    {
        // Buttons 5 and 0 reach the game as KeySpace and KeyD only through the environment
        // mapping.
        VirtualPad odd(false, SDL_JOYSTICK_TYPE_ARCADE_STICK);
        odd.Button(5, true);
        odd.Button(0, true);
        PlatKeyboardCapture();
        EXPECT_EQ(PlatPadsOpen(), 1);
        EXPECT_TRUE(PlatKeyDown(KeySpace));
        EXPECT_TRUE(PlatKeyDown(KeyD));
    }
    // Clears the mapping again.
    SDL_setenv("SDL_GAMECONTROLLERCONFIG", "", 1);
    PlatKeyboardEnd();
    PlatWindowsEnd();
}

} // namespace
