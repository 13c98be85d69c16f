// Attributes of the PCL XL writer: a value of one data type followed by its
// attribute id, the unit every operator is built from. Results as in
// xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

int xl_attr_ubyte(PDEV* pdev, WORD id, BYTE value);
int xl_attr_uint16(PDEV* pdev, WORD id, WORD value);
int xl_attr_uint32(PDEV* pdev, WORD id, DWORD value);
int xl_attr_sint16(PDEV* pdev, WORD id, SHORT value);
int xl_attr_real32(PDEV* pdev, WORD id, FLOAT value);
int xl_attr_uint16_xy(PDEV* pdev, WORD id, WORD x, WORD y);
int xl_attr_sint16_xy(PDEV* pdev, WORD id, SHORT x, SHORT y);
int xl_attr_real32_xy(PDEV* pdev, WORD id, FLOAT x, FLOAT y);
int xl_attr_s16or8_xy(PDEV* pdev, WORD id, LONG x, LONG y);
int xl_attr_s16or8_box(PDEV* pdev, WORD id, LONG left, LONG top, LONG right, LONG bottom);
int xl_attr_ubyte_array(PDEV* pdev, WORD id, DWORD count, const BYTE* values);
int xl_attr_uint16_array(PDEV* pdev, WORD id, DWORD count, const WORD* values);
int xl_attr_sint16_array(PDEV* pdev, WORD id, DWORD count, const SHORT* values);
// A NUL-terminated 8-bit text as a ubyte array without its terminator.
int xl_attr_text(PDEV* pdev, WORD id, const char* text);
// An operator without attributes: its tag alone.
int xl_operator(PDEV* pdev, BYTE op);

// An angle attribute's value within the -360..360 the format takes: a larger
// one folded by whole turns, keeping its sign (450 gives 90, -450 gives -90,
// 360 stays 360).
inline int xl_fold_angle(int angle) {
    if (angle > 360) return (angle - 1) % 360 + 1;
    if (angle < -360) return -((-angle - 1) % 360 + 1);
    return angle;
}
