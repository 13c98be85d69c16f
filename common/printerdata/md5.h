// MD5 message digest (RFC 1321), the hash that names a printer's identity.
// The state lives with its caller, so digests may be made on any number of
// threads at once. It is no security primitive and is used for nothing else.
#pragma once

#include "win32.h"

#define MD5_DIGEST_BYTES 16
#define MD5_BLOCK_BYTES 64

// One digest in progress.
struct md5_state {
    DWORD abcd[4];               // the four chaining words A, B, C, D
    ULONGLONG bits;              // message length so far, in bits (modulo 2^64)
    BYTE pending[MD5_BLOCK_BYTES]; // bytes of the block being filled
};

// Starts a digest.
void md5_init(md5_state* state);
// Runs one 64-byte block through the compression function.
void md5_process(md5_state* state, const BYTE block[MD5_BLOCK_BYTES]);
// Adds `length` bytes of message.
void md5_append(md5_state* state, const BYTE* data, DWORD length);
// Pads the message, writes the 16-byte digest (A, B, C, D, each low byte
// first) and leaves the state spent: md5_init starts it again.
void md5_finish(md5_state* state, BYTE digest[MD5_DIGEST_BYTES]);
