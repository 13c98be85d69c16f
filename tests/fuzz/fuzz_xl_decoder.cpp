// The tests' PCL XL decoder (tests/support/xl_decoder.h) through its public
// decode entries, and the readable form of what it decoded.
//
// Input: u8 options (bit 0: a stream header line first, bit 1: a universal
// exit ends the stream), then the bytes.
#include "xl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    mrltest::xl::Options options;
    options.expectHeader = (data[0] & 1) != 0;
    options.stopAtUel = (data[0] & 2) != 0;
    mrltest::xl::Stream s = mrltest::xl::Decode(data, size, 1, options);
    volatile size_t sink = s.names().size();
    // The readable form of a short stream (a long one's text only costs time).
    if (size <= 4096) sink = sink + s.str().size();
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    sink = sink + mrltest::xl::DecodeOps(bytes).ops.size();
    sink = sink + mrltest::xl::DecodeStream(bytes).ops.size();
    (void)sink;
    return 0;
}
