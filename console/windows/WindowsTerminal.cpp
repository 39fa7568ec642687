// The console services' platform layer on the Windows console.
//
// Standard output is a screen when it is a console screen buffer. Text then goes to the
// cursor with WriteConsoleA, in the buffer's current attribute, and the console wraps and
// scrolls it; blanking uses FillConsoleOutputCharacterA with FillConsoleOutputAttribute,
// and the cursor is placed with SetConsoleCursorPosition. The attribute is only read,
// never set: the player's colours stay as they are. Anything else (a file, a pipe) takes
// the bytes unchanged through WriteFile, so a redirected game writes exactly what it
// writes on Unix, CR LF included.
//
// The screen operations work on the buffer's cursor, which text still queued has not
// moved yet; so the queue is sent before each of them.
//
// Keys come as console input records, one at a time whatever the console's mode, and
// keys typed between asks wait in the console's input buffer for the next ask. A record
// names its key and its modifiers, so nothing depends on where a read ends: Esc is
// VK_ESCAPE, and Alt with a key is told by its modifier flags. The input
// mode is changed on the first console ask (no line input, no echo, window size events
// on, Ctrl+C and Ctrl+Break still handled by the system) and given back at exit and when
// a console control event ends the program, whose default action then ends it as before.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "console/Terminal.hpp"

