// Texts of the DDD tools: conversions between the source's UTF-8 and a code
// page's 8-bit bytes (through the platform stand-in, so that the tools and
// the driver agree on every byte), the forms of a stored string, and the
// literals the source and the dumps write (quoted texts, hex blocks).
#pragma once

#include "dddt_model.h"

#include <string>

namespace dddt {

// UTF-8 text to the code page's bytes (no terminator); false with a reason
// when the text is not UTF-8 or a character has no form in the code page.
bool EncodeText(uint32_t codePage, const std::string& utf8, Bytes& out, std::string& why);
// The code page's bytes to UTF-8; false unless they decode and encode back
// to exactly the same bytes (so that printing them as text loses nothing).
bool DecodeText(uint32_t codePage, const Bytes& in, std::string& utf8);

// A stored string of plain text: every byte complemented, then the
// complemented NUL.
Bytes StorePlain(const Bytes& text);
// A string-resource reference: the complemented fallback with its NUL, the
// library number, the string id and a 0 byte.
Bytes StoreReference(const Bytes& fallback, uint16_t library, uint16_t stringId);

// What a stored string's bytes hold, as the dumper names them.
struct StoredForm {
    enum Kind { Empty, Plain, Reference, Raw } kind = Raw;
    Bytes text;            // Plain: the text; Reference: the fallback
    uint16_t library = 0;  // Reference
    uint16_t stringId = 0; // Reference
};
// Empty for no bytes; Plain for a complemented text with its NUL and no NUL
// inside; Reference for a well-formed reference whose fallback is plain;
// Raw for anything else.
StoredForm ClassifyStored(const Bytes& stored);

// A source literal: the text between double quotes with \\ \" \n \r \t and
// \xHH (U+00HH) for the other control characters.
std::string QuoteText(const std::string& utf8);
// x"..." with the bytes in hexadecimal, 32 bytes to a line; lines after the
// first start with `indent`.
std::string HexBlock(const Bytes& bytes, const std::string& indent);
// "0x" and at least `digits` hexadecimal digits.
std::string HexNumber(uint64_t value, int digits = 1);

} // namespace dddt
