// Small device-independent bitmaps for DDD pictures and icons.
#include "dddt_bitmap.h"

namespace dddt {

namespace {

// Converts between a Dib, whose pixels are hex digits in strings, and the bytes of a bitmap.
// BuildDib checks the grid, then appends the headers, the palette, the colour rows and the mask in
// that order. ReadDib takes the same layout apart and hands its result back to BuildDib, accepting
// the input only when the rebuilt bytes are equal. A change to the layout therefore has to be made
// in both.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8 & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// The caller must make sure that at + 3 is inside the vector. The top byte is widened before the
// shift because 0x80 or more shifted by 24 does not fit a signed int.
uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Gives -1 for a character that is no hex digit; callers test for a negative value.
int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes in one stored row, rounded up to whole 32-bit words: 10 pixels at 4 bits are 40 bits, (40
// + 31) / 32 = 2 words, 8 bytes.
size_t Stride(int width, int bits) { return ((size_t)width * bits + 31) / 32 * 4; }

constexpr char kDigits[] = "0123456789abcdef";

} // namespace

// Rows are checked while they are written, so a false return can leave part of a bitmap in `out`.
// Use `out` only after true.
bool BuildDib(const Dib& dib, bool fileHeader, bool withMask, Bytes& out, std::string& why) {
    int bpp = dib.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8) {
        why = "a bitmap has 1, 4 or 8 bits per pixel";
        return false;
    }
    if (dib.width <= 0 || dib.height <= 0 || dib.width > 1024 || dib.height > 1024) {
        why = "a bitmap is 1 to 1024 pixels wide and high";
        return false;
    }
    if (dib.palette.empty() || dib.palette.size() > (1u << bpp)) {
        why = "the palette needs 1 to " + std::to_string(1u << bpp) + " colours";
        return false;
    }
    if ((int)dib.rows.size() != dib.height) {
        why = "the bitmap has " + std::to_string(dib.rows.size()) + " rows of pixels, not " +
              std::to_string(dib.height);
        return false;
    }
    if (!withMask && !dib.mask.empty()) {
        why = "only icons have a mask";
        return false;
    }
    // An empty mask passes and is written as zeros below.
    if (!dib.mask.empty() && (int)dib.mask.size() != dib.height) {
        why = "the mask has " + std::to_string(dib.mask.size()) + " rows, not " + std::to_string(dib.height);
        return false;
    }
    int per = bpp == 8 ? 2 : 1;
    size_t stride = Stride(dib.width, bpp);
    size_t maskStride = Stride(dib.width, 1);
    size_t image = stride * dib.height + (withMask ? maskStride * dib.height : 0);
    // Distance from the information header to the pixels: 40 + 4 * 16 = 104 for 16 colours, or 118
    // from the start of a file with its 14-byte header.
    size_t bitsAt = 40 + 4 * dib.palette.size();

