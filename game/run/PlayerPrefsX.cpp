/*
 * Turns float arrays and colours into Base64 text for the key-value store and back. Saving goes
 * from SetFloatArray through ConvertFloatToBytes to SaveBytes; loading decodes the text, checks
 * length and marker, then reads the floats one by one. Both directions step the shared static idx
 * through the byte array, so Initialize must run before the first value of each array. The colour
 * functions sit on top of the float array ones and add their own fallback values.
 */
#include "game/run/PlayerPrefsX.h"

#include <cmath>

#include <cstring>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"

namespace hop {

uint8_t PlayerPrefsX::byteBlock[4] = {};
bool PlayerPrefsX::byteBlockMade = false;
// Position of the next value in the byte array; it starts at 1 because byte 0 holds the type
// marker.
int PlayerPrefsX::idx = 1;
int PlayerPrefsX::endianDiff1 = 0;
int PlayerPrefsX::endianDiff2 = 0;
std::string PlayerPrefsX::encodedText;

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Value 0 to 63 of a Base64 digit, or -1 for another character; '=' also gives -1, so Base64Decode
// must deal with padding first.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

void PlayerPrefsX::Base64Encode(std::span<const uint8_t> b, std::string& out) {
    out.clear();
    // Three bytes become four characters, rounded up: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve((b.size() + 2) / 3 * 4);
    // Each group of up to three bytes fills 24 bits from the top, and bytes past the end count as
    // zero. The single byte 0x4D gives the sextets 19 and 16, then two pads: "TQ==".
    for (size_t i = 0; i < b.size(); i += 3) {
        uint32_t n = static_cast<uint32_t>(b[i]) << 16;
        if (i + 1 < b.size()) n |= static_cast<uint32_t>(b[i + 1]) << 8;
        if (i + 2 < b.size()) n |= b[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < b.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < b.size() ? kAlphabet[n & 63] : '=';
    }
}

std::string PlayerPrefsX::Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    Base64Encode(bytes, out);
    return out;
}

// Empty text decodes to no bytes and returns true. On failure `out` may hold the groups decoded so
// far, so callers must look at the result first.
bool PlayerPrefsX::Base64Decode(std::string_view t, std::vector<uint8_t>& out) {
    out.clear();
    if (t.size() % 4 != 0) return false;
    for (size_t i = 0; i < t.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = t[i + static_cast<size_t>(k)];
            // Padding is accepted only as the third or fourth character of the last group;
            // elsewhere '=' falls through to Sextet and is refused.
            if (c == '=' && i + 4 == t.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad) return false;  // data after padding
            v[k] = Sextet(c);
            if (v[k] < 0) return false;
        }
        uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                     (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
        out.push_back(static_cast<uint8_t>(n >> 16));
        // One pad leaves two bytes in the group and two pads leave one.
        if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n));
    }
    return true;
}

void PlayerPrefsX::Initialize() {
    endianDiff1 = 0;
    endianDiff2 = 0;
    byteBlockMade = true;
    idx = 1;
}

void PlayerPrefsX::ConvertFloatToBytes(float f, std::span<uint8_t> bytes) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    // Shifting the bits fixes the byte order whatever the machine's own: 1.0f is 0x3F800000 and
    // gives 00 00 80 3F.
    for (int i = 0; i < 4; ++i) byteBlock[i] = static_cast<uint8_t>(u >> (8 * i));
    ConvertTo4Bytes(bytes);
}

// Writes byteBlock at idx and moves idx on by four, so the caller's span must still have four
// bytes there. With both endian differences at 0 the bytes keep their order.
void PlayerPrefsX::ConvertTo4Bytes(std::span<uint8_t> bytes) {
    auto at = [&](int k) -> uint8_t& { return bytes[static_cast<size_t>(idx + k)]; };
    at(0) = byteBlock[endianDiff1];
    at(1) = byteBlock[1 + endianDiff2];
    at(2) = byteBlock[2 - endianDiff2];
    at(3) = byteBlock[3 - endianDiff1];
    idx += 4;
}

// Mirror of ConvertTo4Bytes: the same index pattern, so that a written value reads back unchanged.
void PlayerPrefsX::ConvertFrom4Bytes(std::span<const uint8_t> bytes) {
    auto at = [&](int k) { return bytes[static_cast<size_t>(idx + k)]; };
    byteBlock[endianDiff1] = at(0);
    byteBlock[1 + endianDiff2] = at(1);
    byteBlock[2 - endianDiff2] = at(2);
    byteBlock[3 - endianDiff1] = at(3);
    idx += 4;
}

