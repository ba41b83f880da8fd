#include "engine/base/DecimalValue.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {

namespace {

// A whole number of any size in base 2^32, least significant limb first, no zero limbs on top.
struct Big {
    std::vector<uint32_t> limb;

    void Trim() {
        while (!limb.empty() && limb.back() == 0) limb.pop_back();
    }
    void MulAdd(uint32_t factor, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& l : limb) {
            const uint64_t p = static_cast<uint64_t>(l) * factor + carry;
            l = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
        if (carry != 0) limb.push_back(static_cast<uint32_t>(carry));
    }
    int Bits() const {
        if (limb.empty()) return 0;
        int top = 0;
        for (uint32_t v = limb.back(); v != 0; v >>= 1) ++top;
        return static_cast<int>(limb.size() - 1) * 32 + top;
    }
    bool Bit(int i) const {
        const std::size_t at = static_cast<std::size_t>(i) / 32;
        return at < limb.size() && ((limb[at] >> (i % 32)) & 1) != 0;
    }
    // Whether any bit below bit `n` is set.
    bool AnyBelow(int n) const {
        for (int i = 0; i < n; ++i)
            if (Bit(i)) return true;
        return false;
    }
    void ShiftLeft(int bits) {
        const int whole = bits / 32, part = bits % 32;
        if (part != 0) {
            uint32_t carry = 0;
            for (uint32_t& l : limb) {
                const uint32_t next = l >> (32 - part);
                l = (l << part) | carry;
                carry = next;
            }
            if (carry != 0) limb.push_back(carry);
        }
        limb.insert(limb.begin(), static_cast<std::size_t>(whole), 0u);
        Trim();
    }
    void ShiftRightOne() {
        for (std::size_t i = 0; i < limb.size(); ++i)
            limb[i] = (limb[i] >> 1) | (i + 1 < limb.size() ? limb[i + 1] << 31 : 0);
        Trim();
    }
    friend bool LessThan(const Big& a, const Big& b) {
        if (a.limb.size() != b.limb.size()) return a.limb.size() < b.limb.size();
        for (std::size_t i = a.limb.size(); i-- > 0;)
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
        return false;
    }
    void Subtract(const Big& b) {  // *this >= b
        int64_t borrow = 0;
        for (std::size_t i = 0; i < limb.size(); ++i) {
            int64_t d = static_cast<int64_t>(limb[i]) - (i < b.limb.size() ? b.limb[i] : 0) - borrow;
            borrow = d < 0;
            if (d < 0) d += int64_t{1} << 32;
            limb[i] = static_cast<uint32_t>(d);
        }
        Trim();
    }
};

// q × 2^exp2, and a little more when `sticky`, rounded half to even to a double.
double Round(const Big& q, int exp2, bool sticky) {
    const int bits = q.Bits();
    const int lead = bits - 1 + exp2;  // the exponent of the leading bit
    if (lead > 1023) return std::numeric_limits<double>::infinity();
    const int precision = lead >= -1022 ? 53 : 53 - (-1022 - lead);  // fewer bits below the normal range
    const int drop = bits - precision;
    uint64_t mantissa = 0;
    if (drop <= 0) {
        for (int i = bits - 1; i >= 0; --i) mantissa = mantissa << 1 | (q.Bit(i) ? 1 : 0);
        return std::ldexp(static_cast<double>(mantissa), exp2);
    }
    for (int i = bits - 1; i >= drop; --i) mantissa = mantissa << 1 | (q.Bit(i) ? 1 : 0);
    const bool half = q.Bit(drop - 1);
    const bool rest = sticky || q.AnyBelow(drop - 1);
    if (half && (rest || (mantissa & 1) != 0)) ++mantissa;  // may carry to 2^precision: still exact
    return std::ldexp(static_cast<double>(mantissa), exp2 + drop);
}

}  // namespace

double DecimalValue(std::string_view text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    // The significant digits (leading zeros skipped) and the power of ten they are multiplied by.
    // Beyond 780 digits only whether any is not 0 matters: a half-way point between two doubles
    // has at most 767 significant digits.
    constexpr int kMaxDigits = 780;
    Big digits;
    int count = 0;
    long long exponent = 0;
    bool dropped = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (point) --exponent;
        if (count == 0 && c == '0') continue;
        if (count < kMaxDigits) {
            digits.MulAdd(10, static_cast<uint32_t>(c - '0'));
            ++count;
        } else {
            ++exponent;
            dropped = dropped || c != '0';
        }
    }
    if (dropped) {  // one more digit that is not 0 stands for them
        digits.MulAdd(10, 1);
        --exponent;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        long long e = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) e = e < 100000 ? e * 10 + (text[i] - '0') : e;
        exponent += down ? -e : e;
    }
    const double sign = negative ? -1.0 : 1.0;
    digits.Trim();
    if (digits.limb.empty()) return sign * 0.0;
    const long long magnitude = count + (dropped ? 1 : 0) + exponent;  // the value is below 10^magnitude
    if (magnitude > 310) return sign * std::numeric_limits<double>::infinity();
    if (magnitude < -330) return sign * 0.0;
    if (exponent >= 0) {
        for (long long k = 0; k < exponent; ++k) digits.MulAdd(10, 0);
        return sign * Round(digits, 0, false);
    }
    // digits / 10^-exponent: a quotient of 55 to 57 bits, and whether a remainder is left.
    Big scale;
    scale.limb.push_back(1);
    for (long long k = 0; k < -exponent; ++k) scale.MulAdd(10, 0);
    const int shift = scale.Bits() - digits.Bits() + 56;  // the quotient of digits × 2^shift / scale
    if (shift > 0) digits.ShiftLeft(shift);
    else scale.ShiftLeft(-shift);
    Big step = scale;
    step.ShiftLeft(57);
    Big q;
    q.limb.assign(2, 0);
    for (int bit = 57; bit >= 0; --bit) {
        if (!LessThan(digits, step)) {
            digits.Subtract(step);
            q.limb[static_cast<std::size_t>(bit / 32)] |= uint32_t{1} << (bit % 32);
        }
        step.ShiftRightOne();
    }
    q.Trim();
    return sign * Round(q, -shift, !digits.limb.empty());
}

}  // namespace engine
