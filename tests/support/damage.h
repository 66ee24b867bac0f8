// Damaged and foreign copies of .imq files, made the way files get damaged: cut short,
// a record emptied or shortened, the record framing lost, a label entry changed, or a
// file of another kind under an .imq name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/imq_writer.h"

namespace tessaroy::testing {

using Bytes = std::vector<uint8_t>;

// Offset of record `number` (from 1): its length field.
inline size_t RecordAt(const Bytes& file, int number) {
  size_t at = 0;
  for (int r = 1; r < number; ++r) {
    const size_t n = file[at] + 256u * file[at + 1];
    at += 2 + n + n % 2;
  }
  return at;
}

inline size_t LengthAt(const Bytes& file, size_t at) { return file[at] + 256u * file[at + 1]; }

inline Bytes Cut(Bytes file, size_t length) {
  file.resize(std::min(length, file.size()));
  return file;
}

// Record `number` keeps its framing but only the first half of its data.
inline Bytes HalveRecord(const Bytes& file, int number) {
  const size_t at = RecordAt(file, number);
  const size_t n = LengthAt(file, at);
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  AppendRecord(out, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 2),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 2 + n / 2)));
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 2 + n + n % 2), file.end());
  return out;
}

// Every data byte of record `number` zero.
inline Bytes ZeroRecord(Bytes file, int number) {
  const size_t at = RecordAt(file, number);
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at + 2), LengthAt(file, at), uint8_t{0});
  return file;
}

// Record `number`'s length field two more: the framing is lost from there on.
inline Bytes LengthenRecord(Bytes file, int number) {
  file[RecordAt(file, number)] += 2;
  return file;
}

// Replaces the first `from` in the file's first 4,000 bytes (its label) by `to`, of the
// same length; throws std::invalid_argument when that cannot be done.
inline Bytes EditLabel(Bytes file, const std::string& from, const std::string& to) {
  if (from.size() != to.size()) throw std::invalid_argument("a label edit must keep the length");
  const auto end = file.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(4000, file.size()));
  const auto at = std::search(file.begin(), end, from.begin(), from.end());
  if (at == end) throw std::invalid_argument("not in the label: " + from);
  std::copy(to.begin(), to.end(), at);
  return file;
}

// A PNG signature and header, then bytes that look like compressed data.
inline Bytes ForeignPng() {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
               0,    0,   3,   0,   0,    0,    2,    0,    8, 0, 0, 0,  0,   0x3C, 0x8E, 0x21, 0xD5};
  uint32_t x = 5;
  for (int i = 0; i < 40000; ++i) {
    x = x * 1103515245u + 12345u;
    png.push_back(static_cast<uint8_t>(x >> 23));
  }
  return png;
}

// Plain text under an .imq name.
inline Bytes TextFile() {
  const std::string line = "Notes on the Voyager encounters, not a picture.\n";
  Bytes text;
  for (int i = 0; i < 3000; ++i) text.insert(text.end(), line.begin(), line.end());
  return text;
}

}  // namespace tessaroy::testing
