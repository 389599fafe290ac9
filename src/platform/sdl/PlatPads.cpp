// Game controllers through SDL's game-controller interface: each pad's
// buttons and sticks stand for keys, and the keyboard snapshot counts them.
#include "sdl/PlatWindowInternal.h"
#include "PlatformKeyboard.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Keys (DirectInput scan codes) the layout uses.
constexpr int KeyTab = 0x0F, KeyJ = 0x24, KeyL = 0x26, KeyA = 0x1E, KeyS = 0x1F, KeyD = 0x20,
              KeyLeftShift = 0x2A, KeySpace = 0x39, KeyF9 = 0x43, KeyUp = 0xC8, KeyLeft = 0xCB,
              KeyRight = 0xCD, KeyDown = 0xD0;

// A stick counts from about a quarter of its travel (the usual dead zone of
// pads, past their resting noise) and lets go below a fifth, so that a stick
// held near the edge does not chatter.
constexpr int StickOn = 8000, StickOff = 6500;
// A trigger counts from an eighth of its travel, and lets go below a tenth.
constexpr int TriggerOn = 4000, TriggerOff = 3200;

// Kill's rumble: both motors, the fast one harder, briefly.
constexpr Uint16 RumbleLow = 0x6000, RumbleHigh = 0xC000;
constexpr Uint32 RumbleMs = 180;

// One control of a pad standing for one key: a button, or an axis pushed
// towards `sign` past its threshold.
struct Binding {
    SDL_GameControllerButton button;
    SDL_GameControllerAxis axis;
    int sign;
    int key;
};

constexpr SDL_GameControllerButton NoButton = SDL_CONTROLLER_BUTTON_INVALID;
constexpr SDL_GameControllerAxis NoAxis = SDL_CONTROLLER_AXIS_INVALID;

// The layout (the README's table).
constexpr Binding Layout[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, NoAxis, 0, KeyA},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, NoAxis, 0, KeyD},
    {NoButton, SDL_CONTROLLER_AXIS_LEFTX, -1, KeyA},
    {NoButton, SDL_CONTROLLER_AXIS_LEFTX, 1, KeyD},
    {SDL_CONTROLLER_BUTTON_A, NoAxis, 0, KeySpace},
    {SDL_CONTROLLER_BUTTON_X, NoAxis, 0, KeyS},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, NoAxis, 0, KeyLeftShift},
    {NoButton, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1, KeyLeftShift},
    {NoButton, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1, KeyTab},
    {SDL_CONTROLLER_BUTTON_Y, NoAxis, 0, KeyJ},
    {SDL_CONTROLLER_BUTTON_B, NoAxis, 0, KeyL},
    {SDL_CONTROLLER_BUTTON_BACK, NoAxis, 0, KeyF9},
    {NoButton, SDL_CONTROLLER_AXIS_RIGHTX, -1, KeyLeft},
    {NoButton, SDL_CONTROLLER_AXIS_RIGHTX, 1, KeyRight},
    {NoButton, SDL_CONTROLLER_AXIS_RIGHTY, -1, KeyUp},
    {NoButton, SDL_CONTROLLER_AXIS_RIGHTY, 1, KeyDown},
};
constexpr size_t BindingCount = sizeof Layout / sizeof Layout[0];

