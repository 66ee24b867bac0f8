// Decoding the real Viking picture from memory: the table decoder and the literal
// bit-by-bit walk, each checked against the known picture before it is timed. The three
// Voyager pictures (800 x 800, their layout from the label) beside it, each checked against
// the SHA-256 and byte sum that independent decoders give. Then the costliest files we
// know of for the line decoder, to compare with the real pictures.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <numeric>
#include <span>

#include "decode/imq_decoder.h"
#include "decode/label_facts.h"
#include "decode/label_model.h"
#include "support/imq_writer.h"
#include "support/sha256.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only the decode is timed: a decode replaces the file bytes with the picture, so they
// are put back first.
void TimeDecodes(benchmark::State& state, tessaroy::ImqDecoder& decoder, const std::vector<uint8_t>& file) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!decoder.PlaceFileBytes(file).ok()) state.SkipWithError("no memory");
    state.ResumeTiming();
    if (!decoder.DecodeImqFile().ok()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoder.DecodedImage.data());
  }
}

void DecodeViking(benchmark::State& state, tessaroy::LineDecoder how) {
  const std::string root = TESSAROY_SOURCE_DIR;
  const auto file = ReadAll(root + "/samples/F429A13.IMQ");
  const auto expected = ReadAll(root + "/tests/data/F429A13.decoded.raw");
  auto decoder = std::make_unique<tessaroy::ImqDecoder>();
  decoder->line_decoder = how;

  // Check first: a decode that gives the wrong picture is not worth timing.
  if (!decoder->PlaceFileBytes(file).ok() || !decoder->DecodeImqFile().ok() ||
      std::memcmp(decoder->DecodedImage.data(), expected.data(), expected.size()) != 0) {
    state.SkipWithError("decoded picture differs from the known one");
    return;
  }
  TimeDecodes(state, *decoder, file);
  state.SetItemsProcessed(state.iterations() * tessaroy::kPictureSamples);
}

void DecodeVoyager(benchmark::State& state, const char* name, const char* sha256, uint64_t sum,
                   tessaroy::LineDecoder how) {
  const auto file = ReadAll(std::string(TESSAROY_SOURCE_DIR) + "/samples/" + name);
  auto decoder = std::make_unique<tessaroy::ImqDecoder>();
  decoder->line_decoder = how;
  if (!decoder->PlaceFileBytes(file).ok() || !decoder->DecodeImqFile().ok()) {
    state.SkipWithError("the file does not decode");
    return;
  }
  const std::span<const uint8_t> picture(decoder->DecodedImage.data(), 800 * 800);
  if (decoder->ImageWidth != 800 || decoder->ImageHeight != 800 ||
      std::accumulate(picture.begin(), picture.end(), uint64_t{0}) != sum ||
      tessaroy::testing::Sha256Hex(picture) != sha256) {
    state.SkipWithError("decoded picture differs from the known one");
    return;
  }
  TimeDecodes(state, *decoder, file);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(picture.size()));
}

void DecodeSlowest(benchmark::State& state, const char* name) {
  std::vector<uint8_t> file;
  for (auto& [n, bytes] : tessaroy::testing::SlowestFiles()) {
    if (n == name) file = std::move(bytes);
  }
  auto table = std::make_unique<tessaroy::ImqDecoder>();
  auto walk = std::make_unique<tessaroy::ImqDecoder>();
  walk->line_decoder = tessaroy::LineDecoder::kWalk;
  // The table decoder must give the walk's picture on it before it is timed.
  for (auto* d : {table.get(), walk.get()}) {
    if (!d->PlaceFileBytes(file).ok() || !d->DecodeImqFile().ok()) {
      state.SkipWithError("the file does not decode");
      return;
    }
  }
  if (table->DecodedImage != walk->DecodedImage) {
    state.SkipWithError("the table decoder differs from the walk");
    return;
  }
  TimeDecodes(state, *table, file);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

// What the converter adds before every file but the first: the decoder back to its
// start-up state after a decode, to set against the decode that follows
// (DecodeViking/Table). Each reset follows a decode (not timed): a state nothing has
// changed is left as it is.
void ResetCarryOver(benchmark::State& state) {
  const std::string root = TESSAROY_SOURCE_DIR;
  const auto file = ReadAll(root + "/samples/F429A13.IMQ");
  const auto expected = ReadAll(root + "/tests/data/F429A13.decoded.raw");
  auto decoder = std::make_unique<tessaroy::ImqDecoder>();
  for (auto _ : state) {
    state.PauseTiming();
    if (!decoder->PlaceFileBytes(file).ok() || !decoder->DecodeImqFile().ok()) state.SkipWithError("decode failed");
    state.ResumeTiming();
    decoder->ResetCarryOver();
    benchmark::ClobberMemory();
  }
  // The reset decoder must still decode the known picture.
  if (!decoder->PlaceFileBytes(file).ok() || !decoder->DecodeImqFile().ok() ||
      std::memcmp(decoder->DecodedImage.data(), expected.data(), expected.size()) != 0) {
    state.SkipWithError("decoded picture differs from the known one after the reset");
  }
}

// What every decode adds for the label model: the label read from the file's records, then
// the lookups of the layout, the report and the facts. To set against the decode of the
// same file (DecodeViking/Table, DecodeVoyager/EuropaTable).
void ReadLabelModel(benchmark::State& state, const char* name, const char* target) {
  const auto file = ReadAll(std::string(TESSAROY_SOURCE_DIR) + "/samples/" + name);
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

}  // namespace

BENCHMARK_CAPTURE(ReadLabelModel, Viking, "F429A13.IMQ", "MARS")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadLabelModel, Europa, "C2064910.IMQ", "EUROPA")->Unit(benchmark::kMicrosecond);
BENCHMARK(ResetCarryOver)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodeViking, Table, tessaroy::LineDecoder::kTable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeViking, ReferenceWalk, tessaroy::LineDecoder::kWalk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeVoyager, EuropaTable, "C2064910.IMQ",
                  "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300", 37'178'750,
                  tessaroy::LineDecoder::kTable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeVoyager, NeptuneTable, "c0896631.imq",
                  "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433", 13'325'596,
                  tessaroy::LineDecoder::kTable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeVoyager, SaturnRingsTable, "c3495731.imq",
                  "955d085b1c6d764266eef7a7c5f23c473eb2a39abd317f7f37721c894b57c9dd", 54'057'589,
                  tessaroy::LineDecoder::kTable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeVoyager, EuropaReferenceWalk, "C2064910.IMQ",
                  "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300", 37'178'750,
                  tessaroy::LineDecoder::kWalk)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeSlowest, LongestCodes, "longest_codes.imq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeSlowest, NineBitCodes, "nine_bit_codes.imq")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
