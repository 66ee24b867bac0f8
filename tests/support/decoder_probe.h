// The decoder's working state, for tests that check the record stream, the tree and the
// line decoder step by step, and for the line fuzz target. Nothing else looks in.
#pragma once

#include "decode/imq_decoder.h"

namespace tessaroy::testing {

struct DecoderProbe {
  static DecoderWork& Work(ImqDecoder& decoder) {
    decoder.work_fresh_ = false;
    return decoder;
  }
  static const DecoderWork& Work(const ImqDecoder& decoder) { return decoder; }
  // The next record as the next image line's, as DecodeImageLines reads it.
  static void ReadLineRecord(ImqDecoder& decoder) {
    decoder.work_fresh_ = false;
    decoder.ReadLineRecord();
  }
};

inline DecoderWork& Work(ImqDecoder& decoder) { return DecoderProbe::Work(decoder); }
inline const DecoderWork& Work(const ImqDecoder& decoder) { return DecoderProbe::Work(decoder); }

}  // namespace tessaroy::testing
