// Imports importprobe.dll, the kind of DLL no Windows has: the fixture that
// shows the shipped-file check refuses a program like it.
extern "C" __declspec(dllimport) int ImportProbeValue();

int main() {
    return ImportProbeValue() == 7 ? 0 : 1;
}
