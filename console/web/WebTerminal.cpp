// The console services' platform layer in a WebAssembly build, over the functions of
// WebTerminal.js. In a page, the screen is an xterm.js terminal: text goes to it as
// bytes, and keys come from it as the bytes a Unix terminal sends, decoded here as on
// Unix. Under node, standard input and output are plain streams.
//
// The page's terminal is driven by the ECMA-48 sequences listed in
// console/AnsiTerminal.hpp; the beep is BEL, the terminal's bell, which the page also
// sounds as a tone.
//
// Waiting for a key suspends the program (Asyncify) and gives the page's event loop
// back to the browser until keys or a resize come; nothing runs in between.

#include <array>
#include <cstddef>

#include "console/AnsiTerminal.hpp"
#include "console/KeyDecoder.hpp"

extern "C" {
int roachlife_web_is_page();
int roachlife_web_width();
int roachlife_web_send(const char* bytes, std::size_t size);
std::size_t roachlife_web_read_input(char* buffer, std::size_t size);
int roachlife_web_wait_keys(unsigned char* buffer, std::size_t size);
void roachlife_web_beep();
}

namespace roachlife {

namespace {

// What roachlife_web_wait_keys returns instead of a byte count.
constexpr int waitResized = -1;
constexpr int waitEnded = -2;

class WebTerminal final : public AnsiTerminal {
public:
    bool outputIsScreen() override { return page_; }
    int readScreenWidth() override { return roachlife_web_width(); }
    bool outputLost() override { return outputLost_; }

    void beep() override {
        if (page_) {
            write("\a");
            flush();
        }
        roachlife_web_beep();
    }

    bool inputIsConsole() override { return page_; }
    void takeKeys() override {}

    std::size_t readInput(char* buffer, std::size_t size) override {
        return roachlife_web_read_input(buffer, size);
    }

    Key readKey() override {
        for (;;) {
            if (const auto key = decoder_.take()) return *key;
            std::array<unsigned char, 256> bytes{};
            const int got = roachlife_web_wait_keys(bytes.data(), bytes.size());
            if (got == waitResized) return keyResized;
            if (got == waitEnded) return keyEndOfInput;
            for (int i = 0; i < got; ++i) decoder_.feed(bytes[static_cast<std::size_t>(i)]);
            // The page hands over whole keys (xterm.js gives Alt+B as one ESC b), so no
            // later chunk finishes a sequence: an Esc that ends a chunk is the Esc key.
            if (decoder_.pending()) decoder_.timeOut();
        }
    }

private:
    void send(std::string_view bytes) override {
        if (bytes.empty() || outputLost_) return;
        outputLost_ = roachlife_web_send(bytes.data(), bytes.size()) != 0;
    }

    const bool page_ = roachlife_web_is_page() != 0;
    bool outputLost_ = false;
    KeyDecoder decoder_;
};

}  // namespace

Terminal& systemTerminal() {
    static WebTerminal terminal;
    return terminal;
}

}  // namespace roachlife
