#pragma once
// PNG files of frames and pictures (the screenshots of the desktop game and of its tests): 8-bit
// RGBA, written with zlib. Reading accepts what WritePng writes (and any non-interlaced 8-bit RGB
// or RGBA file), for checks of written frames.
#include <cstdint>
#include <string>
#include <vector>

namespace hop::app {

// `argb` holds width × height pixels as 0xAARRGGBB, rows from the top. Returns false (with
// `error`) when the file cannot be written; only a regular file is written, with mode 0644.
bool WritePng(const std::string& path, int width, int height, const uint32_t* argb, std::string& error);
// The bytes of that file.
bool EncodePng(int width, int height, const uint32_t* argb, std::vector<uint8_t>& file, std::string& error);

// Fills `argb` like WritePng takes it. Returns false (with `error`) on anything else.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb, std::string& error);

}  // namespace hop::app
