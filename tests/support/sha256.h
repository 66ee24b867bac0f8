// SHA-256 of a byte string, as lower-case hex: for comparing decoded pictures with the
// checksums that independent decoders give for the real files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tessaroy::testing {

std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace tessaroy::testing
