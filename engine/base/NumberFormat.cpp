#include "engine/base/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/base/DecimalValue.h"

namespace engine {

namespace {

// The exact decimal value of a finite double's magnitude: 0.d1 d2 ... dcount × 10^point, with
// d1 not 0 (count is 0 for zero). A double has at most 767 significant decimal digits.
struct Exact {
    char digits[800];
    int count = 0;
    int point = 0;
};

// A big whole number in base 10^9, least significant limb first: m × 2^e or m × 5^-e fits in 90.
struct Big {
    static constexpr uint32_t kBase = 1000000000;
    uint32_t limb[96];
    int size = 0;

    void MultiplyBy(uint32_t factor) {
        uint64_t carry = 0;
        for (int i = 0; i < size; ++i) {
            const uint64_t p = static_cast<uint64_t>(limb[i]) * factor + carry;
            limb[i] = static_cast<uint32_t>(p % kBase);
            carry = p / kBase;
        }
        while (carry != 0) {
            limb[size++] = static_cast<uint32_t>(carry % kBase);
            carry /= kBase;
        }
    }
};

Exact ExactOf(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0) m |= uint64_t{1} << 52;
    Exact ex;
    if (m == 0) return ex;
    while ((m & 1) == 0 && e < 0) {  // fewer fives to multiply by
        m >>= 1;
        ++e;
    }
    Big n;
    for (uint64_t rest = m; rest != 0; rest /= Big::kBase) n.limb[n.size++] = static_cast<uint32_t>(rest % Big::kBase);
    int shift = 0;  // the value is n / 10^shift
    for (int left = e; left > 0; left -= 29) n.MultiplyBy(uint32_t{1} << (left < 29 ? left : 29));
    if (e < 0) {
        shift = -e;
        for (int left = -e; left > 0; left -= 13) {
            uint32_t five = 1;
            for (int k = 0; k < (left < 13 ? left : 13); ++k) five *= 5;
            n.MultiplyBy(five);
        }
    }
    char* p = ex.digits;
    p = std::to_chars(p, p + 10, n.limb[n.size - 1]).ptr;
    for (int i = n.size - 2; i >= 0; --i) {
        uint32_t l = n.limb[i];
        for (int k = 8; k >= 0; --k, l /= 10) p[k] = static_cast<char>('0' + l % 10);
        p += 9;
    }
    ex.count = static_cast<int>(p - ex.digits);
    ex.point = ex.count - shift;
    return ex;
}

// Keeps `n` significant digits, rounding the exact value half to even (a carry can add a digit
// in front: 9.99 -> 10.0). n <= 0 keeps none: the value becomes 0 or one unit of the place before.
void RoundTo(Exact& ex, int n) {
    if (ex.count <= n) return;
    if (n < 0) {
        ex.count = 0;
        return;
    }
    bool rest = false;
    for (int i = n + 1; i < ex.count && !rest; ++i) rest = ex.digits[i] != '0';
    const char next = ex.digits[n];
    const bool odd = n > 0 && (ex.digits[n - 1] - '0') % 2 == 1;
    const bool up = next > '5' || (next == '5' && (rest || odd));
    ex.count = n;
    if (!up) return;
    int i = n - 1;
    while (i >= 0 && ex.digits[i] == '9') ex.digits[i--] = '0';
    if (i >= 0) {
        ++ex.digits[i];
    } else {
        ex.digits[0] = '1';
        ex.count = n > 0 ? n : 1;
        ++ex.point;
    }
}

// Digit k of the rounded value counted from its first (0 past the kept ones).
char DigitAt(const Exact& ex, int k) { return k >= 0 && k < ex.count ? ex.digits[k] : '0'; }

void AppendExponent(std::string& out, int x) {
    out += x < 0 ? "e-" : "e+";
    const int a = x < 0 ? -x : x;
    if (a < 10) out += '0';
    char buf[8];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, a).ptr);
}

// The digits of the rounded value with the point at its place, `decimals` after it.
void AppendPlaced(std::string& out, const Exact& ex, int decimals) {
    if (ex.point <= 0 || ex.count == 0) out += '0';
    for (int k = 0; k < ex.point; ++k) out += DigitAt(ex, k);
    if (decimals > 0) out += '.';
    for (int k = 0; k < decimals; ++k) out += DigitAt(ex, ex.point + k);
}

void DropTrailingZeros(std::string& out, std::size_t from) {
    if (out.find('.', from) == std::string::npos) return;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
}

bool AppendNonFinite(std::string& out, double v) {
    if (std::isfinite(v)) return false;
    if (std::signbit(v)) out += '-';
    out += std::isnan(v) ? "nan" : "inf";
    return true;
}

}  // namespace

void AppendGeneral(std::string& out, double v, int precision) {
    if (AppendNonFinite(out, v)) return;
    if (std::signbit(v)) out += '-';
    const int p = precision < 1 ? 1 : precision;
    Exact ex = ExactOf(v);
    RoundTo(ex, p);
    const int x = ex.count == 0 ? 0 : ex.point - 1;  // the exponent of d.ddd
    const std::size_t from = out.size();
    if (x < -4 || x >= p) {
        out += DigitAt(ex, 0);
        out += '.';
        for (int k = 1; k < p; ++k) out += DigitAt(ex, k);
        DropTrailingZeros(out, from);
        AppendExponent(out, x);
    } else {
        AppendPlaced(out, ex, p - 1 - x);
        DropTrailingZeros(out, from);
    }
}

void AppendFixed(std::string& out, double v, int decimals) {
    if (!(std::fabs(v) < 1e17)) {
        AppendGeneral(out, v, 17);
        return;
    }
    if (std::signbit(v)) out += '-';
    Exact ex = ExactOf(v);
    RoundTo(ex, ex.point + decimals);
    AppendPlaced(out, ex, decimals);
}

void AppendShortest(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    if (std::signbit(v)) out += '-';
    const Exact exact = ExactOf(v);
    if (exact.count == 0) {
        out += "0.0";
        return;
    }
    Exact ex = exact;
    std::string probe;
    for (int p = 1; p <= 17; ++p) {
        ex = exact;
        RoundTo(ex, p);
        probe.assign("0.");
        probe.append(ex.digits, ex.count);
        probe += 'e';
        char buf[8];
        probe.append(buf, std::to_chars(buf, buf + sizeof buf, ex.point).ptr);
        if (DecimalValue(probe) == std::fabs(v)) break;
    }
    int k = ex.count;
    while (k > 1 && ex.digits[k - 1] == '0') --k;
    const int n = ex.point;  // the value is d1..dk × 10^(n - k)
    const char* d = ex.digits;
    if (k <= n && n <= 15) {
        out.append(d, k);
        out.append(n - k, '0');
        out += ".0";
    } else if (0 < n && n <= 15) {
        out.append(d, n);
        out += '.';
        out.append(d + n, k - n);
    } else if (-4 < n && n <= 0) {
        out += "0.";
        out.append(-n, '0');
        out.append(d, k);
    } else {
        out += d[0];
        if (k > 1) {
            out += '.';
            out.append(d + 1, k - 1);
        }
        AppendExponent(out, n - 1);
    }
}

void AppendWhole(std::string& out, int64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void AppendWhole(std::string& out, uint64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string General(double v, int precision) {
    std::string s;
    AppendGeneral(s, v, precision);
    return s;
}

std::string Fixed(double v, int decimals) {
    std::string s;
    AppendFixed(s, v, decimals);
    return s;
}

}  // namespace engine
