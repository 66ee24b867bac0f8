// Paths of the project's real data and small file helpers for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaroy::testing {

// samples/<name>: the real .imq files shipped with the project.
std::string SamplePath(const std::string& name);
// tests/data/<name>.
std::string TestDataPath(const std::string& name);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tessaroy::testing
