// The three Voyager pictures in samples/ and what independent decoders agree they decode
// to (samples/README.md): the SHA-256 and the byte sum of the 800 x 800 picture.
#pragma once

#include <array>
#include <cstdint>

namespace tessaroy::testing {

struct VoyagerSample {
  const char* name;
  const char* file;
  const char* sha256;
  uint64_t sum;
};

inline constexpr std::array<VoyagerSample, 3> kVoyagerSamples = {{
    {"Europa", "C2064910.IMQ", "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300", 37'178'750},
    {"Neptune", "c0896631.imq", "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433", 13'325'596},
    {"SaturnRings", "c3495731.imq", "955d085b1c6d764266eef7a7c5f23c473eb2a39abd317f7f37721c894b57c9dd", 54'057'589},
}};

}  // namespace tessaroy::testing
