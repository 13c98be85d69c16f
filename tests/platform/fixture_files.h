// The built fixtures of the module and resource tests (tests/platform/fixtures),
// read so that a test can place copies of them in its machine root.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace mrltest {

// The bytes of a built fixture: "mrlfixture.so" (the test module with
// embedded resources) or "mrlfixture.res" (the same resources alone).
inline std::string FixtureBytes(const char* name) {
    std::ifstream f(std::string(MRL_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace mrltest
