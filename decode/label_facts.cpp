#include "decode/label_facts.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "decode/label.h"

namespace tessaroy {

namespace {


bool EndsObject(std::string_view key) { return key == "END_OBJECT"; }

// "0.016970 <SECONDS>" as its number and its unit.
std::pair<std::string, std::string> NumberAndUnit(std::string_view value) {
  const size_t open = value.find('<');
  if (open == std::string_view::npos) return {std::string(value), {}};
  std::string_view unit = value.substr(open + 1);
  unit = unit.substr(0, unit.find('>'));
  return {std::string(TrimBlanks(value.substr(0, open))), std::string(TrimBlanks(unit))};
}

// A quoted value that goes on over further lines: up to and with the line that closes it.
std::string JoinedText(const std::vector<std::string>& lines, size_t first, std::string_view start) {
  const char quote = start.front();
  std::string text(start.substr(1));
  if (const size_t close = text.find(quote); close != std::string::npos) return text.substr(0, close);
  for (size_t j = first + 1; j < lines.size(); ++j) {
    const std::string_view more = TrimBlanks(lines[j]);
    const size_t close = more.find(quote);
    if (!text.empty() && !more.empty()) text += ' ';
    text += more.substr(0, close);
    if (close != std::string_view::npos) return std::string(TrimBlanks(text));
  }
  return std::string(TrimBlanks(text));  // never closed: what there is
}

}  // namespace

LabelFacts ReadLabelFacts(const ImqDecoder& decoder) {
  LabelFacts facts;
  const std::vector<std::string> lines = WholeLabelLines(decoder);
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
  };
  int depth = 0;
  bool seen_exposure = false, seen_note = false;
  for (size_t j = 0; j < lines.size(); ++j) {
    const auto entry = SplitLabelEntry(lines[j]);
    if (!entry) {
      const std::string_view word = TrimBlanks(lines[j]);
      if (word == "END") break;  // what follows is not label
      if (EndsObject(word)) depth = depth > 0 ? depth - 1 : 0;
      continue;
    }
    if (entry->key == "OBJECT") ++depth;
    if (EndsObject(entry->key)) depth = depth > 0 ? depth - 1 : 0;
    if (depth > 0) continue;
    // The value as the line holds it: a quoted one may go on over further lines, and a
    // comment inside the quotes is text, not a comment.
    auto text = [&] {
      const std::string& line = lines[j];
      const std::string_view after = TrimBlanks(std::string_view(line).substr(line.find('=') + 1));
      return (!after.empty() && (after.front() == '"' || after.front() == '\''))
                 ? JoinedText(lines, j, after)
                 : std::string(Unquoted(entry->value));
    };
    for (const auto& [key, field] : plain) {
      if (entry->key == key && (facts.*field).empty()) facts.*field = text();
    }
    if (entry->key == "EXPOSURE_DURATION" && !seen_exposure) {
      seen_exposure = true;
      std::tie(facts.exposure, facts.exposure_unit) = NumberAndUnit(entry->value);
    }
    if (entry->key == "NOTE" && !seen_note) {
      seen_note = true;
      facts.note = text();
    }
  }
  return facts;
}

std::vector<LabelKeyword> TopLevelKeywords(const ImqDecoder& decoder) {
  std::vector<LabelKeyword> keywords;
  const std::vector<std::string> lines = WholeLabelLines(decoder);
  int depth = 0;
  for (size_t j = 0; j < lines.size(); ++j) {
    const auto entry = SplitLabelEntry(lines[j]);
    if (!entry) {
      if (TrimBlanks(lines[j]) == "END") break;
      if (EndsObject(TrimBlanks(lines[j]))) depth = depth > 0 ? depth - 1 : 0;
      continue;
    }
    if (entry->key == "OBJECT") ++depth;
    if (EndsObject(entry->key)) depth = depth > 0 ? depth - 1 : 0;
    const bool kept = depth == 0 && entry->key != "END" && entry->key != "OBJECT" && !EndsObject(entry->key) &&
                      !entry->key.empty();
    const std::string_view after = TrimBlanks(std::string_view(lines[j]).substr(lines[j].find('=') + 1));
    if (!after.empty() && (after.front() == '"' || after.front() == '\'')) {
      // The quoted text, and the lines it goes on over skipped (their "=" is text).
      const char quote = after.front();
      size_t last = j;
      if (after.find(quote, 1) == std::string_view::npos) {
        while (last + 1 < lines.size() && lines[last + 1].find(quote) == std::string::npos) ++last;
        if (last + 1 < lines.size()) ++last;
      }
      if (kept) keywords.push_back({std::string(entry->key), JoinedText(lines, j, after), quote});
      j = last;
      continue;
    }
    if (kept) keywords.push_back({std::string(entry->key), std::string(entry->value), 0});
  }
  return keywords;
}

bool ParseImageTime(const std::string& time, ImageTimeParts& parts) {
  auto digits = [&](size_t at, size_t count, int& out) {
    if (at + count > time.size()) return false;
    int value = 0;
    for (size_t k = at; k < at + count; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(time[k]))) return false;
      value = value * 10 + (time[k] - '0');
    }
    out = value;
    return true;
  };
  auto is = [&](size_t at, char c) { return at < time.size() && time[at] == c; };
  ImageTimeParts p;
  if (!digits(0, 4, p.year) || !is(4, '-') || !digits(5, 2, p.month) || !is(7, '-') || !digits(8, 2, p.day) ||
      !is(10, 'T') || !digits(11, 2, p.hour) || !is(13, ':') || !digits(14, 2, p.minute) || !is(16, ':') ||
      !digits(17, 2, p.second)) {
    return false;
  }
  size_t at = 19;
  if (is(at, '.')) {
    ++at;
    while (at < time.size() && std::isdigit(static_cast<unsigned char>(time[at]))) p.fraction += time[at++];
    if (p.fraction.empty()) return false;
  }
  if (is(at, 'Z')) ++at;
  if (at != time.size()) return false;
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 60) {
    return false;
  }
  parts = p;
  return true;
}

}  // namespace tessaroy
