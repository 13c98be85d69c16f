// The password scrambler of the fax library: XOR with the system's repeating
// 4-byte key, then standard Base64. Results: 0 ok, -1 a null pointer, -2 a
// length or size below 1, -3 the destination too small.
#pragma once

#include "win32.h"

int OruEncrypt(const BYTE* src, int length, BYTE* dst, int* written, int size);
int OruBinToB64(const BYTE* src, int length, char* dst, int* written, int size);
// The password's bytes up to its NUL, scrambled into a zeroed 51-byte buffer
// and encoded into out (NUL-terminated); 0 or the failing step's code. An
// empty password fails with -2.
int OruEncryptAndBinToB64(const char* password, char* out, int outSize);
