// The password scrambler of the fax library: XOR with the system's repeating
// 4-byte key, then standard Base64. Results: 0 ok, -1 a null pointer, -2 a
// length or size below 1, -3 the destination too small, -10 no key.
//
// The key is the machine's setting ORU_KEY_REGISTRY_VALUE (REG_BINARY, 4
// bytes) under HKEY_LOCAL_MACHINE\ORU_KEY_REGISTRY_PATH, written when the
// package is installed.
#pragma once

#include "win32.h"

#define ORU_KEY_REGISTRY_PATH u"SOFTWARE\\Vesk Quelm\\VQ Printer Driver Data"
#define ORU_KEY_REGISTRY_VALUE u"PasswordKey"

int OruEncrypt(const BYTE* src, int length, BYTE* dst, int* written, int size);
int OruBinToB64(const BYTE* src, int length, char* dst, int* written, int size);
// The password's bytes up to its NUL, scrambled into a zeroed 51-byte buffer
// and encoded into out (NUL-terminated); 0 or the failing step's code. An
// empty password fails with -2.
int OruEncryptAndBinToB64(const char* password, char* out, int outSize);