namespace roachlife {

namespace {

// ======================= Shared with the control handler =======================

// The control handler runs on a thread of its own, made by the system: what it reads
// is atomic, and lock-free, so that it can never wait on the thread it interrupts.
std::atomic<HANDLE> inputHandle{INVALID_HANDLE_VALUE};
std::atomic<DWORD> originalInputMode{0};
std::atomic<bool> gameModeInForce{false};
static_assert(std::atomic<HANDLE>::is_always_lock_free && std::atomic<DWORD>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void restoreOriginalMode() {
    if (gameModeInForce) SetConsoleMode(inputHandle, originalInputMode);
}

BOOL WINAPI onControlEvent(DWORD) {
    restoreOriginalMode();
    return FALSE;  // not handled: the next handler, in the end the system's, ends the program
}

extern "C" void restoreAtExit() { restoreOriginalMode(); }

// ================================ Plumbing ================================

constexpr int defaultWidth = 80;
constexpr DWORD beepHertz = 1000;
constexpr DWORD beepMilliseconds = 250;
// Older consoles refuse a single WriteConsoleA much above this.
constexpr std::size_t consoleChunk = 8 * 1024;
constexpr DWORD recordsPerRead = 64;

// A key record that means nothing to the line editor.
constexpr Key noKey = -1;

// The keys that move the cursor or delete under it, which a Unix terminal sends as
// escape sequences.
std::optional<Key> cursorKeyOf(WORD virtualKey) {
    switch (virtualKey) {
        case VK_DELETE: return keyDelete;
        case VK_LEFT: return keyLeft;
        case VK_RIGHT: return keyRight;
        case VK_UP: return keyUp;
        case VK_DOWN: return keyDown;
        case VK_HOME: return keyHome;
        case VK_END: return keyEnd;
        default: return std::nullopt;
    }
}

Key keyOf(const KEY_EVENT_RECORD& event) {
    const auto character = static_cast<unsigned char>(event.uChar.AsciiChar);
    if (!event.bKeyDown) {
        // A character typed as Alt and digits on the keypad comes as Alt is let go.
        return event.wVirtualKeyCode == VK_MENU && character != 0 ? Key{character} : noKey;
    }
    // Alt with a key is another key combination, ignored, as on a Unix terminal. Ctrl
    // and Alt together are AltGr, which types characters on many keyboards.
    const DWORD modifiers = event.dwControlKeyState;
    const bool alt = (modifiers & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (modifiers & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    if (alt && (!ctrl || character == 0)) return noKey;
    if (const auto key = cursorKeyOf(event.wVirtualKeyCode)) {
        // With Ctrl or Shift they are other combinations, ignored as a Unix terminal's
        // modified sequences (ESC [ 1 ; 5 C for Ctrl+Right) are.
        return ctrl || (modifiers & SHIFT_PRESSED) != 0 ? noKey : *key;
    }
    switch (event.wVirtualKeyCode) {
        case VK_RETURN: return keyEnter;  // the keypad's Enter and Ctrl+Enter (10) too
        case VK_BACK: return keyBackspace;
        case VK_ESCAPE: return keyEscape;
        case VK_TAB: return keyTab;
        default: break;
    }
    // The control codes the editor knows, typed with Ctrl and a letter.
    switch (character) {
        case '\r':
        case '\n': return keyEnter;
        case '\b': return keyBackspace;
        case '\t': return keyTab;
        case 27: return keyEscape;
        default: break;
    }
    // A byte of the console's input code page; 0 for keys without a character.
    return character >= 32 ? Key{character} : noKey;
}

// The errors after which no write to standard output will ever succeed. Its reader has
// gone: ERROR_NO_DATA (the pipe is being closed) or ERROR_BROKEN_PIPE from Windows,
// ERROR_PIPE_NOT_CONNECTED from a named pipe whose other end has gone, and from Wine on a
// Unix pipe. The handle is closed or not open for writing: ERROR_INVALID_HANDLE,
// ERROR_ACCESS_DENIED. The disk is full: ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL; space
// may come back, but what was written already has a hole in it.
bool lostForGood(DWORD error) {
    switch (error) {
        case ERROR_NO_DATA:
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED:
        case ERROR_INVALID_HANDLE:
        case ERROR_ACCESS_DENIED:
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return true;
        default: return false;
    }
}

bool screenInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO& info) {
    return GetConsoleScreenBufferInfo(output, &info) != 0;
}

// Blanks count cells from start on, in the given colours, leaving the cursor alone.
void blank(HANDLE output, COORD start, DWORD count, WORD attribute) {
    if (count == 0) return;
    DWORD done = 0;
    FillConsoleOutputCharacterA(output, ' ', count, start, &done);
    FillConsoleOutputAttribute(output, attribute, count, start, &done);
}

SHORT clamped(long value, SHORT lowest, SHORT highest) {
    return static_cast<SHORT>(std::clamp<long>(value, lowest, highest));
}

class WindowsTerminal final : public Terminal {
public:
    WindowsTerminal()
        : output_(GetStdHandle(STD_OUTPUT_HANDLE)), input_(GetStdHandle(STD_INPUT_HANDLE)) {
        CONSOLE_SCREEN_BUFFER_INFO info;
        screen_ = screenInfo(output_, info);
    }

    bool outputIsScreen() override { return screen_; }

    // The console wraps text at the buffer's right edge, which is the window's edge
    // unless the buffer is wider and the window scrolls sideways; the column count of
    // the buffer is the one the cursor follows. Reading it is cheap, so it is read at
    // every call and a resize never leaves a stale width behind.
    int readScreenWidth() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        for (const HANDLE handle : {output_, GetStdHandle(STD_ERROR_HANDLE)}) {
            if (screenInfo(handle, info) && info.dwSize.X > 0) return info.dwSize.X;
        }
        return defaultWidth;
    }

    bool outputLost() override { return outputLost_; }

    void clearScreen() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        // The colours come with the window; where neither can be read, there is no
        // screen to blank.
        if (!freshInfo(info)) return;
        const SMALL_RECT window = info.srWindow;
        const COORD topLeft{0, window.Top};
        const auto rows = static_cast<DWORD>(std::max(0, window.Bottom - window.Top + 1));
        blank(output_, topLeft, rows * static_cast<DWORD>(info.dwSize.X), info.wAttributes);
        SetConsoleCursorPosition(output_, topLeft);
    }

    void moveCursor(int rows, int column) override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!freshInfo(info)) return;
        const COORD to{clamped(column, 0, static_cast<SHORT>(info.dwSize.X - 1)),
                       clamped(static_cast<long>(info.dwCursorPosition.Y) + rows, 0,
                               static_cast<SHORT>(info.dwSize.Y - 1))};
        SetConsoleCursorPosition(output_, to);
    }

