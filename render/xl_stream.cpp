// Output primitives and data types of the PCL XL writer. Each value goes out
// as one write of its tag and payload, composed on the stack: no allocation
// and no formatting on this path, which every drawing call takes.
#include "xl_stream.h"

#include "jobdata.h"
#include "pdev.h"
#include "xl_codes.h"

#include <cstring>

namespace {

// A small run of bytes composed before one write.
struct Bytes {
    // No append checks this room. The longest runs composed here are 9 bytes, a tag with four
    // 16-bit or two 32-bit values, so a longer run needs a larger array.
    BYTE b[16];
    DWORD n = 0;
    Bytes& u8(BYTE v) {
        b[n++] = v;
        return *this;
    }
    Bytes& u16(WORD v) {
        b[n++] = (BYTE)v;
        b[n++] = (BYTE)(v >> 8);
        return *this;
    }
    // Lowest byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
    Bytes& u32(DWORD v) {
        for (int i = 0; i < 4; ++i) b[n++] = (BYTE)(v >> (8 * i));
        return *this;
    }
    Bytes& f32(FLOAT v) {
        DWORD bits;
        static_assert(sizeof bits == sizeof v, "real32 is an IEEE single");
        // Copying the bits avoids a pointer cast that would break the aliasing rules; 1.0f is
        // 0x3F800000 and goes out as 00 00 80 3F.
        memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
};

int Put(PDEV* pdev, const Bytes& bytes) { return xl_spool_write(pdev, bytes.b, bytes.n); }

bool FitsUbyte(LONG v) { return v >= 0 && v <= 255; }

// Array header: tag, then the length datum.
int ArrayHeader(PDEV* pdev, BYTE tag, DWORD count) {
    // Refused before anything is written, because the length datum has at most 16 bits.
    if (count > 0xFFFF) return XL_FAIL;
    Bytes h;
    h.u8(tag);
    // The length takes the smallest type that holds it: 200 gives tag, XLT_ubyte, C8, while 300
    // gives tag, XLT_uint16, 2C 01.
    if (count < 256)
        h.u8(XLT_ubyte).u8((BYTE)count);
    else
        h.u8(XLT_uint16).u16((WORD)count);
    return Put(pdev, h);
}

// 16-bit elements, low byte first, in pieces through a stack block.
int Put16Elements(PDEV* pdev, DWORD count, const WORD* values) {
    // A count of 0 passes with a NULL pointer; the loop then never runs and the result is XL_OK
    // without a write.
    if (count && !values) return XL_FAIL;
    BYTE block[512];
    DWORD done = 0;
    while (done < count) {
        // At most 256 elements fill the 512-byte block, so 600 elements go out as 512, 512 and 176
        // bytes.
        DWORD n = count - done < 256 ? count - done : 256;
        for (DWORD i = 0; i < n; ++i) {
            block[2 * i] = (BYTE)values[done + i];
            block[2 * i + 1] = (BYTE)(values[done + i] >> 8);
        }
        // A failure stops here, but the pieces before it have already been handed to the spooler.
        if (xl_spool_write(pdev, block, 2 * n) != XL_OK) return XL_FAIL;
        done += n;
    }
    return XL_OK;
}

} // namespace

// Every writer here ends in this call, so its NULL test covers them all. The job data call takes
// length before bytes, and only its -1 counts as failure.
int xl_spool_write(PDEV* pdev, const void* bytes, DWORD length) {
    if (!pdev) return XL_FAIL;
    return jobData_spool_write(pdev->pJobData, length, bytes) == -1 ? XL_FAIL : XL_OK;
}

// This and the next two write a bare payload without a data type tag, unlike the xl_data_
// functions below.
int xlputubyte(PDEV* pdev, BYTE value) { return Put(pdev, Bytes().u8(value)); }
int xlputuint16(PDEV* pdev, WORD value) { return Put(pdev, Bytes().u16(value)); }
int xlputuint32(PDEV* pdev, DWORD value) { return Put(pdev, Bytes().u32(value)); }
int xlputbulkdata(PDEV* pdev, DWORD length, const void* bytes) { return xl_spool_write(pdev, bytes, length); }
int xl_tag(PDEV* pdev, BYTE tag) { return xlputubyte(pdev, tag); }

int xl_data_ubyte(PDEV* pdev, BYTE value) { return Put(pdev, Bytes().u8(XLT_ubyte).u8(value)); }
int xl_data_uint16(PDEV* pdev, WORD value) { return Put(pdev, Bytes().u8(XLT_uint16).u16(value)); }
int xl_data_uint32(PDEV* pdev, DWORD value) { return Put(pdev, Bytes().u8(XLT_uint32).u32(value)); }
// The cast to WORD keeps the two's complement bits: -2 becomes 0xFFFE and goes out as FE FF.
int xl_data_sint16(PDEV* pdev, SHORT value) { return Put(pdev, Bytes().u8(XLT_sint16).u16((WORD)value)); }
int xl_data_real32(PDEV* pdev, FLOAT value) { return Put(pdev, Bytes().u8(XLT_real32).f32(value)); }

int xl_data_ubyte_xy(PDEV* pdev, BYTE x, BYTE y) { return Put(pdev, Bytes().u8(XLT_ubyte_xy).u8(x).u8(y)); }
int xl_data_uint16_xy(PDEV* pdev, WORD x, WORD y) { return Put(pdev, Bytes().u8(XLT_uint16_xy).u16(x).u16(y)); }
int xl_data_sint16_xy(PDEV* pdev, SHORT x, SHORT y) {
    return Put(pdev, Bytes().u8(XLT_sint16_xy).u16((WORD)x).u16((WORD)y));
}
int xl_data_real32_xy(PDEV* pdev, FLOAT x, FLOAT y) { return Put(pdev, Bytes().u8(XLT_real32_xy).f32(x).f32(y)); }

int xl_data_ubyte_box(PDEV* pdev, BYTE left, BYTE top, BYTE right, BYTE bottom) {
    return Put(pdev, Bytes().u8(XLT_ubyte_box).u8(left).u8(top).u8(right).u8(bottom));
}
int xl_data_sint16_box(PDEV* pdev, SHORT left, SHORT top, SHORT right, SHORT bottom) {
    return Put(pdev, Bytes().u8(XLT_sint16_box).u16((WORD)left).u16((WORD)top).u16((WORD)right).u16((WORD)bottom));
}

int xl_data_s16or8_xy(PDEV* pdev, LONG x, LONG y) {
    // One tag covers both coordinates, so both must fit a byte: (255, 10) takes 3 bytes, while
    // (256, 10) or (-1, 10) takes the 5-byte signed form.
    if (FitsUbyte(x) && FitsUbyte(y)) return xl_data_ubyte_xy(pdev, (BYTE)x, (BYTE)y);
    return xl_data_sint16_xy(pdev, (SHORT)x, (SHORT)y);
}

int xl_data_s16or8_box(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
    // A single side outside 0 to 255 moves the whole box from 5 bytes to 9.
    if (FitsUbyte(left) && FitsUbyte(top) && FitsUbyte(right) && FitsUbyte(bottom))
        return xl_data_ubyte_box(pdev, (BYTE)left, (BYTE)top, (BYTE)right, (BYTE)bottom);
    return xl_data_sint16_box(pdev, (SHORT)left, (SHORT)top, (SHORT)right, (SHORT)bottom);
}

int xl_data_ubyte_array_hdr(PDEV* pdev, DWORD count) { return ArrayHeader(pdev, XLT_ubyte_array, count); }
// Elements alone, with no limit on the count; it has to follow a header that announced as many
// elements.
int xl_data_ubyte_array_data(PDEV* pdev, DWORD count, const BYTE* values) {
    return xl_spool_write(pdev, values, count);
}
int xl_data_ubyte_array(PDEV* pdev, DWORD count, const BYTE* values) {
    // Tested before the header goes out, since a header without its elements would leave the
    // stream announcing data that never comes.
    if (count > 0xFFFF || (count && !values)) return XL_FAIL;
    // The || skips the elements when the header fails, which relies on XL_OK being 0.
    return xl_result(xl_data_ubyte_array_hdr(pdev, count) || xl_data_ubyte_array_data(pdev, count, values));
}

int xl_data_uint16_array_hdr(PDEV* pdev, DWORD count) { return ArrayHeader(pdev, XLT_uint16_array, count); }
int xl_data_uint16_array_data(PDEV* pdev, DWORD count, const WORD* values) {
    return Put16Elements(pdev, count, values);
}
int xl_data_uint16_array(PDEV* pdev, DWORD count, const WORD* values) {
    if (count > 0xFFFF || (count && !values)) return XL_FAIL;
    return xl_result(xl_data_uint16_array_hdr(pdev, count) || xl_data_uint16_array_data(pdev, count, values));
}

int xl_data_sint16_array_hdr(PDEV* pdev, DWORD count) { return ArrayHeader(pdev, XLT_sint16_array, count); }
int xl_data_sint16_array_data(PDEV* pdev, DWORD count, const SHORT* values) {
    // SHORT and WORD differ only in sign, so the elements can be read through the other type with
    // their bits unchanged.
    return Put16Elements(pdev, count, (const WORD*)values);
}
int xl_data_sint16_array(PDEV* pdev, DWORD count, const SHORT* values) {
    if (count > 0xFFFF || (count && !values)) return XL_FAIL;
    return xl_result(xl_data_sint16_array_hdr(pdev, count) || xl_data_sint16_array_data(pdev, count, values));
}

int xl_data_stream_array_hdr(PDEV* pdev, DWORD length) {
    if (length > 0xFFFF) return XL_FAIL;
    // The length is 16 bits wide even when it would fit a byte, unlike in ArrayHeader: 5 goes out
    // as XLT_uint16, 05 00.
    return Put(pdev, Bytes().u8(XLT_ubyte_array).u8(XLT_uint16).u16((WORD)length));
}
int xl_data_stream_array(PDEV* pdev, DWORD length, const BYTE* name) {
    if (length > 0xFFFF || (length && !name)) return XL_FAIL;
    return xl_result(xl_data_stream_array_hdr(pdev, length) || xl_spool_write(pdev, name, length));
}

int xl_attribute(PDEV* pdev, WORD id) {
    // Ids up to 255 take the one-byte form, 2 bytes in all; larger ones take 3.
    if (id < 256) return Put(pdev, Bytes().u8(XLT_attr_ubyte).u8((BYTE)id));
    return Put(pdev, Bytes().u8(XLT_attr_uint16).u16(id));
}

int xl_embeddeddata_hdr(PDEV* pdev, DWORD length) {
    // A length of 255 still fits the short form of 2 bytes; 256 takes the 5-byte form, its length
    // written as 00 01 00 00. With 32 bits there, no upper limit is tested.
    if (length < 256) return Put(pdev, Bytes().u8(XLT_embedded_byte).u8((BYTE)length));
    return Put(pdev, Bytes().u8(XLT_embedded).u32(length));
}
int xl_embeddeddata_data(PDEV* pdev, DWORD length, const void* bytes) { return xl_spool_write(pdev, bytes, length); }
int xl_embeddeddata(PDEV* pdev, DWORD length, const void* bytes) {
    // Missing bytes are refused before the header, so no length is announced without its data.
    if (length && !bytes) return XL_FAIL;
    return xl_result(xl_embeddeddata_hdr(pdev, length) || xl_embeddeddata_data(pdev, length, bytes));
}
