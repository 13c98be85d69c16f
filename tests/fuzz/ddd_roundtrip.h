// The round-trip properties of the DDD tools, shared by the dumper's and the
// compiler's fuzz targets: a pair the dumper reads without a fault prints as
// a source that compiles without a fault, to files that dump to that same
// source again; and files the compiler laid out compile back to the same
// bytes. (Files laid out otherwise, say with a table elsewhere than the
// compiler puts it, can be sound and still come back in the compiler's
// layout: the dump keeps what the reader reads, not where it lay.) A
// broken property aborts with what differed.
#pragma once

#include "dddt_model.h"

namespace mrlfuzz {

// Dumps the pair (companion NULL: none) and, when the dump names no fault,
// recompiles the printed source and dumps that again; with sameBytes the
// recompiled files must also equal the given ones.
void CheckDumpRecompiles(const dddt::Bytes& main, const dddt::Bytes* companion, bool sameBytes);

} // namespace mrlfuzz
