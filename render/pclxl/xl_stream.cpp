// Output primitives and data types of the PCL XL writer. Each value goes out
// as one write of its tag and payload, composed on the stack: no allocation
// and no formatting on this path, which every drawing call takes.
#include "xl_stream.h"

#include "jobdata.h"
#include "pdev.h"
#include "xl_bytes.h"

#include <cstring>

namespace {


// Array header: tag, then the length datum.
int ArrayHeader(PDEV* pdev, BYTE tag, DWORD count) {
    // The length datum has two bytes at most: 65,535 elements pass, 65,536 fail while the stream
    // is still untouched.
    if (count > 0xFFFF) return XL_FAIL;
    XlBytes h;
    h.u8(tag);
    // 255 elements give the tag, C0, FF; 256 give the tag, C1, 00 01.
    if (count < 256)
        h.u8(XLT_ubyte).u8((BYTE)count);
    else
        h.u8(XLT_uint16).u16((WORD)count);
    return h.Put(pdev);
}

// 16-bit elements, low byte first, in pieces through a stack block.
int Put16Elements(PDEV* pdev, DWORD count, const WORD* values) {
    // NULL is accepted for a count of 0: the loop does not run and the result is success without a
    // write.
    if (count && !values) return XL_FAIL;
    BYTE block[512];
    DWORD done = 0;
    while (done < count) {
        // 256 elements fill the 512-byte block exactly. 600 elements go out as 256, 256 and 88, in
        // writes of 512, 512 and 176 bytes.
        DWORD n = count - done < 256 ? count - done : 256;
        for (DWORD i = 0; i < n; ++i) {
            // Splitting by shift keeps the low byte first whatever the host's byte order: 0x1234
            // becomes 34 12.
            block[2 * i] = (BYTE)values[done + i];
            block[2 * i + 1] = (BYTE)(values[done + i] >> 8);
        }
        // A failed piece ends the run; the header and earlier pieces are already in the stream, so
        // the array there is incomplete.
        if (xl_spool_write(pdev, block, 2 * n) != XL_OK) return XL_FAIL;
        done += n;
    }
    return XL_OK;
}

} // namespace

int xl_spool_write(PDEV* pdev, const void* bytes, DWORD length) {
    if (!pdev) return XL_FAIL;
    // The store takes the length before the bytes, the reverse of this function. Only -1 counts as
    // failure; any other return value is success.
    return jobData_spool_write(pdev->pJobData, length, bytes) == -1 ? XL_FAIL : XL_OK;
}

// One call carries the whole composed value, so this code never stops between a tag and its
// payload.
int XlBytes::Put(PDEV* pdev) const { return xl_spool_write(pdev, b, n); }

int xlputubyte(PDEV* pdev, BYTE value) { return XlBytes().u8(value).Put(pdev); }
int xlputuint16(PDEV* pdev, WORD value) { return XlBytes().u16(value).Put(pdev); }
int xlputuint32(PDEV* pdev, DWORD value) { return XlBytes().u32(value).Put(pdev); }
int xlputbulkdata(PDEV* pdev, DWORD length, const void* bytes) { return xl_spool_write(pdev, bytes, length); }
int xl_tag(PDEV* pdev, BYTE tag) { return xlputubyte(pdev, tag); }

int xl_data_ubyte(PDEV* pdev, BYTE value) { return XlBytes().u8(XLT_ubyte).u8(value).Put(pdev); }
int xl_data_uint16(PDEV* pdev, WORD value) { return XlBytes().u8(XLT_uint16).u16(value).Put(pdev); }
int xl_data_uint32(PDEV* pdev, DWORD value) { return XlBytes().u8(XLT_uint32).u32(value).Put(pdev); }
// The cast keeps the bit pattern, which is the two's complement form: -2 becomes 0xFFFE and is
// written as FE FF.
int xl_data_sint16(PDEV* pdev, SHORT value) { return XlBytes().u8(XLT_sint16).u16((WORD)value).Put(pdev); }
int xl_data_real32(PDEV* pdev, FLOAT value) { return XlBytes().u8(XLT_real32).f32(value).Put(pdev); }

