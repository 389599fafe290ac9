// The frame loop's driver: who calls the game's frame, and when.
#pragma once

// Calls `frame` for ever, once per step. On the desktop a plain loop (each
// frame's flip sleeps until the next step is due); in the browser the page's
// animation frames call it, so that the page is never blocked. Never returns:
// the program ends inside a frame (ShutDown, the fault report).
[[noreturn]] void PlatRunFrameLoop(void (*frame)());
