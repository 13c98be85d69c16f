// The dumper's reader: the bytes of a DDD main file and its companion into
// the model, with every read bounded by the file and every inconsistency
// named: lengths that disagree with what they count, offsets outside the
// file, records that run past it, references to records that are not there.
// It is written from the file format alone and shares no code with the
// driver's reader, so that each checks the other.
#pragma once

#include "dddt_model.h"

#include <string>
#include <vector>

namespace dddt {

struct Diagnostic {
    std::string file;    // "main" or "companion"
    std::string message;
};

struct Decoded {
    Pair pair;
    std::vector<Diagnostic> diagnostics; // empty for a sound pair
};

// The companion file name in a main file's header, as its 8-bit bytes
// (empty when there is none or the header is short).
std::string CompanionNameOf(const Bytes& main);

// `companion` is NULL when the main file names no companion or it could not
// be read (which is a diagnostic when one is named). Texts stay bytes: the
// code page only matters for printing.
Decoded Decode(const Bytes& main, const Bytes* companion);

} // namespace dddt
