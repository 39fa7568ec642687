#pragma once

#include <unistd.h>

#include <cstddef>
#include <string_view>

// Standard output takes the bytes whole, a short write continued, as the game's output
// does; false once a write fails.
inline bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
