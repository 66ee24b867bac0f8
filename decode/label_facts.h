// The descriptive facts of a label: which spacecraft took the picture, of what, when,
// through which filter and for how long. The Inspector, the folder table and the outputs
// that carry the label along all read them from here, so each shows the same values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/label_model.h"

namespace tessaroy {

// EXPOSURE_DURATION in seconds, worked out here once for every view and output: from a
// number in seconds (SECONDS, SECOND, SEC or S, in any letter case, or no unit) or in
// milliseconds (MILLISECONDS, MILLISECOND, MSEC or MS).
struct ExposureSeconds {
  // The number as the label writes it when in seconds; in milliseconds, a plain decimal
  // with its point moved three places (no rounding), any other form the shortest text
  // that reads back as the same double.
  std::string text;
  double value = 0;  // finite
};

// Each value as the label gives it, without PDS quotes, units or comments; empty where the
// label has no such keyword (or no label at all). Only the file's own keywords count (the
// label's top level), never those of an object in it.
struct LabelFacts {
  std::string data_set_id;          // DATA_SET_ID
  std::string spacecraft;           // SPACECRAFT_NAME, e.g. VIKING_ORBITER_1
  std::string mission_phase;        // MISSION_PHASE_NAME
  std::string target;               // TARGET_NAME
  std::string image_id;             // IMAGE_ID, e.g. 429A13
  std::string image_number;         // IMAGE_NUMBER
  std::string image_time;           // IMAGE_TIME, e.g. 1977-08-20T19:19:31Z
  std::string earth_received_time;  // EARTH_RECEIVED_TIME
  std::string orbit;                // ORBIT_NUMBER
  std::string instrument;           // INSTRUMENT_NAME
  std::string filter;               // FILTER_NAME
  std::string exposure;             // EXPOSURE_DURATION's number, e.g. 0.016970
  std::string exposure_unit;        // its unit from <...>, e.g. SECONDS
  std::string note;                 // NOTE, its lines joined by one blank
  std::optional<ExposureSeconds> exposure_seconds;  // nothing for another unit or no number
  std::optional<int64_t> orbit_number;              // ORBIT_NUMBER when a whole number
};

LabelFacts ReadLabelFacts(const LabelModel& label);

// The same facts with their texts as the converter prints them (decode/visible_text.h):
// what every view shows.
LabelFacts VisibleFacts(LabelFacts facts);

// The label's top-level statements with a value (OBJECT, GROUP and what is in them left
// out), in label order, for outputs that carry the label's keywords along.
std::vector<LabelStatement> TopLevelKeywords(const LabelModel& label);

}  // namespace tessaroy
