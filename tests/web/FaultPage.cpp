// The game's page with a fault on purpose, an integer division by zero,
// which the page must report with the game's own fault report: at once after
// the start-up with the parameter "start", else a few frames in. The line
// marked "fault:" is the one the report of the first must name.
#include <string>

#include "Main.h"
#include "platform/PlatformLoop.h"
#include "platform/PlatformProcess.h"

// Volatile so that the division is neither folded away nor proven at compile time.
volatile int Zero = 0;
volatile int Seven = 7;
volatile int Sink = 0;
int Frames = 0;

__attribute__((noinline)) int DivideByZero() {
    return Seven / Zero; // fault: divide
}

void FaultingFrame() {
    RunFrame();
    if (++Frames == 30) Sink = DivideByZero();
}

int main(int argc, char** argv) {
    PlatSetParams(argc, argv);
    StartUp("Vrem! fault");
    for (int i = 0; i < PlatParamCount(); i++)
        if (PlatParam(i) == "start") Sink = DivideByZero();
    PlatRunFrameLoop(FaultingFrame);
}
