// The PCL XL writer's output primitives and data types: every byte of PCL XL
// goes through xl_spool_write into the job data store of the PDEV; the
// writer keeps no buffer of its own. Multi-byte values are written low byte
// first, real32 as an IEEE 754 single. The operators built from these are in
// the other xl_ modules.
//
// Error model of the whole writer: every function returns 0, or -1 as soon
// as a byte fails to reach the job data store (or its arguments are
// unusable). Nothing is undone: bytes already written stay in the stream.
#pragma once

#include "win32.h"

struct PDEV;

constexpr int XL_OK = 0;
constexpr int XL_FAIL = -1;

// The result of a chain of writes joined with ||, which stops at the first
// that fails.
constexpr int xl_result(bool failed) { return failed ? XL_FAIL : XL_OK; }

// Passes the bytes to the job data store; 0, or -1 when the store failed.
int xl_spool_write(PDEV* pdev, const void* bytes, DWORD length);
int xlputubyte(PDEV* pdev, BYTE value);
int xlputuint16(PDEV* pdev, WORD value);
int xlputuint32(PDEV* pdev, DWORD value);
// Raw bytes (also the text lines of the job header).
int xlputbulkdata(PDEV* pdev, DWORD length, const void* bytes);
// One raw tag byte (operators, EndStream).
int xl_tag(PDEV* pdev, BYTE tag);

// Scalars: the tag and the value.
int xl_data_ubyte(PDEV* pdev, BYTE value);
int xl_data_uint16(PDEV* pdev, WORD value);
int xl_data_uint32(PDEV* pdev, DWORD value);
int xl_data_sint16(PDEV* pdev, SHORT value);
int xl_data_real32(PDEV* pdev, FLOAT value);
// Pairs and boxes.
int xl_data_ubyte_xy(PDEV* pdev, BYTE x, BYTE y);
int xl_data_uint16_xy(PDEV* pdev, WORD x, WORD y);
int xl_data_sint16_xy(PDEV* pdev, SHORT x, SHORT y);
int xl_data_real32_xy(PDEV* pdev, FLOAT x, FLOAT y);
int xl_data_ubyte_box(PDEV* pdev, BYTE left, BYTE top, BYTE right, BYTE bottom);
int xl_data_sint16_box(PDEV* pdev, SHORT left, SHORT top, SHORT right, SHORT bottom);
// An integer point or box: the ubyte form when every value lies in 0..255,
// else sint16 (the values must fit sint16: callers bring them into range).
int xl_data_s16or8_xy(PDEV* pdev, LONG x, LONG y);
int xl_data_s16or8_box(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);

// Arrays: the tag, the length datum (C0 and a byte below 256 elements, else
// C1 and a uint16), then the elements. At most 65,535 elements: a larger
// count fails before anything is written. The _hdr / _data halves let a
// caller stream the body separately.
int xl_data_ubyte_array(PDEV* pdev, DWORD count, const BYTE* values);
int xl_data_ubyte_array_hdr(PDEV* pdev, DWORD count);
int xl_data_ubyte_array_data(PDEV* pdev, DWORD count, const BYTE* values);
int xl_data_uint16_array(PDEV* pdev, DWORD count, const WORD* values);
int xl_data_uint16_array_hdr(PDEV* pdev, DWORD count);
int xl_data_uint16_array_data(PDEV* pdev, DWORD count, const WORD* values);
int xl_data_sint16_array(PDEV* pdev, DWORD count, const SHORT* values);
int xl_data_sint16_array_hdr(PDEV* pdev, DWORD count);
int xl_data_sint16_array_data(PDEV* pdev, DWORD count, const SHORT* values);
// Stream names: a ubyte array whose length is always the uint16 form.
int xl_data_stream_array_hdr(PDEV* pdev, DWORD length);
int xl_data_stream_array(PDEV* pdev, DWORD length, const BYTE* name);

// An attribute id: F8 and a byte below 256, else F9 and a uint16.
int xl_attribute(PDEV* pdev, WORD id);

// Embedded data: FB and a byte length below 256, else FA and a uint32
// length; then the bytes.
int xl_embeddeddata(PDEV* pdev, DWORD length, const void* bytes);
int xl_embeddeddata_hdr(PDEV* pdev, DWORD length);
int xl_embeddeddata_data(PDEV* pdev, DWORD length, const void* bytes);
