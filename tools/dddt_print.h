// The canonical source text of a DDD pair: what the dumper prints and what
// `dddc --canonical` prints for a source, so that the two can be compared
// line for line. Parsing the text gives the same pair again. Fields at their
// defaults are left out; texts, metrics blocks and bitmaps take their
// readable forms whenever those give back the same bytes, hex blocks else.
#pragma once

#include "dddt_model.h"

#include <string>

namespace dddt {

// With `withDamage` the source's damage directives are printed too (a
// decoded pair has none).
std::string PrintPair(const Pair& pair, bool withDamage = true);

} // namespace dddt