    // With ENABLE_WRAP_AT_EOL_OUTPUT alone the console moves the cursor to the next row
    // as soon as a write fills a row, and there is nothing to do. A console that has
    // DISABLE_NEWLINE_AUTO_RETURN set (some terminal hosts do) holds it on the row's last
    // cell until more text comes, like a Unix terminal; CR LF then takes it on.
    void finishFullRow() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!freshInfo(info) || info.dwCursorPosition.X == 0) return;
        write("\r\n");
    }

    void eraseBelow() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!freshInfo(info)) return;
        const COORD at = info.dwCursorPosition;
        const long width = info.dwSize.X;
        const long cells = (static_cast<long>(info.srWindow.Bottom) - at.Y) * width +
                           (width - at.X);
        blank(output_, at, static_cast<DWORD>(std::max(0L, cells)), info.wAttributes);
    }

    // Beep plays the tone and returns when it has ended. Where it returns at once
    // (no sound device, or Wine), the wait is made up, so the pause is the same.
    void beep() override {
        const ULONGLONG start = GetTickCount64();
        Beep(beepHertz, beepMilliseconds);
        const ULONGLONG spent = GetTickCount64() - start;
        if (spent < beepMilliseconds) Sleep(static_cast<DWORD>(beepMilliseconds - spent));
    }

    bool inputIsConsole() override {
        DWORD mode = 0;
        return GetConsoleMode(input_, &mode) != 0;
    }

    std::size_t readInput(char* buffer, std::size_t size) override {
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
        // A failure, ERROR_BROKEN_PIPE when the writer has closed a pipe included,
        // ends the input like its end would.
        if (!ReadFile(input_, buffer, wanted, &got, nullptr)) return 0;
        return got;
    }

    void takeKeys() override { enterGameMode(); }

    Key readKey() override {
        while (keys_.empty()) {
            if (!readRecords()) return keyEndOfInput;
        }
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
    }

private:
    void send(std::string_view bytes) override {
        while (!bytes.empty() && !outputLost_) {
            DWORD written = 0;
            if (!sendSome(bytes, written)) {
                if (lostForGood(GetLastError())) outputLost_ = true;
                break;  // otherwise short of memory or the like: this piece is dropped
            }
            if (written == 0) break;  // taken nowhere: dropped rather than retried forever
            bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
        }
    }

    // The console's state as it stands once everything queued has been written.
    bool freshInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
        flush();
        return screenInfo(output_, info);
    }

    bool sendSome(std::string_view bytes, DWORD& written) {
        if (screen_) {
            const auto count = static_cast<DWORD>(std::min(bytes.size(), consoleChunk));
            return WriteConsoleA(output_, bytes.data(), count, &written, nullptr) != 0;
        }
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        return WriteFile(output_, bytes.data(), count, &written, nullptr) != 0;
    }

    void enterGameMode() {
        if (gameModeInForce) return;
        DWORD original = 0;
        if (!GetConsoleMode(input_, &original)) return;
        inputHandle = input_;
        originalInputMode = original;
        // Keys one at a time and unechoed, resizes reported, keys as keys rather than as
        // the escape sequences of a terminal; Ctrl+C and Ctrl+Break stay signals.
        DWORD game = original & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                    ENABLE_VIRTUAL_TERMINAL_INPUT);
        game |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
        std::atexit(restoreAtExit);
        SetConsoleCtrlHandler(onControlEvent, TRUE);
        // Marked first: a control event during the change must still restore.
        gameModeInForce = true;
        SetConsoleMode(input_, game);
    }

    // Blocks until the console has input records, and turns them into keys and events.
    // False when the console can no longer be read.
    bool readRecords() {
        std::array<INPUT_RECORD, recordsPerRead> records{};
        DWORD count = 0;
        if (!ReadConsoleInputA(input_, records.data(), recordsPerRead, &count)) return false;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                // A drag sends a burst of these; one redraw at the end is enough.
                if (keys_.empty() || keys_.back() != keyResized) keys_.push_back(keyResized);
            } else if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
                const Key key = keyOf(event);
                if (key == noKey) continue;
                const WORD repeats = event.bKeyDown ? std::max<WORD>(event.wRepeatCount, 1) : 1;
                keys_.insert(keys_.end(), repeats, key);
            }
            // Mouse, focus and menu events mean nothing here.
        }
        return true;
    }

    HANDLE output_;
    HANDLE input_;
    bool screen_ = false;
    bool outputLost_ = false;
    std::deque<Key> keys_;
};

}  // namespace

Terminal& systemTerminal() {
    static WindowsTerminal terminal;
    return terminal;
}

}  // namespace roachlife
