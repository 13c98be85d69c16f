// Consistency checks of a DDD pair that the grammar cannot see: references
// between records (size data, option items, constraint positions, icons,
// images, grouped values, papers), ids that must be unique or equal their
// positions, and records the reader is known to refuse. The compiler reports
// them as errors of the source; the dumper as damage of the files.
#pragma once

#include "dddt_model.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace dddt {

constexpr size_t kNoRecord = std::numeric_limits<size_t>::max();

struct Problem {
    size_t record = kNoRecord; // index in Pair::records; kNoRecord for the files
    int line = 0;              // source line, 0 for decoded files
    std::string message;       // names the record ("paper 9: ...")
};

std::vector<Problem> CheckPair(const Pair& pair);

// How messages name a record: "paper 9", "option 8", "item 3 of category 14".
std::string RecordName(const Record& r);

// The version text grammar of the header: true with the packed version, or
// false with the reason the reader refuses the text.
bool ParseVersionText(const Bytes& field, uint32_t* packed, std::string* why);

} // namespace dddt
