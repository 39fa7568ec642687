// Sets up this console the way a test needs it, runs a program on it, and puts the
// console back afterwards. The console tests start the game through it to see the game
// on consoles other than Wine's default one.
//
// usage: roachlife_console_launcher.exe [--hold-wrap] [--attribute HEX] [--report-input-mode]
//            program.exe
//   --hold-wrap        the console holds the cursor on a full row's last cell until more
//                      text comes (VT processing with DISABLE_NEWLINE_AUTO_RETURN), as
//                      terminal hosts that speak VT do
//   --attribute HEX    the console's current colours, e.g. 1e for yellow on blue
//   --report-input-mode  after the program, writes whether it left the console's input
//                      mode as it found it ("[input mode kept]" or "[input mode
//                      changed]"); Ctrl+C then ends the program alone
// The exit status is the program's; 2 to 5 when the launcher itself fails.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Ctrl+C reaches every process of the console: this one waits for the program's end.
BOOL WINAPI outliveControlEvents(DWORD) { return TRUE; }

int main(int argc, char** argv) {
    bool holdWrap = false;
    bool reportInputMode = false;
    long attribute = -1;
    int next = 1;
    for (; next < argc - 1; ++next) {
        const std::string_view option = argv[next];
        if (option == "--hold-wrap") {
            holdWrap = true;
        } else if (option == "--report-input-mode") {
            reportInputMode = true;
        } else if (option == "--attribute" && next + 1 < argc - 1) {
            attribute = std::strtol(argv[++next], nullptr, 16);
        } else {
            return 2;
        }
    }
    if (next != argc - 1) return 2;

    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD originalMode = 0;
    CONSOLE_SCREEN_BUFFER_INFO original{};
    if (!GetConsoleMode(output, &originalMode) || !GetConsoleScreenBufferInfo(output, &original)) {
        return 3;
    }
    if (holdWrap && !SetConsoleMode(output, originalMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                                DISABLE_NEWLINE_AUTO_RETURN)) {
        return 4;
    }
    if (attribute >= 0) SetConsoleTextAttribute(output, static_cast<WORD>(attribute));
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD inputMode = 0;
    if (reportInputMode && (!GetConsoleMode(input, &inputMode) ||
                            !SetConsoleCtrlHandler(outliveControlEvents, TRUE))) {
        return 3;
    }

    std::string commandLine = std::string("\"") + argv[next] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    DWORD status = 5;
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    DWORD inputModeAfter = 0;
    if (reportInputMode) {
        const bool kept = GetConsoleMode(input, &inputModeAfter) && inputModeAfter == inputMode;
        const std::string_view report = kept ? "[input mode kept]\r\n" : "[input mode changed]\r\n";
        DWORD written = 0;
        WriteConsoleA(output, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    }
    SetConsoleTextAttribute(output, original.wAttributes);
    SetConsoleMode(output, originalMode);
    return static_cast<int>(status);
}
