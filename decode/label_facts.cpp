/*
 * Turns a parsed label into a flat record of descriptive values. ReadLabelFacts looks each keyword
 * up in the model and copies its text, then derives typed values for the exposure and the orbit.
 * VisibleFacts is a separate, later step that rewrites only the texts, so the numbers stay as
 * parsed. TopLevelKeywords bypasses the record and copies whole statements.
 */
#include "decode/label_facts.h"

#include "decode/visible_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace tessaroy {

namespace {

// Signs, exponents and based integers fail here, as does ".5" with no whole digits; "5" and "5."
// pass.
bool IsPlainDecimal(std::string_view number) {
  const size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view part = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return !whole.empty() && digits(whole) && digits(part);
}

// "12.5" milliseconds as "0.0125" seconds: the point moved three places, no rounding.
std::string MillisecondsAsSeconds(std::string_view number) {
  const size_t point = number.find('.');
  std::string whole(number.substr(0, point));
  const std::string_view part = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  // Four digits at least leave one for the head once the last three go behind the point: "12"
  // becomes "0012", giving "0" and "012".
  if (whole.size() < 4) whole.insert(0, 4 - whole.size(), '0');
  std::string head = whole.substr(0, whole.size() - 3);
  // Drops leading zeros but keeps the last digit, so "0012000" gives "12.000" and an all-zero head
  // stays "0".
  head.erase(0, std::min(head.find_first_not_of('0'), head.size() - 1));
  return head + "." + whole.substr(whole.size() - 3) + std::string(part);
}

bool AnyOf(std::string_view unit, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [unit](std::string_view name) { return SameLetters(unit, name); });
}

std::optional<ExposureSeconds> ExposureOf(const LabelStatement& statement) {
  // No exposure lasts less than nothing: a negative one is a damaged label.
  const std::optional<double> number = LabelNumberValue(statement);
  // A quoted value or a word has no number either, since only integers and reals are given one.
  if (!number || *number < 0) return std::nullopt;
  const std::string& unit = statement.unit;
  if (unit.empty() || AnyOf(unit, {"SECONDS", "SECOND", "SEC", "S"})) {
    return ExposureSeconds{statement.value, *number};
  }
  if (!AnyOf(unit, {"MILLISECONDS", "MILLISECOND", "MSEC", "MS"})) return std::nullopt;
  const double seconds = *number / 1000;
  // Moving the point works on bare digits only; forms such as 1.5E1 or 16#FF# are printed from the
  // double instead, here 0.015 and 0.255.
  if (IsPlainDecimal(statement.value)) return ExposureSeconds{MillisecondsAsSeconds(statement.value), seconds};
  std::array<char, 32> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), seconds);
  return ExposureSeconds{std::string(text.data(), written.ptr), seconds};
}

}  // namespace


LabelFacts ReadLabelFacts(const LabelModel& label) {
  LabelFacts facts;
  const std::pair<std::string_view, std::string LabelFacts::*> plain[] = {
      {"DATA_SET_ID", &LabelFacts::data_set_id},
      {"SPACECRAFT_NAME", &LabelFacts::spacecraft},
      {"MISSION_PHASE_NAME", &LabelFacts::mission_phase},
      {"TARGET_NAME", &LabelFacts::target},
      {"IMAGE_ID", &LabelFacts::image_id},
      {"IMAGE_NUMBER", &LabelFacts::image_number},
      {"IMAGE_TIME", &LabelFacts::image_time},
      {"EARTH_RECEIVED_TIME", &LabelFacts::earth_received_time},
      {"ORBIT_NUMBER", &LabelFacts::orbit},
      {"INSTRUMENT_NAME", &LabelFacts::instrument},
      {"FILTER_NAME", &LabelFacts::filter},
      {"NOTE", &LabelFacts::note},
  };
  for (const auto& [key, field] : plain) {
    // Find ignores letter case and returns the first match, so a repeated keyword keeps its first
    // value.
    if (const LabelStatement* s = label.Find(key)) facts.*field = s->value;
  }
  if (const LabelStatement* s = label.Find("EXPOSURE_DURATION")) {
    facts.exposure = s->value;
    facts.exposure_unit = s->unit;
    facts.exposure_seconds = ExposureOf(*s);
  }
  // The table above already kept the text; this adds the number, so 2#1111# gives 15 here.
  if (const LabelStatement* s = label.Find("ORBIT_NUMBER")) facts.orbit_number = LabelIntegerValue(*s);
  return facts;
}


std::vector<LabelStatement> TopLevelKeywords(const LabelModel& label) {
  std::vector<LabelStatement> keywords;
  for (const LabelStatement& s : label.statements()) {
    const bool structure = s.keyword == "OBJECT" || s.keyword == "GROUP" || s.keyword == "END_OBJECT" ||
                           s.keyword == "END_GROUP";
    // An outermost OBJECT line itself has object -1, hence the separate structure test. "KEY ="
    // with nothing after it is kOther, so it is kept with an empty value.
    if (s.object == -1 && !structure && s.kind != LabelValueKind::kNone) keywords.push_back(s);
  }
  return keywords;
}

LabelFacts VisibleFacts(LabelFacts facts) {
  // A text field added to LabelFacts must be listed here too, or it stays unconverted.
  for (std::string* text : {&facts.data_set_id, &facts.spacecraft, &facts.mission_phase, &facts.target, &facts.image_id,
                            &facts.image_number, &facts.image_time, &facts.earth_received_time, &facts.orbit,
                            &facts.instrument, &facts.filter, &facts.exposure, &facts.exposure_unit, &facts.note}) {
    *text = VisibleText(*text);
  }
  if (facts.exposure_seconds) facts.exposure_seconds->text = VisibleText(facts.exposure_seconds->text);
  return facts;
}

}  // namespace tessaroy
