// Attributes: the value, then the id.
#include "xl_attr.h"

#include "xl_stream.h"

#include <cstring>

namespace {
// The value is written while the arguments of this call are evaluated, so it is always in the
// stream before the id. If that write failed, the id is not written, and whatever the error code
// was, the caller gets XL_FAIL.
int Then(int valueResult, PDEV* pdev, WORD id) {
    return valueResult != XL_OK ? XL_FAIL : xl_attribute(pdev, id);
}
} // namespace

int xl_attr_ubyte(PDEV* pdev, WORD id, BYTE value) { return Then(xl_data_ubyte(pdev, value), pdev, id); }
int xl_attr_uint16(PDEV* pdev, WORD id, WORD value) { return Then(xl_data_uint16(pdev, value), pdev, id); }
int xl_attr_uint32(PDEV* pdev, WORD id, DWORD value) { return Then(xl_data_uint32(pdev, value), pdev, id); }
int xl_attr_sint16(PDEV* pdev, WORD id, SHORT value) { return Then(xl_data_sint16(pdev, value), pdev, id); }
int xl_attr_real32(PDEV* pdev, WORD id, FLOAT value) { return Then(xl_data_real32(pdev, value), pdev, id); }
int xl_attr_uint16_xy(PDEV* pdev, WORD id, WORD x, WORD y) { return Then(xl_data_uint16_xy(pdev, x, y), pdev, id); }
int xl_attr_sint16_xy(PDEV* pdev, WORD id, SHORT x, SHORT y) { return Then(xl_data_sint16_xy(pdev, x, y), pdev, id); }
int xl_attr_real32_xy(PDEV* pdev, WORD id, FLOAT x, FLOAT y) { return Then(xl_data_real32_xy(pdev, x, y), pdev, id); }
int xl_attr_s16or8_xy(PDEV* pdev, WORD id, LONG x, LONG y) { return Then(xl_data_s16or8_xy(pdev, x, y), pdev, id); }
int xl_attr_s16or8_box(PDEV* pdev, WORD id, LONG left, LONG top, LONG right, LONG bottom) {
    return Then(xl_data_s16or8_box(pdev, left, top, right, bottom), pdev, id);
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
    // Null is refused before anything is written. The length excludes the terminating zero, so
    // "abc" goes out as an array of 3 bytes, and an empty string passes a count of 0.
    if (!text) return XL_FAIL;
    return xl_attr_ubyte_array(pdev, id, (DWORD)strlen(text), (const BYTE*)text);
}
// In PCL XL an operator takes the attributes that precede it, so the xl_attr_ calls for it must
// all come first.
int xl_operator(PDEV* pdev, BYTE op) { return xl_tag(pdev, op); }
