// A small run of PCL XL bytes composed on the stack and sent in one write:
// a value's tag and payload, and for an attribute its id as well. Shared by
// the data types and the attributes; no allocation on this path, which every
// drawing call takes.
#pragma once

#include "xl_codes.h"

#include <cstring>

struct PDEV;

struct XlBytes {
    BYTE b[16];
    DWORD n = 0;
    XlBytes& u8(BYTE v) {
        b[n++] = v;
        return *this;
    }
    XlBytes& u16(WORD v) {
        b[n++] = (BYTE)v;
        b[n++] = (BYTE)(v >> 8);
        return *this;
    }
    XlBytes& u32(DWORD v) {
        for (int i = 0; i < 4; ++i) b[n++] = (BYTE)(v >> (8 * i));
        return *this;
    }
    XlBytes& f32(FLOAT v) {
        DWORD bits;
        static_assert(sizeof bits == sizeof v, "real32 is an IEEE single");
        memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // The attribute id after the value: one byte below 256, else two.
    XlBytes& attr(WORD id) { return id < 256 ? u8(XLT_attr_ubyte).u8((BYTE)id) : u8(XLT_attr_uint16).u16(id); }
    // Sends the bytes through the stream (xl_stream). Its result.
    int Put(PDEV* pdev) const;
};

// The value encodings of the data types (tag and payload).
inline XlBytes& xl_value_ubyte_xy(XlBytes& o, BYTE x, BYTE y) { return o.u8(XLT_ubyte_xy).u8(x).u8(y); }
inline XlBytes& xl_value_sint16_xy(XlBytes& o, SHORT x, SHORT y) {
    return o.u8(XLT_sint16_xy).u16((WORD)x).u16((WORD)y);
}
inline XlBytes& xl_value_ubyte_box(XlBytes& o, BYTE l, BYTE t, BYTE r, BYTE b) {
    return o.u8(XLT_ubyte_box).u8(l).u8(t).u8(r).u8(b);
}
inline XlBytes& xl_value_sint16_box(XlBytes& o, SHORT l, SHORT t, SHORT r, SHORT b) {
    return o.u8(XLT_sint16_box).u16((WORD)l).u16((WORD)t).u16((WORD)r).u16((WORD)b);
}
// A point or box as unsigned bytes when every coordinate fits, else sint16.
inline bool xl_fits_ubyte(LONG v) { return v >= 0 && v <= 255; }
inline XlBytes& xl_value_s16or8_xy(XlBytes& o, LONG x, LONG y) {
    if (xl_fits_ubyte(x) && xl_fits_ubyte(y)) return xl_value_ubyte_xy(o, (BYTE)x, (BYTE)y);
    return xl_value_sint16_xy(o, (SHORT)x, (SHORT)y);
}
inline XlBytes& xl_value_s16or8_box(XlBytes& o, LONG l, LONG t, LONG r, LONG b) {
    if (xl_fits_ubyte(l) && xl_fits_ubyte(t) && xl_fits_ubyte(r) && xl_fits_ubyte(b))
        return xl_value_ubyte_box(o, (BYTE)l, (BYTE)t, (BYTE)r, (BYTE)b);
    return xl_value_sint16_box(o, (SHORT)l, (SHORT)t, (SHORT)r, (SHORT)b);
}
