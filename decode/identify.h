// Telling an .imq file by its content alone, whatever its name: a PDS label in the record
// framing that names the compression this decoder reads. Other archives also call their
// files .imq (Mars Global Surveyor's camera products, the comet Halley volumes' previous-
// pixel files) and code them otherwise; those are not ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/label_model.h"

namespace tessaroy {

// The compression of the Viking Orbiter and Voyager files: first differences, Huffman coded.
inline constexpr char kImqEncoding[] = "HUFFMAN_FIRST_DIFFERENCE";

// A real label ends within its first few kilobytes (at most 100 records of 80 characters);
// a reader that asks whether a file is ours need not read more than this.
inline constexpr size_t kIdentifyBytes = 65536;

// Whether the first record of a file, in the record framing, starts with a PDS opening
// (after blanks or comments, in any letter case): the Viking or Voyager SFDU header
// ("CCSD3ZF...", "NJPL1I00PDS...") or PDS_VERSION_ID. Reads the first bytes of `head`
// alone and parses nothing: what a reader asked about every file it meets (GDAL's drivers
// are) can afford for files that are not ours. Every file IsImqFile takes passes it.
bool StartsWithPdsOpening(std::span<const uint8_t> head);

// Whether a file's first bytes open a PDS label in the record framing: the first record
// holds a statement whose keyword names the standard (an SFDU header such as
// "CCSD3ZF0000100000001NJPL3IF0PDS200000001", or PDS_VERSION_ID). A cheap first test on
// whatever a reader has at hand; the first record is all it looks at.
bool OpensAsPdsLabel(std::span<const uint8_t> head);

// Whether the label gives ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE, in its IMAGE object as
// the Viking and Voyager labels do, or at its top level. Any letter case, with or without
// quotes.
bool NamesImqEncoding(const LabelModel& label);

// Both, on a file's first bytes (its label to END, or kIdentifyBytes of it).
bool IsImqFile(std::span<const uint8_t> head);

}  // namespace tessaroy
