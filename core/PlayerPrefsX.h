#pragma once
// Arrays of values stored as one Base64 text: a marker byte for the element type, then each value
// as IEEE 754 single precision, least significant byte first. Only float arrays are written and
// accepted; a colour is the four floats (r, g, b, a) under marker 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace hop {

class PlayerPrefsX {
public:
    enum class ArrayType { Float = 0, Int32 = 1, Bool = 2, String = 3, Vector2 = 4, Vector3 = 5, Quaternion = 6, Color = 7 };

    static bool SetColor(std::string_view key, engine::Color color);
    // The stored colour when the key is present (even if its value is rejected), else the default.
    static engine::Color GetColor(std::string_view key, engine::Color defaultValue);
    // The stored colour; (0, 0, 0, 0) unless at least four floats decode.
    static engine::Color GetColor(std::string_view key);

    static bool SetFloatArray(std::string_view key, const std::vector<float>& values);
    // Empty for an absent key and for a rejected value (which is logged as an error).
    static std::vector<float> GetFloatArray(std::string_view key);

    static std::string Base64Encode(const std::vector<uint8_t>& bytes);
    // False when `text` is not Base64.
    static bool Base64Decode(std::string_view text, std::vector<uint8_t>& out);

private:
    static void Initialize();
    static void ConvertFloatToBytes(float f, std::vector<uint8_t>& bytes);
    static float ConvertBytesToFloat(const std::vector<uint8_t>& bytes);
    static void ConvertTo4Bytes(std::vector<uint8_t>& bytes);
    static void ConvertFrom4Bytes(const std::vector<uint8_t>& bytes);
    static bool SaveBytes(std::string_view key, const std::vector<uint8_t>& bytes);

    // Scratch state shared by one encode or decode at a time (main thread only).
    static uint8_t byteBlock[4];
    static bool byteBlockMade;
    static int idx;
    static int endianDiff1;
    static int endianDiff2;
};

}  // namespace hop
