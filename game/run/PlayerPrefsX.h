#pragma once
// Arrays of values stored as one Base64 text: a marker byte for the element type, then each value
// as IEEE 754 single precision, least significant byte first. Only float arrays are written and
// accepted; a colour is the four floats (r, g, b, a) under marker 0.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace hop {

class PlayerPrefsX {
public:
    enum class ArrayType { Float = 0, Int32 = 1, Bool = 2, String = 3, Vector2 = 4, Vector3 = 5, Quaternion = 6, Color = 7 };

    // Arrays up to this many floats are encoded in fixed scratch, without touching the heap (a
    // colour is written every few seconds of play).
    static constexpr std::size_t kInlineFloats = 16;

    static bool SetColor(std::string_view key, engine::Color color);
    // The stored colour; the default when the key is absent or its value is no colour (fewer than
    // four floats, a value that is not a finite number, or not a float array: logged as an error).
    static engine::Color GetColor(std::string_view key, engine::Color defaultValue);
    // The stored colour; (0, 0, 0, 0) unless at least four floats decode.
    static engine::Color GetColor(std::string_view key);

    static bool SetFloatArray(std::string_view key, std::span<const float> values);
    static bool SetFloatArray(std::string_view key, std::initializer_list<float> values) {
        return SetFloatArray(key, std::span<const float>(values.begin(), values.size()));
    }
    // Empty for an absent key and for a rejected value (which is logged as an error).
    static std::vector<float> GetFloatArray(std::string_view key);

    // Writes the Base64 text of `bytes` over `out` (its capacity is kept).
    static void Base64Encode(std::span<const uint8_t> bytes, std::string& out);
    static std::string Base64Encode(std::span<const uint8_t> bytes);
    // False when `text` is not Base64.
    static bool Base64Decode(std::string_view text, std::vector<uint8_t>& out);

private:
    static void Initialize();
    static void ConvertFloatToBytes(float f, std::span<uint8_t> bytes);
    static float ConvertBytesToFloat(std::span<const uint8_t> bytes);
    static void ConvertTo4Bytes(std::span<uint8_t> bytes);
    static void ConvertFrom4Bytes(std::span<const uint8_t> bytes);
    static bool SaveBytes(std::string_view key, std::span<const uint8_t> bytes);

    // Scratch state shared by one encode or decode at a time (main thread only).
    static uint8_t byteBlock[4];
    static bool byteBlockMade;
    static int idx;
    static int endianDiff1;
    static int endianDiff2;
    // The Base64 text of the last save, reused from one save to the next.
    static std::string encodedText;
};

}  // namespace hop
