// Shared by the command, save and print widget tests: a main window with a sample picture
// open, its dialogs answered by the test, and the frames the core renders for comparison.
#pragma once

#include <QAction>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "decode/picture.h"
#include "render/image_state.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "support/test_data.h"
#include "tests/shell/controls.h"
#include "tests/shell/fake_dialogs.h"
#include "tests/shell/viewer.h"

inline const char* const kSample = "F429A13.IMQ";

// The decoded picture of the sample, from the reference file: line 0 first.
inline std::vector<uint8_t> DecodedSample() {
  return tessaroy::testing::ReadBytes(tessaroy::testing::TestDataPath("F429A13.decoded.raw"));
}

// The frame the core renders for the sample with `setup` applied to a fresh state before
// the load (switches as Options defaults) and `change` after it.
inline QByteArray ReferenceFrame(const std::function<void(tessaroy::ImageState&)>& setup,
                                 const std::function<void(tessaroy::ImageState&)>& change = {}) {
  auto state = std::make_unique<tessaroy::ImageState>();
  state->PrepareLoad();
  if (setup) setup(*state);
  const std::vector<uint8_t> file = tessaroy::testing::ReadBytes(tessaroy::testing::SamplePath(kSample));
  QByteArray frame;
  auto keep = [&frame](std::span<const uint8_t> bytes) {
    frame = QByteArray(reinterpret_cast<const char*>(bytes.data()), tessaroy::kBmpFileBytes);
  };
  tessaroy::Result<tessaroy::Picture> picture = tessaroy::DecodeImq(file);
  if (!picture.ok()) return {};
  if (!state->LoadDisplay(std::make_shared<const tessaroy::Picture>(std::move(picture).value()), {}, keep).ok()) {
    return {};
  }
  if (change && !state->RerenderDisplay([&] { change(*state); }, keep).ok()) return {};
  return frame;
}