    out.clear();
    if (fileHeader) {
        out.push_back('B');
        out.push_back('M');
        // Total size, a reserved zero and the pixel offset. A 16 by 16 picture with 16 colours at
        // 4 bits has 16 rows of 8 bytes, so the size is 14 + 104 + 128 = 246.
        Put32(out, (uint32_t)(14 + bitsAt + image));
        Put32(out, 0);
        Put32(out, (uint32_t)(14 + bitsAt));
    }
    Put32(out, 40);
    Put32(out, (uint32_t)dib.width);
    Put32(out, (uint32_t)(withMask ? 2 * dib.height : dib.height));
    Put16(out, 1);
    Put16(out, (uint32_t)bpp);
    Put32(out, 0); // no compression
    Put32(out, (uint32_t)image);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, (uint32_t)dib.palette.size());
    Put32(out, 0);
    // Colours are stored blue first with a zero fourth byte: 0xFF8000 becomes 00 80 FF 00.
    for (uint32_t rgb : dib.palette) {
        out.push_back(rgb & 0xFF);
        out.push_back(rgb >> 8 & 0xFF);
        out.push_back(rgb >> 16 & 0xFF);
        out.push_back(0);
    }
    // Rows go bottom-up.
    for (int y = dib.height - 1; y >= 0; --y) {
        const std::string& row = dib.rows[y];
        if ((int)row.size() != dib.width * per) {
            why = "pixel row " + std::to_string(y + 1) + " needs " + std::to_string(dib.width * per) + " digits";
            return false;
        }
        Bytes line(stride, 0);
        for (int x = 0; x < dib.width; ++x) {
            int v = Digit(row[x * per]);
            // Two digits make one index, high digit first: "3f" is 3 * 16 + 15 = 63. A bad second
            // digit turns the whole value into -1.
            if (per == 2 && v >= 0) v = Digit(row[x * per + 1]) < 0 ? -1 : v * 16 + Digit(row[x * per + 1]);
            if (v < 0 || v >= (int)dib.palette.size()) {
                why = "pixel row " + std::to_string(y + 1) + " names a colour the palette lacks";
                return false;
            }
            size_t bit = (size_t)x * bpp;
            // The leftmost pixel takes the highest bits. At 4 bits pixel 0 is shifted by 4 and
            // pixel 1 by 0, both into byte 0. The line starts zeroed, so OR is enough and the
            // padding stays zero.
            line[bit / 8] |= (uint8_t)(v << (8 - bpp - bit % 8));
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    if (withMask) {
        // The mask rows are written even for an empty mask, because the header's height and image
        // size already count them.
        for (int y = dib.height - 1; y >= 0; --y) {
            Bytes line(maskStride, 0);
            if (!dib.mask.empty()) {
                const std::string& row = dib.mask[y];
                if ((int)row.size() != dib.width) {
                    why = "mask row " + std::to_string(y + 1) + " needs " + std::to_string(dib.width) + " digits";
                    return false;
                }
                for (int x = 0; x < dib.width; ++x) {
                    if (row[x] != '0' && row[x] != '1') {
                        why = "mask rows hold 0 and 1 only";
                        return false;
                    }
                    if (row[x] == '1') line[x / 8] |= (uint8_t)(0x80 >> (x % 8));
                }
            }
            out.insert(out.end(), line.begin(), line.end());
        }
    }
    return true;
}

// `dib` is assigned only on success, so a false return leaves the caller's value as it was.
bool ReadDib(const Bytes& bytes, bool fileHeader, bool withMask, Dib& dib) {
    size_t at = fileHeader ? 14 : 0;
    if (bytes.size() < at + 40 || Get32(bytes, at) != 40) return false;
    uint32_t width = Get32(bytes, at + 4);
    uint32_t height = Get32(bytes, at + 8);
    uint32_t bpp = bytes[at + 14] | bytes[at + 15] << 8;
    uint32_t colours = Get32(bytes, at + 32);
    // The height may reach 2048 because an icon's counts picture and mask; a plain picture above
    // 1024 is turned down later by BuildDib. A negative height, which marks top-down rows, reads
    // as a huge unsigned number and fails here.
    if (width == 0 || width > 1024 || height == 0 || height > 2048 || (withMask && height % 2)) return false;
    if ((bpp != 1 && bpp != 4 && bpp != 8) || colours == 0 || colours > (1u << bpp)) return false;
    if (bytes.size() < at + 40 + 4 * colours) return false;
    Dib d;
    d.width = (int)width;
    d.height = (int)(withMask ? height / 2 : height);
    d.bitsPerPixel = (int)bpp;
    for (uint32_t i = 0; i < colours; ++i) {
        size_t p = at + 40 + 4 * i;
        d.palette.push_back(bytes[p] | bytes[p + 1] << 8 | bytes[p + 2] << 16);
    }
    size_t stride = Stride(d.width, d.bitsPerPixel);
    size_t maskStride = Stride(d.width, 1);
    size_t bits = at + 40 + 4 * colours;
    size_t need = bits + stride * d.height + (withMask ? maskStride * d.height : 0);
    // An exact match rules out trailing bytes and keeps the row reads below inside the vector.
    if (bytes.size() != need) return false;
    int per = bpp == 8 ? 2 : 1;
    d.rows.assign(d.height, std::string());
    for (int y = 0; y < d.height; ++y) {
        size_t line = bits + stride * (d.height - 1 - y);
        std::string& row = d.rows[y];
        for (int x = 0; x < d.width; ++x) {
            size_t bit = (size_t)x * bpp;
            // Undoes the builder's shift: at 4 bits byte 0x3F gives 3 for pixel 0 and 15 for pixel
            // 1.
            unsigned v = bytes[line + bit / 8] >> (8 - bpp - bit % 8) & ((1u << bpp) - 1);
            if (per == 2) row += kDigits[v >> 4];
            row += kDigits[v & 15];
        }
    }
    if (withMask) {
        bool any = false;
        std::vector<std::string> mask(d.height, std::string());
        size_t base = bits + stride * d.height;
        for (int y = 0; y < d.height; ++y) {
            size_t line = base + maskStride * (d.height - 1 - y);
            for (int x = 0; x < d.width; ++x) {
                bool set = bytes[line + x / 8] & (0x80 >> (x % 8));
                mask[y] += set ? '1' : '0';
                any = any || set;
            }
        }
        // A mask of zeros is left empty, which builds the same bytes.
        if (any) d.mask = mask;
    }
    // Only the exact bytes of the plain form count: padding, the other header
    // fields and pixel values all come back through the builder.
    Bytes again;
    std::string why;
    if (!BuildDib(d, fileHeader, withMask, again, why) || again != bytes) return false;
    dib = d;
    return true;
}

} // namespace dddt
