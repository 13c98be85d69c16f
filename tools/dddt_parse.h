// The DDD source parser: a source text (docs/ddd-source.md) into the model
// of a DDD pair, with option items numbered, item lists filled and every
// text encoded in the source's code page. It checks the grammar, the ranges
// of numbers and which fields the file's format holds; references between
// records are checked afterwards (dddt_check.h).
#pragma once

#include "dddt_lexer.h"
#include "dddt_model.h"

#include <string>

namespace dddt {

struct ParseOptions {
    std::string folder; // where `file "name"` blocks are read from
};

// Throws SourceError at the first fault.
Pair ParseSource(const std::string& source, const ParseOptions& options);

// One damage directive given outside the source ("main truncate 100",
// "paper 9 cut 12", "item 14 3 offset +2"): the same words as a `damage`
// line of the file block or record. Throws SourceError (line 0).
void ApplyDamage(Pair& pair, const std::string& directive);

// Whether a code page is one the tools can convert.
bool KnownCodePage(uint32_t codePage);

} // namespace dddt
