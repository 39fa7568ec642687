#pragma once

namespace roachlife {

// A key as the line editor sees it: a byte value (0 to 255) for a character or a
// control code the editor ignores, or one of the logical codes above the byte range.
// The platform layer turns whatever its terminal sends into these.
using Key = int;

enum LogicalKey : Key {
    keyEnter = 256,
    keyBackspace,
    keyDelete,
    keyLeft,
    keyRight,
    keyHome,
    keyEnd,
    keyUp,
    keyDown,
    keyEscape,
    keyTab,
    // Not keys, but news from the terminal that arrives in the same queue.
    keyResized,     // the window changed size: read its width again and repaint
    keyResumed,     // the program was continued, stopped or not: the screen may hold anything
    keyEndOfInput,  // the terminal is gone: no key will ever come
};

}  // namespace roachlife
