// A DLL of the project's own, imported by importuser.exe: no system has it,
// so the check of the shipped programs' imports must name it.
extern "C" __declspec(dllexport) int ImportProbeValue() {
    return 7;
}
