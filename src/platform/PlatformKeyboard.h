// Keyboard snapshots, keys named by DirectInput scan codes. Game controllers
// count as the keys their buttons and sticks stand for (the README's layout):
// a key is down while the key or any control standing for it is.
#pragma once
#include <string>

void PlatKeyboardInit();
// Takes the frame's snapshot. A key pressed and released since the previous
// capture counts as down in this one. All keys read up while the game window is
// not in the foreground.
void PlatKeyboardCapture();
// Down in the current snapshot.
bool PlatKeyDown(int scanCode);
// True once, in the first snapshot in which the key is up after an earlier
// release query saw it down.
bool PlatKeyReleased(int scanCode);
void PlatKeyboardEnd();

// Scripted input for the replay tool: while on, snapshots come only from
// PlatKeyboardScriptKey and never from the device.
void PlatKeyboardSetScripted(bool on);
void PlatKeyboardScriptKey(int scanCode, bool down);

// A short rumble on every controller that has a motor.
void PlatPadsRumble();
// A controller button or axis by its name in SDL's mapping strings ("a",
// "dpleft", "leftx", "righttrigger", ...): false for an unknown name.
bool PlatPadControl(const std::string& name, bool* axis, int* index);
// Scripted controller input, one pad, while the keyboard is scripted. Axis
// values run from -32768 to 32767 (triggers from 0).
void PlatPadScriptButton(int button, bool down);
void PlatPadScriptAxis(int axis, int value);
