#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/Key.hpp"

namespace roachlife {

// Ends every line the console writes, on a screen and on a stream alike.
inline constexpr std::string_view lineEnd = "\r\n";

// What the console services need from the system, with the same operations on every
// platform and the platform's state behind them. There is one per process
// (systemTerminal()); tests put a fake in its place. tests/contract/terminal_contract.py
// tries every operation on each platform's game. Nothing here may use the processor
// while it waits.
//
// A platform owes nothing about what its terminal does to the rows already shown when
// the window changes size: some reflow them to the new width, some cut them, some move
// them up. It reports the change (keyResized), and the console paints the whole window
// again from its own state: clearScreen, then what it printed since the last clear, the
// prompt and the line, at the new width. A continue (keyResumed) is painted the same way.
class Terminal {
public:
    virtual ~Terminal() = default;

    // ---- Standard output ----
    // True when standard output is a screen of cells with a cursor.
    virtual bool outputIsScreen() = 0;
    // The number of columns at which the screen wraps, read again after every resize
    // whenever standard output is a screen, also while no keys are taken. Never below 1,
    // whatever the platform reads: every column count of the console comes from here.
    int screenWidth() { return std::max(1, readScreenWidth()); }
    // Queues bytes for standard output exactly as given. A screen update is queued whole
    // and sent with one flush. The queue is sent when the bytes would overflow it.
    void write(std::string_view bytes) {
        if (bytes.size() > static_cast<std::size_t>(queueLimit_ - queueEnd_)) {
            writeOverflowing(bytes);
            return;
        }
        // An empty view may hold no pointer at all, which memcpy must not get.
        if (!bytes.empty()) std::memcpy(queueEnd_, bytes.data(), bytes.size());
        queueEnd_ += bytes.size();
    }
    // Sends everything queued. Output that cannot be written is dropped silently. The
    // console flushes before every wait for input, every beep and at the end, so that
    // whoever drives the game sees each question before it must answer.
    void flush() {
        send(std::string_view(queue_.get(), static_cast<std::size_t>(queueEnd_ - queue_.get())));
        queueEnd_ = queue_.get();
    }
    // True once standard output is gone for good: its reader closed it, or it can take
    // no more (the errors are the platform's, beside its send).
    virtual bool outputLost() = 0;

    // Screen operations, queued in order with the text; only used on a screen.
    // Blanks the whole window and puts the cursor in its top-left cell, whatever the
    // window held; every repaint starts with it.
    virtual void clearScreen() = 0;
    // Moves the cursor by a number of rows (negative: up) to a column counted from 0.
    virtual void moveCursor(int rows, int column) = 0;
    // A write has just filled the cursor's row: the cursor must stand in column 0 of
    // the next row, as the screen's cell model says, even where the terminal holds
    // it on the row's last cell until more text comes.
    virtual void finishFullRow() = 0;
    // Blanks from the cursor to the end of the window.
    virtual void eraseBelow() = 0;

    // A tone of 1000 Hz for 250 ms, or the closest the platform can do; returns when done.
    virtual void beep() = 0;

    // ---- Standard input ----
    // True when standard input is an interactive console.
    virtual bool inputIsConsole() = 0;
    // Puts the console in the game's mode for the rest of the run, if it is not yet:
    // keys one at a time and unechoed, so that keys typed between asks wait for the next,
    // keeping those typed so far, with Ctrl+C still the system's interrupt. Every way out
    // gives the original mode back, and a stop lends it back.
    virtual void takeKeys() = 0;
    // Stream input: reads up to size bytes, blocking until some come; 0 at the end, and
    // after a read error, which ends the input as its end would.
    virtual std::size_t readInput(char* buffer, std::size_t size) = 0;
    // Console input: the next key or event, blocking without using the processor.
    // Every key combination the editor does not know, Alt with a key among them, comes
    // as nothing or as a key the editor ignores, never as Esc and then the key. A
    // terminal that sends keys as bytes goes through KeyDecoder and waits a little while
    // it is pending(): Alt+B is ESC b, in one read or two, the Esc key ESC alone. Every
    // key comes in both keypad forms, so no keypad mode is ever set (or to give back).
    // keyResized comes after every change of the window's size (a burst may be one),
    // keyResumed after every continue of the program, stopped before or not.
    virtual Key readKey() = 0;

protected:
    // The platform's own reading of the width (80 where it has none).
    virtual int readScreenWidth() = 0;
    // Writes bytes to standard output: all of them, going on after a short write, an
    // interruption or an output not ready (waited for, not spun on); a failure after
    // which no write can succeed makes outputLost true, any other drops the bytes. It
    // never ends the program.
    virtual void send(std::string_view bytes) = 0;

private:
    void writeOverflowing(std::string_view bytes) {
        flush();
        if (bytes.size() > queueSize) {
            send(bytes);
        } else {
            write(bytes);
        }
    }

    static constexpr std::size_t queueSize = std::size_t{64} * 1024;
    // Allocated once: every write is a bounds check and a copy. Not a std::string kept
    // between flushes: its append checks the room again, out of line, and even its
    // data() and size() in place of these two pointers cost 45 instructions an answer.
    std::unique_ptr<char[]> queue_ = std::make_unique<char[]>(queueSize);
    char* queueEnd_ = queue_.get();  // the end of what is queued
    char* const queueLimit_ = queue_.get() + queueSize;
};

Terminal& systemTerminal();

}  // namespace roachlife
