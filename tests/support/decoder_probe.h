// The decoder's working state and steps, for the tests that check the record stream, the
// tree and the line decoder step by step, for the fuzz targets that set the table decoder
// against the literal walk or feed the line decoder alone, and for the benchmark of the
// walk. Everything else decodes through decode/picture.h.
//
//   using Probe = testing::DecoderProbe;
//   auto d = std::make_unique<ImqDecoder>();
//   Probe::PlaceFileBytes(*d, file);
//   Probe::ReadNextRecord(*d);
//   EXPECT_EQ(Probe::Work(*d).RecordLength, 3);
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/imq_decoder.h"
#include "decode/picture.h"

namespace tessaroy::testing {

struct DecoderProbe {
  // ---- The working state -------------------------------------------------------------

  // Asked for writing, the state no longer counts as new (ResetCarryOver rebuilds it).
  static DecoderWork& Work(ImqDecoder& d) {
    d.work_fresh_ = false;
    return d;
  }
  static const DecoderWork& Work(const ImqDecoder& d) { return d; }

  // ---- Steps -------------------------------------------------------------------------

  static Status PlaceFileBytes(ImqDecoder& d, std::span<const uint8_t> file) { return d.PlaceFileBytes(file); }
  static void ResetCarryOver(ImqDecoder& d) { d.ResetCarryOver(); }
  // ReadImqLabel, then DecodeLabelledFile (without the check DecodeImq makes between them).
  static Status DecodeImqFile(ImqDecoder& d) { return d.DecodeImqFile(); }
  // The label lines and the layout they name, without the picture.
  static Status ReadImqLabel(ImqDecoder& d) { return d.ReadImqLabel(); }
  static void ReadNextRecord(ImqDecoder& d) { d.ReadNextRecord(); }
  // The next record as the next image line's, as DecodeImageLines reads it.
  static void ReadLineRecord(ImqDecoder& d) {
    d.work_fresh_ = false;
    d.ReadLineRecord();
  }
  static bool BuildHuffmanTree(ImqDecoder& d) { return d.BuildHuffmanTree(); }
  // Decodes the RecordLength bytes in CompressedLine into LineSamples.
  static void DecodeLine(ImqDecoder& d) {
    d.work_fresh_ = false;
    d.DecodeLine();
  }
  // What DecodeImq does with a decoder, step by step: the bytes placed, the label read,
  // the rule it checks (CheckDecodable), then the tree and the lines. With the walk set,
  // the literal decode that DecodeImq's table decode is judged by; a decoder kept from one
  // file to the next carries over as a CarryOver does.
  static Status DecodeLikeDecodeImq(ImqDecoder& d, std::span<const uint8_t> file) {
    if (Status placed = d.PlaceFileBytes(file); !placed.ok()) return placed;
    if (Status label = d.ReadImqLabel(); !label.ok()) return label;
    if (Status ours = CheckDecodable(d.Label, d.LayoutProblem); !ours.ok()) return ours;
    return d.DecodeLabelledFile();
  }
  // Which line decoder DecodeLine and DecodeImageLines use from now on.
  static void SetLineDecoder(ImqDecoder& d, LineDecoder how) { d.line_decoder = how; }

  // ---- What a decode leaves --------------------------------------------------------

  static const PictureBytes& DecodedImage(const ImqDecoder& d) { return d.DecodedImage; }
  // The file's bytes as PlaceFileBytes put them (zero behind the file's end); null when
  // the block is not held.
  static const uint8_t* WorkBuffer(const ImqDecoder& d) { return d.WorkBuffer.held() ? d.WorkBuffer.data() : nullptr; }
  // The classic reading and the layout may be set by a test or a fuzz target that runs a
  // step without the label before it.
  static ClassicLabel& Classic(ImqDecoder& d) { return d.Classic; }
  static const ClassicLabel& Classic(const ImqDecoder& d) { return d.Classic; }
  static const LabelModel& Label(const ImqDecoder& d) { return d.Label; }
  static ImageLayout& Layout(ImqDecoder& d) { return d.Layout; }
  static const ImageLayout& Layout(const ImqDecoder& d) { return d.Layout; }
  static const LayoutFault& LayoutProblem(const ImqDecoder& d) { return d.LayoutProblem; }
  static int64_t& FileBytes(ImqDecoder& d) { return d.FileBytes; }
  static int64_t FileBytes(const ImqDecoder& d) { return d.FileBytes; }
  static const std::vector<LineSource>& LineSources(const ImqDecoder& d) { return d.LineSources; }
  static const std::array<int32_t, 256>& ValueHistogram(const ImqDecoder& d) { return d.ValueHistogram; }
  static uint64_t PictureSampleSum(const ImqDecoder& d) { return d.PictureSampleSum; }
};

}  // namespace tessaroy::testing
