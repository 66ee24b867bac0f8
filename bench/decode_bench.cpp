// Decoding from memory, each decode checked against the known picture before it is timed:
// - DecodeImq afresh for every file (Fresh), as the converter, the Folder table and the GDAL
//   driver decode, and with the viewer's CarryOver (CarryOver), for the real Viking picture
//   and the three Voyager pictures (800 x 800, their layout from the label, checked against
//   the SHA-256 and byte sum that independent decoders give);
// - the literal bit-by-bit walk the table decoder is judged by (ReferenceWalk), through the
//   tests' probe, placing the file's bytes and decoding them as DecodeImq does;
// - the costliest files we know of for the line decoder, to compare with the real pictures;
// - the label alone, as the model reads it and as ReadImqLabel reads a file's first bytes.
// Rates are by real time: a decode is one thread, and the time a caller waits is the point.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"
#include "decode/label_facts.h"
#include "decode/label_model.h"
#include "decode/layout.h"
#include "decode/picture.h"
#include "support/decoder_probe.h"
#include "support/imq_writer.h"
#include "support/sha256.h"

namespace {

using tessaroy::CarryOver;
using tessaroy::DecodeImq;
using tessaroy::ImqDecoder;
using tessaroy::LineDecoder;
using tessaroy::Picture;
using tessaroy::Result;
using tessaroy::PictureBytes;
using Probe = tessaroy::testing::DecoderProbe;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Sample(const char* name) { return ReadAll(std::string(TESSAROY_SOURCE_DIR) + "/samples/" + name); }

// How a decode is made.
enum class Way { kFresh, kCarryOver, kWalk };

// Decodes `file` the way `way` says, once per iteration, as a caller would; first checks
// that the way gives `check`'s picture.
template <typename Check>
void TimeDecodes(benchmark::State& state, Way way, const std::vector<uint8_t>& file, Check check) {
  if (way == Way::kWalk) {
    const auto decoder = std::make_unique<ImqDecoder>();
    Probe::SetLineDecoder(*decoder, LineDecoder::kWalk);
    const auto decode = [&] {
      return Probe::PlaceFileBytes(*decoder, file).ok() && Probe::DecodeImqFile(*decoder).ok();
    };
    if (!decode() || !check(Probe::DecodedImage(*decoder))) {
      state.SkipWithError("the walk's picture differs from the known one");
      return;
    }
    for (auto _ : state) {
      if (!decode()) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(Probe::DecodedImage(*decoder).data());
    }
    return;
  }
  CarryOver carry;
  const auto decode = [&] { return way == Way::kFresh ? DecodeImq(file) : DecodeImq(file, carry); };
  {
    const Result<Picture> first = decode();
    if (!first.ok() || !check(first->samples)) {
      state.SkipWithError("decoded picture differs from the known one");
      return;
    }
  }
  for (auto _ : state) {
    Result<Picture> picture = decode();
    if (!picture.ok()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture->samples.data());
  }
}

void DecodeViking(benchmark::State& state, Way way) {
  const auto file = Sample("F429A13.IMQ");
  const auto expected = ReadAll(std::string(TESSAROY_SOURCE_DIR) + "/tests/data/F429A13.decoded.raw");
  TimeDecodes(state, way, file, [&](const PictureBytes& samples) { return samples == expected; });
  state.SetItemsProcessed(state.iterations() * tessaroy::kPictureSamples);
}

void DecodeVoyager(benchmark::State& state, const char* name, const char* sha256, uint64_t sum, Way way) {
  const auto file = Sample(name);
  TimeDecodes(state, way, file, [&](const PictureBytes& samples) {
    return samples.size() == 800u * 800u && std::accumulate(samples.begin(), samples.end(), uint64_t{0}) == sum &&
           tessaroy::testing::Sha256Hex(samples) == sha256;
  });
  state.SetItemsProcessed(state.iterations() * 800 * 800);
}

// The table decoder afresh, on a file where it must first give the walk's picture.
void DecodeSlowest(benchmark::State& state, const char* name) {
  std::vector<uint8_t> file;
  for (auto& [n, bytes] : tessaroy::testing::SlowestFiles()) {
    if (n == name) file = std::move(bytes);
  }
  const auto walk = std::make_unique<ImqDecoder>();
  Probe::SetLineDecoder(*walk, LineDecoder::kWalk);
  if (!Probe::PlaceFileBytes(*walk, file).ok() || !Probe::DecodeImqFile(*walk).ok()) {
    state.SkipWithError("the file does not decode");
    return;
  }
  TimeDecodes(state, Way::kFresh, file,
              [&](const PictureBytes& samples) { return samples == Probe::DecodedImage(*walk); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

// What every decode adds for the label model: the label read from the file's records, then
// the lookups of the layout, the report and the facts. To set against the decode of the
// same file (DecodeViking/Fresh, DecodeVoyager/EuropaFresh).
void ReadLabelModel(benchmark::State& state, const char* name, const char* target) {
  const auto file = Sample(name);
  if (tessaroy::ReadLabelFacts(tessaroy::LabelModel::FromFile(file)).target != target) {
    state.SkipWithError("the label's facts differ from the known ones");
    return;
  }
  for (auto _ : state) {
    const tessaroy::LabelModel label = tessaroy::LabelModel::FromFile(file);
    benchmark::DoNotOptimize(label.FindInObject("IMAGE", "LINES"));
    benchmark::DoNotOptimize(label.Find("^IMAGE"));
    const tessaroy::LabelFacts facts = tessaroy::ReadLabelFacts(label);
    benchmark::DoNotOptimize(facts.target.data());
  }
}

// The label and layout alone from a file's first bytes: what listing a folder or opening a
// dataset costs before any picture is decoded.
void ReadImqLabelAlone(benchmark::State& state, const char* name, int32_t lines) {
  auto head = Sample(name);
  head.resize(std::min<size_t>(head.size(), tessaroy::kLayoutProbeBytes));
  if (tessaroy::ReadImqLabel(head).layout.lines != lines) {
    state.SkipWithError("the label's layout differs from the known one");
    return;
  }
  for (auto _ : state) {
    const tessaroy::LabelAndLayout label = tessaroy::ReadImqLabel(head);
    benchmark::DoNotOptimize(label.layout.lines);
  }
}

}  // namespace

BENCHMARK_CAPTURE(ReadLabelModel, Viking, "F429A13.IMQ", "MARS")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLabelModel, Europa, "C2064910.IMQ", "EUROPA")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadImqLabelAlone, Viking, "F429A13.IMQ", 1056)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadImqLabelAlone, Europa, "C2064910.IMQ", 800)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeViking, Fresh, Way::kFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeViking, CarryOver, Way::kCarryOver)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeViking, ReferenceWalk, Way::kWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeVoyager, EuropaFresh, "C2064910.IMQ",
                  "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300", 37'178'750, Way::kFresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeVoyager, EuropaCarryOver, "C2064910.IMQ",
                  "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300", 37'178'750, Way::kCarryOver)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeVoyager, NeptuneFresh, "c0896631.imq",
                  "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433", 13'325'596, Way::kFresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeVoyager, SaturnRingsFresh, "c3495731.imq",
                  "955d085b1c6d764266eef7a7c5f23c473eb2a39abd317f7f37721c894b57c9dd", 54'057'589, Way::kFresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeVoyager, EuropaReferenceWalk, "C2064910.IMQ",
                  "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300", 37'178'750, Way::kWalk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeSlowest, LongestCodes, "longest_codes.imq")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeSlowest, NineBitCodes, "nine_bit_codes.imq")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
