// The descriptive facts of a label: which spacecraft took the picture, of what, when,
// through which filter and for how long. The Inspector, the folder table and the outputs
// that carry the label along all read them from here, so each shows the same values.
#pragma once

#include <string>
#include <vector>

#include "decode/imq_decoder.h"

namespace tessaroy {

// Each value as the label gives it, without PDS quotes, units or comments; empty where the
// label has no such keyword (or no label at all).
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
};

// The facts of the label of the decoder's last decode. Only entries outside OBJECTs count.
LabelFacts ReadLabelFacts(const ImqDecoder& decoder);

// One "KEY = VALUE" entry of the label outside its OBJECTs, for outputs that carry the
// label's keywords along: the value without a trailing comment and without its quotes
// when it had them (`quote` then says which). A quoted value that goes on over further
// lines is joined by one blank, and those lines are not read as entries of their own.
struct LabelKeyword {
  std::string key;
  std::string value;
  char quote = 0;  // '"' or '\'', or 0 for a bare value
};
std::vector<LabelKeyword> TopLevelKeywords(const ImqDecoder& decoder);

// "1977-08-20T19:19:31Z" as "1977-08-20T19:19:31" (FITS DATE-OBS), "1977:08:20 19:19:31"
// (TIFF DateTime) and so on: the parts of an image time, or nothing when `time` is not
// of the form YYYY-MM-DDThh:mm:ss[.fff][Z].
struct ImageTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string fraction;  // digits after the seconds' point, if any
};
bool ParseImageTime(const std::string& time, ImageTimeParts& parts);

}  // namespace tessaroy