int xl_data_ubyte_xy(PDEV* pdev, BYTE x, BYTE y) { return XlBytes().u8(XLT_ubyte_xy).u8(x).u8(y).Put(pdev); }
int xl_data_uint16_xy(PDEV* pdev, WORD x, WORD y) { return XlBytes().u8(XLT_uint16_xy).u16(x).u16(y).Put(pdev); }
int xl_data_sint16_xy(PDEV* pdev, SHORT x, SHORT y) {
    XlBytes o;
    return xl_value_sint16_xy(o, x, y).Put(pdev);
}
int xl_data_real32_xy(PDEV* pdev, FLOAT x, FLOAT y) { return XlBytes().u8(XLT_real32_xy).f32(x).f32(y).Put(pdev); }

int xl_data_ubyte_box(PDEV* pdev, BYTE left, BYTE top, BYTE right, BYTE bottom) {
    return XlBytes().u8(XLT_ubyte_box).u8(left).u8(top).u8(right).u8(bottom).Put(pdev);
}
int xl_data_sint16_box(PDEV* pdev, SHORT left, SHORT top, SHORT right, SHORT bottom) {
    return XlBytes().u8(XLT_sint16_box).u16((WORD)left).u16((WORD)top).u16((WORD)right).u16((WORD)bottom).Put(pdev);
}

int xl_data_s16or8_xy(PDEV* pdev, LONG x, LONG y) {
    XlBytes o;
    return xl_value_s16or8_xy(o, x, y).Put(pdev);
}

int xl_data_s16or8_box(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
    XlBytes o;
    return xl_value_s16or8_box(o, left, top, right, bottom).Put(pdev);
}

int xl_data_ubyte_array_hdr(PDEV* pdev, DWORD count) { return ArrayHeader(pdev, XLT_ubyte_array, count); }
// Nothing here compares count with the header. A caller that streams the body, in one call or
// several, must supply exactly the number of elements announced, or the following bytes are read
// as part of the array or the array's rest as tags.
int xl_data_ubyte_array_data(PDEV* pdev, DWORD count, const BYTE* values) {
    return xl_spool_write(pdev, values, count);
}
int xl_data_ubyte_array(PDEV* pdev, DWORD count, const BYTE* values) {
    // Both arguments are checked before the header, since a header without its body could not be
    // taken back.
    if (count > 0xFFFF || (count && !values)) return XL_FAIL;
    // A failing half returns -1, which is true for ||, so no body follows a failed header;
    // xl_result turns the truth value back into 0 or -1.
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
    // SHORT and WORD are the signed and unsigned forms of one type, so reading through the cast
    // pointer is allowed and yields the same 16 bits.
    return Put16Elements(pdev, count, (const WORD*)values);
}
int xl_data_sint16_array(PDEV* pdev, DWORD count, const SHORT* values) {
    if (count > 0xFFFF || (count && !values)) return XL_FAIL;
    return xl_result(xl_data_sint16_array_hdr(pdev, count) || xl_data_sint16_array_data(pdev, count, values));
}

int xl_data_stream_array_hdr(PDEV* pdev, DWORD length) {
    if (length > 0xFFFF) return XL_FAIL;
    // Does not go through ArrayHeader, which would shorten the length: a 5-byte name starts with
    // the tag, C1, 05 00, where an ordinary ubyte array would have C0 05.
    return XlBytes().u8(XLT_ubyte_array).u8(XLT_uint16).u16((WORD)length).Put(pdev);
}
int xl_data_stream_array(PDEV* pdev, DWORD length, const BYTE* name) {
    if (length > 0xFFFF || (length && !name)) return XL_FAIL;
    return xl_result(xl_data_stream_array_hdr(pdev, length) || xl_spool_write(pdev, name, length));
}

int xl_attribute(PDEV* pdev, WORD id) {
    return XlBytes().attr(id).Put(pdev);
}

int xl_embeddeddata_hdr(PDEV* pdev, DWORD length) {
    // 255 bytes are announced as FB FF, 256 as FA 00 01 00 00. The long form holds any DWORD, so
    // there is no upper limit to check as there is for arrays.
    if (length < 256) return XlBytes().u8(XLT_embedded_byte).u8((BYTE)length).Put(pdev);
    return XlBytes().u8(XLT_embedded).u32(length).Put(pdev);
}
int xl_embeddeddata_data(PDEV* pdev, DWORD length, const void* bytes) { return xl_spool_write(pdev, bytes, length); }
int xl_embeddeddata(PDEV* pdev, DWORD length, const void* bytes) {
    // Checked ahead of the header for the same reason as in the arrays: a length announced without
    // data would make the reader take later operators as data.
    if (length && !bytes) return XL_FAIL;
    return xl_result(xl_embeddeddata_hdr(pdev, length) || xl_embeddeddata_data(pdev, length, bytes));
}