bool IsTrigger(SDL_GameControllerAxis axis) {
    return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// One pad: an open controller, or the replay tool's scripted one.
struct Pad {
    SDL_GameController* device = nullptr; // null for the scripted pad
    SDL_JoystickID id = -1;
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{};
    std::array<int, SDL_CONTROLLER_AXIS_MAX> axes{};
    std::array<bool, BindingCount> active{}; // each binding's control counts now

    // Takes the controls' new state: a binding that starts to count presses
    // its key for the next snapshot, unless `press` is false (a device's pad
    // while the keyboard is scripted keeps its state but presses nothing).
    void Update(bool press) {
        for (size_t i = 0; i < BindingCount; i++) {
            const Binding& b = Layout[i];
            bool on = false;
            if (b.button != NoButton) {
                on = buttons[b.button];
            } else {
                const int pushed = axes[b.axis] * b.sign;
                const bool trigger = IsTrigger(b.axis);
                on = pushed >= (active[i] ? (trigger ? TriggerOff : StickOff)
                                          : (trigger ? TriggerOn : StickOn));
            }
            if (on && !active[i] && press) PlatKeyboardPadPress(b.key);
            active[i] = on;
        }
    }
};

std::vector<Pad> Pads; // open controllers
Pad ScriptedPad;
bool Started = false;

Pad* FindPad(SDL_JoystickID id) {
    for (Pad& p : Pads)
        if (p.id == id) return &p;
    return nullptr;
}

// Opens the controller at SDL's device index, with the state it has now.
void OpenPad(int index) {
    SDL_GameController* device = SDL_GameControllerOpen(index);
    if (!device) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(device));
    if (FindPad(id)) {
        SDL_GameControllerClose(device); // opened twice: SDL counts references
        return;
    }
    Pad pad;
    pad.device = device;
    pad.id = id;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
        pad.buttons[b] = SDL_GameControllerGetButton(device, SDL_GameControllerButton(b)) != 0;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++)
        pad.axes[a] = SDL_GameControllerGetAxis(device, SDL_GameControllerAxis(a));
    pad.Update(!PlatKeyboardIsScripted());
    Pads.push_back(pad);
}

void ClosePad(SDL_JoystickID id) {
    for (size_t i = 0; i < Pads.size(); i++)
        if (Pads[i].id == id) {
            SDL_GameControllerClose(Pads[i].device);
            Pads.erase(Pads.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// True while the controller subsystem we started still runs (SDL_Quit may
// have ended it, and closed the pads with it).
bool Running() {
    return Started && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

} // namespace

void PlatPadsStart() {
    if (Running()) return;
    Pads.clear();
    // The pads' state is followed even without focus, so that nothing
    // released meanwhile sticks; the snapshot counts none of it until then.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL reads SDL_GAMECONTROLLERCONFIG here and announces every pad already
    // plugged in as an added device.
    Started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void PlatPadsEnd() {
    if (Running()) {
        for (Pad& p : Pads) SDL_GameControllerClose(p.device);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    Pads.clear();
    ScriptedPad = Pad{};
    Started = false;
}

void PlatPadsForgetScript() {
    ScriptedPad = Pad{};
}

void PlatPadsOnEvent(const SDL_Event& event) {
    if (!Running()) return;
    const bool press = !PlatKeyboardIsScripted();
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        OpenPad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        ClosePad(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (Pad* p = FindPad(event.cbutton.which);
            p && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
            p->buttons[event.cbutton.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
            p->Update(press);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (Pad* p = FindPad(event.caxis.which); p && event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
            p->axes[event.caxis.axis] = event.caxis.value;
            p->Update(press);
        }
        break;
    default:
        break;
    }
}

void PlatPadsHeldKeys(bool* held, int keyCount) {
    auto add = [&](const Pad& p) {
        for (size_t i = 0; i < BindingCount; i++)
            if (p.active[i] && Layout[i].key < keyCount) held[Layout[i].key] = true;
    };
    if (PlatKeyboardIsScripted()) {
        add(ScriptedPad);
        return;
    }
    for (const Pad& p : Pads) add(p);
}

int PlatPadsOpen() {
    return Running() ? static_cast<int>(Pads.size()) : 0;
}

void PlatPadsRumble() {
    if (!Running()) return;
    // Pads without a motor refuse it; nothing to tell anyone.
    for (Pad& p : Pads) SDL_GameControllerRumble(p.device, RumbleLow, RumbleHigh, RumbleMs);
}

bool PlatPadControl(const std::string& name, bool* axis, int* index) {
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (b != SDL_CONTROLLER_BUTTON_INVALID) {
        *axis = false;
        *index = b;
        return true;
    }
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
    if (a == SDL_CONTROLLER_AXIS_INVALID) return false;
    *axis = true;
    *index = a;
    return true;
}

void PlatPadScriptButton(int button, bool down) {
    if (!PlatKeyboardIsScripted() || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return;
    ScriptedPad.buttons[button] = down;
    ScriptedPad.Update(true);
}

void PlatPadScriptAxis(int axis, int value) {
    if (!PlatKeyboardIsScripted() || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return;
    ScriptedPad.axes[axis] = value;
    ScriptedPad.Update(true);
}
