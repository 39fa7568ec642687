#include "console/DecimalConversion.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "random/DoubleBits.hpp"

namespace roachlife {

namespace {

// ============================ Big unsigned integers ============================

// An unsigned integer of any size, 32 bits per limb, lowest limb first, no zero limb at
// the top. Only what exact conversion needs: small factors, shifts, comparison.
class BigNumber {
public:
    explicit BigNumber(std::uint64_t value = 0) {
        for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
    }

    bool isZero() const { return limbs_.empty(); }

    int bitLength() const {
        if (limbs_.empty()) return 0;
        return static_cast<int>(limbs_.size() - 1) * 32 +
               static_cast<int>(std::bit_width(limbs_.back()));
    }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend = 0) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }

    // Divides in place; returns the remainder.
    std::uint32_t divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {  // from the highest limb down
            const std::uint64_t current = (remainder << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    void multiplyByPowerOf(std::uint32_t base, int exponent) {
        // The largest power of 5 or 10 that fits a limb, as often as it goes.
        const int perStep = base == 5 ? 13 : 9;
        std::uint32_t step = 1;
        for (int i = 0; i < perStep; ++i) step *= base;
        for (; exponent >= perStep; exponent -= perStep) multiplyAdd(step);
        std::uint32_t rest = 1;
        for (int i = 0; i < exponent; ++i) rest *= base;
        multiplyAdd(rest);
    }

    void shiftLeft(int bits) {
        if (isZero() || bits == 0) return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const int part = bits % 32;
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0);
    }

    // The bits from bit `from` upwards (at most 64 of them), and whether any below are set.
    std::uint64_t bitsFrom(int from, bool& lowerBitsSet) const {
        std::uint64_t result = 0;
        for (int bit = bitLength() - 1; bit >= from; --bit) result = (result << 1) | bitAt(bit);
        lowerBitsSet = false;
        for (int bit = 0; bit < from && !lowerBitsSet; ++bit) lowerBitsSet = bitAt(bit) != 0;
        return result;
    }

    friend int compare(const BigNumber& a, const BigNumber& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

    // this -= other, where other <= this.
    void subtract(const BigNumber& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t difference = std::int64_t{limbs_[i]} - borrow;
            if (i < other.limbs_.size()) difference -= other.limbs_[i];
            borrow = difference < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        trim();
    }

    std::string decimalDigits() const {
        if (isZero()) return "0";
        BigNumber rest = *this;
        std::string digits;
        constexpr std::uint32_t chunk = 1'000'000'000;
        while (!rest.isZero()) {
            std::uint32_t part = rest.divide(chunk);
            for (int i = 0; i < 9; ++i, part /= 10)
                digits.push_back(static_cast<char>('0' + part % 10));
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        std::reverse(digits.begin(), digits.end());
        return digits;
    }

private:
    std::uint32_t bitAt(int bit) const {
        return (limbs_[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1U;
    }
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// ================================ Double bits ================================

constexpr int mantissaBits = 52;
constexpr int exponentBias = 1075;  // of the integer mantissa: value = mantissa * 2^(e - 1075)
constexpr int lowestScale = -1074;  // the weight of the lowest bit of a subnormal
constexpr int significandBits = 53;

struct BinaryValue {
    std::uint64_t mantissa;
    int scale;  // value = mantissa * 2^scale
};

BinaryValue binaryOf(double magnitude) {
    const std::uint64_t bits = bitsOf(magnitude);
    const auto biased = static_cast<int>((bits >> mantissaBits) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << mantissaBits) - 1);
    if (biased == 0) return {fraction, lowestScale};
    return {fraction | (std::uint64_t{1} << mantissaBits), biased - exponentBias};
}

// ============================ Double to decimal ============================

// The exact decimal digits of a finite positive value, and the power of ten of the first.
struct DecimalValue {
    std::string digits;
    int exponent;
};

DecimalValue exactDecimal(double magnitude) {
    const auto [mantissa, scale] = binaryOf(magnitude);
    BigNumber number(mantissa);
    if (scale >= 0) {
        number.shiftLeft(scale);
        std::string digits = number.decimalDigits();
        const int exponent = static_cast<int>(digits.size()) - 1;
        return {std::move(digits), exponent};
    }
    // mantissa * 2^-n = mantissa * 5^n / 10^n
    number.multiplyByPowerOf(5, -scale);
    std::string digits = number.decimalDigits();
    return {digits, static_cast<int>(digits.size()) - 1 + scale};
}

// Keeps the first `count` digits, rounded to nearest with ties to even.
void roundTo(DecimalValue& value, std::size_t count) {
    std::string& digits = value.digits;
    if (digits.size() <= count) {
        digits.resize(count, '0');
        return;
    }
    const char first = digits[count];
    const bool beyondHalf =
        first > '5' ||
        (first == '5' && digits.find_first_not_of('0', count + 1) != std::string::npos);
    const bool tie = first == '5' && !beyondHalf;
    const bool up = beyondHalf || (tie && (digits[count - 1] - '0') % 2 == 1);
    digits.resize(count);
    if (!up) return;
    std::size_t at = count;
    while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
    if (at == 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++value.exponent;
    } else {
        ++digits[at - 1];
    }
}

void dropTrailingZeros(std::string& text) {
    if (text.find('.') == std::string::npos) return;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
}

std::string scientific(const DecimalValue& value) {
    std::string text(1, value.digits[0]);
    text += '.';
    text.append(value.digits, 1);
    dropTrailingZeros(text);
    text += value.exponent < 0 ? "e-" : "e+";
    const int exponent = std::abs(value.exponent);
    if (exponent < 10) text += '0';
    text += std::to_string(exponent);
    return text;
}

std::string fixed(const DecimalValue& value) {
    std::string text;
    if (value.exponent < 0) {
        text = "0.";
        text.append(static_cast<std::size_t>(-value.exponent - 1), '0');
        text += value.digits;
    } else {
        const auto whole = static_cast<std::size_t>(value.exponent) + 1;
        text = value.digits.substr(0, whole);
        if (whole < value.digits.size()) text += '.' + value.digits.substr(whole);
    }
    dropTrailingZeros(text);
    return text;
}

// ============================ Decimal to double ============================

// Beyond this many significant digits, the rest only tell whether the value lies above
// the digits kept: no halfway point between two doubles needs more than 768 of them.
constexpr std::size_t keptDigits = 800;
// Exponents are counted up to this; anything further is an overflow or underflow anyway.
constexpr std::int64_t exponentLimit = 1'000'000'000;
constexpr int largestExactPowerOfTen = 22;
constexpr std::int64_t largestExactDigits = 15;  // any whole number of 15 digits is below 2^53

// Rounds mantissa * 2^scale, and the bits below it that `sticky` says are set, to a
// double: 53 significant bits, or as many as a subnormal holds.
double roundBinary(std::uint64_t mantissa, int scale, bool sticky) {
    const auto length = static_cast<int>(std::bit_width(mantissa));
    const int drop = std::max(length - significandBits, lowestScale - scale);
    if (drop <= 0) return std::ldexp(static_cast<double>(mantissa), scale);
    if (drop >= 64) return 0.0;
    const std::uint64_t kept = mantissa >> drop;
    const std::uint64_t rest = mantissa & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
    return std::ldexp(static_cast<double>(kept + (up ? 1 : 0)), scale + drop);
}

// The double nearest to digits * 10^exponent, digits being a whole number without
// leading zeros.
double nearestOf(const std::string& digits, std::int64_t exponent, bool sticky) {
    const auto count = static_cast<std::int64_t>(digits.size());
    if (count + exponent > 310) return HUGE_VAL;
    if (count + exponent < -325) return 0.0;
    if (count <= largestExactDigits && !sticky && std::abs(exponent) <= largestExactPowerOfTen) {
        // Both operands are exact, so one correctly rounded operation gives the nearest.
        std::uint64_t exact = 0;
        for (const char c : digits) exact = exact * 10 + static_cast<std::uint64_t>(c - '0');
        const auto whole = static_cast<double>(exact);
        double power = 1.0;
        for (std::int64_t i = 0; i < std::abs(exponent); ++i) power *= 10.0;
        return exponent < 0 ? whole / power : whole * power;
    }
    BigNumber number;
    for (const char c : digits) number.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
    if (sticky) {
        number.multiplyAdd(10, 1);  // a digit beyond the kept ones, standing for all of them
        --exponent;
    }
    if (exponent >= 0) {
        number.multiplyByPowerOf(10, static_cast<int>(exponent));
        const int from = std::max(0, number.bitLength() - 64);
        bool lowerBitsSet = false;
        const std::uint64_t top = number.bitsFrom(from, lowerBitsSet);
        return roundBinary(top, from, lowerBitsSet);
    }
    // number / 10^n, as a quotient of 55 or 56 bits and whether a remainder is left.
    BigNumber divisor(1);
    divisor.multiplyByPowerOf(10, static_cast<int>(-exponent));
    const int shift = 55 - (number.bitLength() - divisor.bitLength());
    if (shift >= 0) {
        number.shiftLeft(shift);
    } else {
        divisor.shiftLeft(-shift);
    }
    std::uint64_t quotient = 0;
    for (int bit = 56; bit >= 0; --bit) {
        BigNumber shifted = divisor;
        shifted.shiftLeft(bit);
        if (compare(number, shifted) >= 0) {
            number.subtract(shifted);
            quotient |= std::uint64_t{1} << bit;
        }
    }
    return roundBinary(quotient, -shift, !number.isZero());
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string generalNotation(double value, int significantDigits) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return sign + "nan";
    if (std::isinf(value)) return sign + "inf";
    const auto precision = static_cast<std::size_t>(std::max(significantDigits, 1));
    DecimalValue decimal = value == 0.0 ? DecimalValue{"0", 0} : exactDecimal(std::fabs(value));
    roundTo(decimal, precision);
    const bool plain = decimal.exponent >= -4 && decimal.exponent < static_cast<int>(precision);
    return sign + (plain ? fixed(decimal) : scientific(decimal));
}

double nearestDouble(std::string_view number) {
    std::size_t at = 0;
    const bool negative = !number.empty() && number[0] == '-';
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) ++at;

    // The significant digits, without leading zeros, and the power of ten of the last.
    std::string digits;
    std::int64_t exponent = 0;
    bool sticky = false;
    bool afterPoint = false;
    for (; at < number.size() && (isDigit(number[at]) || number[at] == '.'); ++at) {
        const char c = number[at];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (digits.empty() && c == '0') {
            if (afterPoint) --exponent;
        } else if (digits.size() < keptDigits) {
            digits += c;
            if (afterPoint) --exponent;
        } else {
            sticky = sticky || c != '0';
            if (!afterPoint) ++exponent;
        }
    }
    if (at < number.size()) {  // the exponent marker
        ++at;
        const bool negativeExponent = at < number.size() && number[at] == '-';
        if (at < number.size() && (number[at] == '-' || number[at] == '+')) ++at;
        std::int64_t written = 0;
        for (; at < number.size() && isDigit(number[at]); ++at) {
            written = std::min(written * 10 + (number[at] - '0'), exponentLimit);
        }
        exponent += negativeExponent ? -written : written;
    }

    double magnitude = 0.0;
    if (!digits.empty()) {
        // Trailing zeros only make the number longer.
        const std::size_t last = digits.find_last_not_of('0');
        if (!sticky) {
            exponent += static_cast<std::int64_t>(digits.size() - last - 1);
            digits.resize(last + 1);
        }
        magnitude = nearestOf(digits, exponent, sticky);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace roachlife
