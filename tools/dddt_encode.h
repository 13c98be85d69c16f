// The DDD encoder: the model of a pair into the bytes of its main file and
// companion. It lays each file out as header, printer information, category
// directory, the 21 offset tables and the record bodies (by category in
// directory order, table order within), and computes every length, count and
// offset; the damage a source asks for is applied last.
#pragma once

#include "dddt_lexer.h"
#include "dddt_model.h"

namespace dddt {

// Where one record landed.
struct Placed {
    size_t record; // index in Pair::records
    uint32_t offset; // of its 4-byte prefix, in the file that holds it
    uint32_t size;   // bytes written for it (prefix included)
};

struct FileImage {
    bool write = false;        // the file exists and is not omitted
    Bytes bytes;
    uint32_t infoLength = 0;   // item 0 as computed (before damage)
    uint32_t directory = 0;    // offset of the category directory
    uint32_t table[24] = {};   // offset O of each category's table (its list length; the count is at O + 4)
};

struct Encoded {
    FileImage main, companion;
    std::vector<Placed> places; // one per record, in Pair::records order
};

// Throws SourceError (at the record's line) when something does not fit its
// field, such as a text longer than 65535 bytes.
Encoded Encode(const Pair& pair);

} // namespace dddt
