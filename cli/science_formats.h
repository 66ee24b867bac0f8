// The outputs for the field's own tools: an uncompressed PDS3 image, a FITS image and an
// 8-bit grey TIFF, each carrying the source label's facts along; and the same facts as
// PNG text. The encoders build the whole file in memory, so that the caller writes it
// atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "decode/label_facts.h"
#include "decode/picture.h"
#include "decode/status.h"
#include "render/image_state.h"
#include "render/scale.h"

namespace tessaroy::cli {

// Where a picture came from: the source file's name and label, and what was done to its
// samples on the way.
struct PictureOrigin {
  std::string source_name;               // the input's file name, without its folder
  std::vector<std::string> label_lines;  // as --label lists them
  LabelFacts facts;
  std::vector<LabelStatement> keywords;  // the label's statements outside its objects
  // The switches and adjustments given, as options ("--stretch --brightness 2"); empty
  // when the samples are the decoded picture unchanged.
  std::string processing;
  // The source's SAMPLE_BIT_MASK as it writes it (2#11111110#: Viking's lowest bit carries
  // nothing) while the samples are unchanged; empty (all 8 bits) when the source names no
  // 8-bit mask or the samples were processed.
  std::string sample_bit_mask;
};

// The origin of `picture`, decoded from `input` and rendered with these switches and
// presses, or this scale.
PictureOrigin MakePictureOrigin(const Picture& picture, const std::filesystem::path& input,
                                const FilterSwitches& switches, int32_t brightness_presses,
                                int32_t contrast_presses, const std::optional<DisplayScale>& scale = std::nullopt);

// The origin of a picture whose source label is `label`, read from the file `source_name`,
// its samples unchanged: what MakePictureOrigin gives before the switches are named.
PictureOrigin LabelOrigin(const LabelModel& label, std::string source_name);

// "tessaroy-convert 1.0.0": the Software of every output that names one.
std::string SoftwareName();

// The PDS3 label of a picture of width x height whose samples sum to `sample_sum`: fixed
// records of `width` bytes, its text padded with blanks to whole records, CR-LF line ends.
// The picture's lines follow it, line 1 first.
std::string PdsLabel(int32_t width, int32_t height, uint64_t sample_sum, const PictureOrigin& origin);

// The source label's statements that the PDS3 label carries along, in label order: the
// first of each keyword that PDS3 allows, but for those that describe the source file or
// that the new label writes itself.
std::vector<LabelStatement> PdsCarriedKeywords(const PictureOrigin& origin);

// A whole FITS file of the finished raster (width x height, the bottom row of the shown
// picture first, as a display hands it over): FITS viewers draw the first row at the
// bottom, so the picture stands upright. The facts go into header cards and the label
// into COMMENT cards. The finished file is handed to `use` (which writes it) and freed
// afterwards; its status is the result.
Status EncodeFits(std::span<const uint8_t> raster, int32_t width, int32_t height, const PictureOrigin& origin,
                  const std::function<Status(std::span<const uint8_t>)>& use);

// Loads cfitsio and has it set itself up on the calling thread, by making and closing one
// small memory file (its first file does that). cfitsio's one-time set-up is not safe when
// several threads begin it at once, so a batch that writes FITS calls this before it
// starts its workers. Empty when cfitsio is ready, else why not; EncodeFits then fails
// with the same reason for every file.
std::string PrepareFits();

// A whole baseline TIFF: 8-bit grey, uncompressed, the top row first (Orientation 1),
// ImageDescription with the label, DateTime from the image time, Software.
Status EncodeTiff(const std::vector<const uint8_t*>& rows, int32_t width, const PictureOrigin& origin,
                  PictureBytes& tiff_bytes);

// The PNG text chunks (keyword, text) for the facts; keywords whose fact is missing are
// left out.
std::vector<std::pair<std::string, std::string>> PngTextEntries(const PictureOrigin& origin);

}  // namespace tessaroy::cli
