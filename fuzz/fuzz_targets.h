// The fuzz entry points, shared by the libFuzzer programs and the replay program.
//
// The whole-file targets (decode, render) take whole files, for long runs; the fast ones
// (line, layout, label, writers) each the smallest unit that holds a rule.
//
// One input of the whole-file targets carries up to two files for the same state object,
// separated by kNextFile, so that whatever one file leaves behind meets the next. Without
// the separator the second file is the input read backwards. The render, layout and
// writers targets also take their switches and sizes from the input's last kControlBytes
// bytes (the file keeps them too).
//
// Every entry point aborts on a broken invariant; a crash, a sanitizer report or an abort
// is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaroy {
class LabelModel;
struct Picture;
}

namespace tessaroy::fuzz {

inline constexpr std::string_view kNextFile = "#TESSAROY-NEXT-FILE#";
inline constexpr size_t kControlBytes = 8;

// The first and second file of an input (see above).
std::pair<std::span<const uint8_t>, std::vector<uint8_t>> SplitFiles(std::span<const uint8_t> input);

// Decodes each file with the table decoder through one CarryOver (as the viewer does) and
// with the literal walk in a decoder of its own that carries over alike, and the second
// file afresh (as the converter does) against a new walk: each pair must agree on the
// status, the picture, every line's source and everything found out about the file, and
// each picture must be whole (CheckPicture).
void FuzzDecode(std::span<const uint8_t> input);

// Decodes each file as the viewer does (the second with what the first left), loads it
// into one ImageState and renders it with the switches and adjustments the control bytes
// give, then steps through a few toolbar changes and "Original Image".
void FuzzRender(std::span<const uint8_t> input);

// Reads the input as a file's label (its records by their length fields) and as label
// records split at line feeds, then asks every lookup: each must agree with the
// statements, and the facts read from them must be whole (a finite exposure, say). Each
// label is then written as a PDS3 label and read again (CheckLabelWrittenBack).
void FuzzLabel(std::span<const uint8_t> input);

// ---- The fast targets (fast_targets.cpp) --------------------------------------------

// The line decoder alone. The input's first kLineHeaderBytes bytes: how many histogram
// records follow (1 + byte 0 % 3) and the values a line codes (1 + (byte 1 + 256 x byte
// 2) % 1204); then records as a file frames them, the histogram's first and up to
// kFuzzLines line records after them. The tree built from the histogram must be a prefix
// code over exactly the symbols that take part; each line is decoded by the table and by
// the literal walk, and again with its codes started at each of the 8 bits of a byte,
// and both must agree on every sample and on the values and bytes used.
inline constexpr size_t kLineHeaderBytes = 3;
inline constexpr int kFuzzLines = 4;
// Line records may run this far past the input's end (zero bytes follow it, as behind a
// file); the target stops at the first that runs further.
inline constexpr int64_t kLineSlackBytes = 64;
void FuzzLine(std::span<const uint8_t> input);

// The record reader and the layout a label names, on small pictures: inputs whose label
// gives LINES and LINE_SAMPLES (in its IMAGE object) of at most kMostLayoutSide are
// decoded, others are passed over. A layout taken must fit and keep its records in order;
// the picture, its histogram and the report agree with what the decode found; the render
// pipeline's frame with every switch off is the picture itself, and with the switches and
// adjustments of the input's last bytes it is a whole BMP of the picture's size. (The
// line target compares the two line decoders; the whole-file ones do on whole files.)
inline constexpr int64_t kMostLayoutSide = 64;
void FuzzLayout(std::span<const uint8_t> input);

// The PDS3 and FITS writers fed the facts of a label: the input is the file's label, then
// after kNextFile the source file's name (at most kMostNameBytes bytes); its last bytes
// set the picture's size (up to 64 x 8) and whether processing is named. The PDS3 label
// must read back through our reader (CheckLabelWrittenBack's rules) and through a strict
// ODL reader, the two agreeing; cfitsio must read every FITS header card, the picture and
// each fact back as written.
inline constexpr size_t kMostNameBytes = 255;
void FuzzWriters(std::span<const uint8_t> input);

// The GDAL driver (gdal_target.cpp, built with it): the input as a file in GDAL's memory
// file system, opened with the IMQ driver alone. An open must come only for a file the
// driver's identification takes and our decoder decodes; the band, read whole and as a
// window at its far corner, must be the decoded picture, and the metadata whole text.
// kSmall, the fuzzer's, opens an .imq file only where its label names a layout of at
// most kMostLayoutSide a side (a whole Viking picture decodes twice in 10 ms; the decode
// and render targets take those), and anything else the driver must decline; kAll, the
// replay's, opens every file.
enum class GdalFiles { kSmall, kAll };
void FuzzGdal(std::span<const uint8_t> input, GdalFiles files = GdalFiles::kSmall);

// The label written as a PDS3 label and read again by our reader: it ends, it states its
// own records and picture, and each statement it carries from `label` comes back in
// order under its keyword with its value, in its own kind or as text that holds it.
void CheckLabelWrittenBack(const LabelModel& label);

// A decoded picture is whole: its size is its layout's, a layout taken from a label fits
// the decoder, the histogram and sum count its samples, the lines not in the file are the
// last ones, and its problems name exactly what was found, each in words.
void CheckPicture(const Picture& picture);

// Aborts with `what` on stderr: a broken invariant, which the fuzzer reports as a crash.
[[noreturn]] void Broken(const char* what);
void Require(bool condition, const char* what);

}  // namespace tessaroy::fuzz
