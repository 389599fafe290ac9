// A real X server for tests that need a display mode of their own: Xorg with
// its dummy video driver, which takes any modeline, so the display runs at
// the refresh rate the test asks for as a monitor would. Ended with the object.
#pragma once
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "TestSupport.h"
#include "XvfbServer.h"

struct XorgDummy {
    pid_t pid = -1;
    pid_t manager = -1;
    std::string display; // ":N", empty when the server did not start
    std::string dir;

    // Why the server cannot run here, or "" when it can.
    static std::string Missing() {
        if (geteuid() != 0) return "Xorg takes a configuration of ours only from root";
        if (access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0)
            return "Xorg's dummy video driver is not installed";
        return "";
    }

    // Starts the server with one 1024 x 768 mode at `hz`: VESA's 60 Hz timings
    // with the pixel clock scaled to the rate.
    bool Start(int hz) {
        dir = testing::TempDir() + "xorg_" + std::to_string(getpid()) + "_" + std::to_string(hz);
        const double clock = 1344.0 * 806.0 * hz / 1e6;
        char modeline[160];
        std::snprintf(modeline, sizeof modeline,
                      "  Modeline \"rate\" %.3f 1024 1048 1184 1344 768 771 777 806\n", clock);
        WriteFile(dir + "/xorg.conf",
                  std::string("Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n"
                              "  Option \"AutoAddGPU\" \"false\"\nEndSection\n"
                              "Section \"Device\"\n  Identifier \"d\"\n  Driver \"dummy\"\n"
                              "  VideoRam 65536\nEndSection\n"
                              "Section \"Monitor\"\n  Identifier \"m\"\n  HorizSync 5-1000\n"
                              "  VertRefresh 5-1000\n") +
                      modeline +
                      "EndSection\n"
                      "Section \"Screen\"\n  Identifier \"s\"\n  Device \"d\"\n  Monitor \"m\"\n"
                      "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n"
                      "    Modes \"rate\"\n  EndSubSection\nEndSection\n");
        display = StartXServer({"Xorg", "-config", dir + "/xorg.conf", "-configdir", dir,
                                "-logfile", dir + "/xorg.log", "-noreset", "-nolisten", "tcp"},
                               &pid, 20);
        return !display.empty();
    }

    // The server's log, for failure messages.
    std::string Log() const { return ReadFileBytes(dir + "/xorg.log"); }

    ~XorgDummy() {
        for (pid_t child : {manager, pid}) {
            if (child <= 0) continue;
            kill(child, SIGTERM);
            WaitChild(child, 5);
        }
    }
};
