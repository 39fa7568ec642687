// decimalValue over arbitrary texts: it never fails, and simple rewrites of a text that
// cannot change its number do not.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Check.hpp"
#include "game/Content.hpp"

namespace {

using roachlife::decimalValue;

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double value = decimalValue(text);
    FUZZ_CHECK(!std::isnan(value));

    // Leading blanks are skipped, and reading stops at a byte that continues no number.
    FUZZ_CHECK(same(decimalValue("   " + text), value));
    FUZZ_CHECK(same(decimalValue(text + "X"), value));
    FUZZ_CHECK(same(decimalValue(text + '\0' + "9"), value));

    if (!text.empty() && (isDigit(text[0]) || text[0] == '.')) {
        FUZZ_CHECK(same(decimalValue("-" + text), -value));
        FUZZ_CHECK(same(decimalValue("+" + text), value));
        // D and d stand for E and e.
        std::string withE = text;
        for (char& c : withE) {
            if (c == 'D') c = 'E';
            if (c == 'd') c = 'e';
        }
        FUZZ_CHECK(same(decimalValue(withE), value));
    }

    // Only the bytes of a decimal number count: cutting the text at the first byte that
    // none holds changes nothing (hexadecimal, INF and NAN are no numbers here, nor are
    // blanks other than spaces).
    const std::size_t start = std::min(text.find_first_not_of(' '), size);
    if (start == size || text[start] != '&') {
        const std::size_t cut = text.find_first_not_of("0123456789+-.EeDd", start);
        FUZZ_CHECK(same(decimalValue(text.substr(0, cut)), value));
    }

    // The base letters of the &H, &O and &B forms may be in either case; those forms
    // are whole numbers, never negative.
    for (const char* base : {"H", "O", "B"}) {
        const double upper = decimalValue(std::string("&") + base + text);
        const char lower = static_cast<char>(base[0] - 'A' + 'a');
        FUZZ_CHECK(same(decimalValue(std::string("&") + lower + text), upper));
        FUZZ_CHECK(upper >= 0 && upper == std::floor(upper));
    }

    // A short run of digits alone is exactly that whole number.
    if (size > 0 && size <= 15 && std::strspn(text.c_str(), "0123456789") == size) {
        FUZZ_CHECK(value == std::stod(text));
    }
    return 0;
}
