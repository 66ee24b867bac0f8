// The two fuzz entry points, shared by the libFuzzer programs and the replay program.
//
// One input carries up to two files for the same state object, separated by kNextFile, so
// that whatever one file leaves behind meets the next. Without the separator the second
// file is the input read backwards. The render target also takes its switches and
// adjustments from the input's last kControlBytes bytes (the file keeps them too).
//
// Both entry points abort on a broken invariant; a crash, a sanitizer report or an abort
// is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaroy::fuzz {

inline constexpr std::string_view kNextFile = "#TESSAROY-NEXT-FILE#";
inline constexpr size_t kControlBytes = 8;

// The first and second file of an input (see above).
std::pair<std::span<const uint8_t>, std::vector<uint8_t>> SplitFiles(std::span<const uint8_t> input);

// Decodes each file with the table and the walk line decoder in two decoders and checks
// that they agree on the status, the picture and everything the render pipeline reads.
void FuzzDecode(std::span<const uint8_t> input);

// Loads each file into one ImageState and renders it with the switches and adjustments the
// control bytes give, then steps through a few toolbar changes and "Original Image".
void FuzzRender(std::span<const uint8_t> input);

// Reads the input as a file's label (its records by their length fields) and as label
// records split at line feeds, then asks every lookup: each must agree with the
// statements, and the facts read from them must be whole (a finite exposure, say).
void FuzzLabel(std::span<const uint8_t> input);

}  // namespace tessaroy::fuzz
