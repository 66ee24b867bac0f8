/*
 * Builds paths under the source directory set at compile time, and reads or writes whole files in
 * binary mode so that line ends and NUL bytes pass unchanged. A file that cannot be opened for
 * reading, or a failed write, throws std::runtime_error with its path.
 */
#include "support/test_data.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessaroy::testing {

std::string SamplePath(const std::string& name) { return std::string(TESSAROY_SOURCE_DIR) + "/samples/" + name; }

std::string TestDataPath(const std::string& name) {
  return std::string(TESSAROY_SOURCE_DIR) + "/tests/data/" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tessaroy::testing