float PlayerPrefsX::ConvertBytesToFloat(std::span<const uint8_t> bytes) {
    ConvertFrom4Bytes(bytes);
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(byteBlock[i]) << (8 * i);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// False means there is no store and nothing was written.
bool PlayerPrefsX::SaveBytes(std::string_view key, std::span<const uint8_t> bytes) {
    auto* store = engine::KeyValueStore::Main();
    if (!store) return false;
    Base64Encode(bytes, encodedText);
    store->SetString(key, encodedText);
    return true;
}

bool PlayerPrefsX::SetFloatArray(std::string_view key, std::span<const float> values) {
    // One marker byte and four bytes per float: a colour takes 17 bytes, which encode to 24
    // characters.
    const std::size_t size = 1 + 4 * values.size();
    uint8_t inlineBytes[1 + 4 * kInlineFloats];
    std::vector<uint8_t> heapBytes;  // longer arrays only
    if (values.size() > kInlineFloats) heapBytes.resize(size);
    const std::span<uint8_t> bytes = values.size() > kInlineFloats ? std::span<uint8_t>(heapBytes)
                                                                   : std::span<uint8_t>(inlineBytes, size);
    bytes[0] = static_cast<uint8_t>(ArrayType::Float);
    Initialize();
    for (float v : values) ConvertFloatToBytes(v, bytes);
    return SaveBytes(key, bytes);
}

std::vector<float> PlayerPrefsX::GetFloatArray(std::string_view key) {
    std::vector<float> result;
    auto* store = engine::KeyValueStore::Main();
    if (!store || !store->HasKey(key)) return result;
    std::vector<uint8_t> bytes;
    if (!Base64Decode(store->GetString(key), bytes) || bytes.empty()) {
        engine::Log::Error("Corrupt preference file for " + std::string(key));
        return result;
    }
    // Without this check a truncated value would leave a partial float at the end; 17 bytes pass,
    // since 16 divides by 4.
    if ((bytes.size() - 1) % 4 != 0) {
        engine::Log::Error("Corrupt preference file for " + std::string(key));
        return result;
    }
    if (bytes[0] != static_cast<uint8_t>(ArrayType::Float)) {
        engine::Log::Error(std::string(key) + " is not a Float array");
        return result;
    }
    Initialize();
    size_t n = (bytes.size() - 1) / 4;
    result.reserve(n);
    for (size_t i = 0; i < n; ++i) result.push_back(ConvertBytesToFloat(bytes));
    return result;
}

bool PlayerPrefsX::SetColor(std::string_view key, engine::Color c) {
    const float values[4] = {c.r, c.g, c.b, c.a};
    return SetFloatArray(key, values);
}

engine::Color PlayerPrefsX::GetColor(std::string_view key, engine::Color def) {
    auto* store = engine::KeyValueStore::Main();
    if (!store || !store->HasKey(key)) return def;
    // A value that is no colour gives the default (the palette's first colour for the background),
    // never a transparent or NaN one, and says why. GetFloatArray logs what it rejects itself.
    const std::vector<float> f = GetFloatArray(key);
    // Fewer than four floats can mean a rejected value, already logged, or a valid but short
    // array. Decoding again tells them apart, so that one bad value is logged once.
    if (f.size() < 4) {
        std::vector<uint8_t> raw;
        const bool decoded = Base64Decode(store->GetString(key), raw) && !raw.empty() && (raw.size() - 1) % 4 == 0 &&
                             raw[0] == static_cast<uint8_t>(ArrayType::Float);
        if (decoded) engine::Log::Error(std::string(key) + " holds " + std::to_string(f.size()) + " floats, not a colour");
        return def;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!std::isfinite(f[i])) {
            engine::Log::Error(std::string(key) + " is not a colour: a value is not a finite number");
            return def;
        }
    }
    return {f[0], f[1], f[2], f[3]};
}

engine::Color PlayerPrefsX::GetColor(std::string_view key) {
    std::vector<float> f = GetFloatArray(key);
    // An absent key and a rejected value both arrive here as an empty array.
    if (f.size() < 4) return {0, 0, 0, 0};
    return {f[0], f[1], f[2], f[3]};
}

}  // namespace hop
