// Attributes: the value, then the id. A scalar, point or box attribute is
// composed whole and written once; arrays go out as their value, then the id.
#include "xl_attr.h"

#include "xl_bytes.h"
#include "xl_stream.h"

#include <cstring>

namespace {
// Array values vary in length and so cannot be composed in the 16-byte XlBytes; the id follows in
// a write of its own. If the value failed, XL_FAIL is returned and no id is sent.
int Then(int valueResult, PDEV* pdev, WORD id) {
    return valueResult != XL_OK ? XL_FAIL : xl_attribute(pdev, id);
}
} // namespace

// A scalar, point or box value and its id go out in one write.
int xl_attr_ubyte(PDEV* pdev, WORD id, BYTE value) { return XlBytes().u8(XLT_ubyte).u8(value).attr(id).Put(pdev); }
int xl_attr_uint16(PDEV* pdev, WORD id, WORD value) {
    return XlBytes().u8(XLT_uint16).u16(value).attr(id).Put(pdev);
}
int xl_attr_uint32(PDEV* pdev, WORD id, DWORD value) {
    return XlBytes().u8(XLT_uint32).u32(value).attr(id).Put(pdev);
}
int xl_attr_sint16(PDEV* pdev, WORD id, SHORT value) {
    // The cast keeps the bit pattern: -2 becomes 0xFFFE and goes out low byte first, FE then FF.
    return XlBytes().u8(XLT_sint16).u16((WORD)value).attr(id).Put(pdev);
}
int xl_attr_real32(PDEV* pdev, WORD id, FLOAT value) {
    return XlBytes().u8(XLT_real32).f32(value).attr(id).Put(pdev);
}
int xl_attr_uint16_xy(PDEV* pdev, WORD id, WORD x, WORD y) {
    return XlBytes().u8(XLT_uint16_xy).u16(x).u16(y).attr(id).Put(pdev);
}
int xl_attr_sint16_xy(PDEV* pdev, WORD id, SHORT x, SHORT y) {
    // The buffer needs a name because the xl_value_ helpers take a non-const reference, which a
    // temporary cannot bind to.
    XlBytes o;
    return xl_value_sint16_xy(o, x, y).attr(id).Put(pdev);
}
int xl_attr_real32_xy(PDEV* pdev, WORD id, FLOAT x, FLOAT y) {
    return XlBytes().u8(XLT_real32_xy).f32(x).f32(y).attr(id).Put(pdev);
}
int xl_attr_s16or8_xy(PDEV* pdev, WORD id, LONG x, LONG y) {
    XlBytes o;
    // (10, 200) goes out as two unsigned bytes, (10, 256) or (-1, 5) as two sint16. Wider
    // coordinates lose their high bits in the cast, so they must lie in the sint16 range already.
    return xl_value_s16or8_xy(o, x, y).attr(id).Put(pdev);
}
int xl_attr_s16or8_box(PDEV* pdev, WORD id, LONG left, LONG top, LONG right, LONG bottom) {
    XlBytes o;
    // XlBytes does not check its bounds. The longest run here is a sint16 box with a two-byte id:
    // 1 + 8 + 3 = 12 of 16 bytes.
    return xl_value_s16or8_box(o, left, top, right, bottom).attr(id).Put(pdev);
}
int xl_attr_ubyte_array(PDEV* pdev, WORD id, DWORD count, const BYTE* values) {
    return Then(xl_data_ubyte_array(pdev, count, values), pdev, id);
}
int xl_attr_uint16_array(PDEV* pdev, WORD id, DWORD count, const WORD* values) {
    return Then(xl_data_uint16_array(pdev, count, values), pdev, id);
}
int xl_attr_sint16_array(PDEV* pdev, WORD id, DWORD count, const SHORT* values) {
    return Then(xl_data_sint16_array(pdev, count, values), pdev, id);
}
int xl_attr_text(PDEV* pdev, WORD id, const char* text) {
    // Tested before strlen, which must not be given NULL; an empty text becomes an array of count
    // 0.
    if (!text) return XL_FAIL;
    return xl_attr_ubyte_array(pdev, id, (DWORD)strlen(text), (const BYTE*)text);
}
int xl_operator(PDEV* pdev, BYTE op) { return xl_tag(pdev, op); }
