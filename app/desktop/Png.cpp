/*
 * Writes and reads PNG images held as 0xAARRGGBB pixels, top row first. Writing turns each row
 * into RGBA bytes, stores its difference from the row above, compresses all rows as one zlib
 * stream and wraps it in checksummed chunks. Reading walks the chunks, joins the compressed data,
 * unpacks it and undoes the row filters in order, since a row may depend on the finished one
 * before it. Failures return false with a reason in `error`; the outputs are to be used only after
 * true.
 */
#include "app/desktop/Png.h"

#include "app/tools/OptionFiles.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace hop::app {

namespace {

// Most significant byte first, as PNG wants: 258 becomes 0, 0, 1, 2.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Widened before shifting, because a first byte of 128 or more would not fit a signed int once
// shifted by 24.
uint32_t Get32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, hence `start` after the length and the `size + 4`.
void Chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    Put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    Put32(out, static_cast<uint32_t>(crc));
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Picks whichever of left (a), above (b) and above-left (c) lies closest to a + b - c, ties going
// to a, then b. With a = 10, b = 20, c = 12 the target is 18, the distances are 8, 2 and 6, and
// the result is 20.
int Paeth(int a, int b, int c) {
    int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

}  // namespace

bool EncodePng(int width, int height, const uint32_t* argb, std::vector<uint8_t>& file, std::string& error) {
    if (width <= 0 || height <= 0 || !argb) {
        error = "nothing to write";
        return false;
    }
    // Each row: filter "up" (the frames are mostly flat areas, which then compress to almost nothing).
    const size_t stride = static_cast<size_t>(width) * 4;
    // One extra byte per row holds the filter number: 2 by 3 pixels take (8 + 1) * 3 = 27 bytes.
    std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(height));
    std::vector<uint8_t> prev(stride, 0), row(stride);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = argb + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = src[x];
            uint8_t* o = &row[static_cast<size_t>(x) * 4];
            // 0xFF112233 is stored as 11 22 33 FF.
            o[0] = static_cast<uint8_t>(p >> 16);
            o[1] = static_cast<uint8_t>(p >> 8);
            o[2] = static_cast<uint8_t>(p);
            o[3] = static_cast<uint8_t>(p >> 24);
        }
        uint8_t* dst = &raw[static_cast<size_t>(y) * (stride + 1)];
        dst[0] = 2;
        // The difference wraps at 256: 5 under 250 is stored as 11, and the reader's 11 + 250 =
        // 261 wraps back to 5. The first row is taken against zeros, so it is stored unchanged.
        for (size_t i = 0; i < stride; ++i) dst[1 + i] = static_cast<uint8_t>(row[i] - prev[i]);
        prev.swap(row);
    }
    // Goes in as the room available and comes back as the bytes used, so the IDAT chunk takes its
    // size from here and not from `packed.size()`.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        error = "compression failed";
        return false;
    }
    // `file` is first touched here, so a failed call leaves its old content.
    file.assign(kSignature, kSignature + 8);
    uint8_t header[13];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    }
    header[8] = 8;   // bits per channel
    header[9] = 6;   // RGBA
    header[10] = header[11] = header[12] = 0;
    Chunk(file, "IHDR", header, sizeof header);
    Chunk(file, "IDAT", packed.data(), packedSize);
    Chunk(file, "IEND", nullptr, 0);
    return true;
}

bool WritePng(const std::string& path, int width, int height, const uint32_t* argb, std::string& error) {
    std::vector<uint8_t> file;
    if (!EncodePng(width, height, argb, file, error)) return false;
    // A regular file only (a FIFO would hang the game), 0644 whatever the umask.
    return WriteOutputFile("--screenshot", path, OutputAccess::Shared,
                           std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), error);
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> file;
    uint8_t buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) file.insert(file.end(), buf, buf + n);
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        error = path + " is not a PNG file";
        return false;
    }
    std::vector<uint8_t> packed;
    int channels = 0;
    width = height = 0;
    // 12 bytes is the smallest chunk: length, type and checksum without data. One that runs past
    // the end of the file stops the walk, and the checks after the loop decide whether enough was
    // read.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t size = Get32(&file[at]);
        if (at + 12 + size > file.size()) break;
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = &file[at + 8];
        if (crc32(0L, type, size + 4) != Get32(data + size)) {
            error = path + ": a chunk is damaged";
            return false;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 && size == 13) {
            width = static_cast<int>(Get32(data));
            height = static_cast<int>(Get32(data + 4));
            if (data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[12] != 0) {
                error = path + ": only 8-bit RGB or RGBA without interlacing is read";
                return false;
            }
            channels = data[9] == 6 ? 4 : 3;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The stream may be split over several IDAT chunks at any byte, so the pieces are
            // joined before unpacking.
            packed.insert(packed.end(), data, data + size);
        }
        at += 12 + size;
    }
    if (width <= 0 || height <= 0 || channels == 0) {
        error = path + ": no image header";
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // A stream that unpacks to fewer bytes than the header promises is refused too, so the row
    // loop never works on missing data.
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || rawSize != raw.size()) {
        error = path + ": the pixels cannot be unpacked";
        return false;
    }
    std::vector<uint8_t> prev(stride, 0), cur(stride);
    argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const size_t bpp = static_cast<size_t>(channels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = &raw[static_cast<size_t>(y) * (stride + 1)];
        const int filter = src[0];
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours are a whole pixel back, so red is compared with red. Those left of the
            // first pixel or above the first row count as 0.
            const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
            int v = src[1 + i];
            switch (filter) {
                case 0: break;
                case 1: v += a; break;
                case 2: v += b; break;
                // The sum is halved as an int, so it does not wrap first: 255 and 254 give 254,
                // and a stored 3 makes 257, kept as 1.
                case 3: v += (a + b) / 2; break;
                case 4: v += Paeth(a, b, c); break;
                default: error = path + ": unknown row filter"; return false;
            }
            cur[i] = static_cast<uint8_t>(v);
        }
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &cur[static_cast<size_t>(x) * bpp];
            const uint32_t alpha = channels == 4 ? p[3] : 255;
            argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                (alpha << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
        // Only after the pixels are taken from `cur`: the finished row becomes the row above, and
        // the old buffer is fully overwritten next.
        prev.swap(cur);
    }
    return true;
}

}  // namespace hop::app
