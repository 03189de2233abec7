// Checks every fuzz target makes of an outcome: a rejected input ends in a
// message that names a known failure number. A breach aborts, so the fuzzer
// keeps the input like any crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/values.h"
#include "fuzz_cases.h"

namespace qvfuzz {

[[noreturn]] inline void Breach(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz oracle: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The failure number at the start of a loader message, or -1 when the text has none.
inline int MessageNumber(const std::string& text) {
  size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == 0 || text.compare(end, 5, " \xEF\xBC\x9A ") != 0) return -1;  // " ： "
  return std::atoi(text.substr(0, end).c_str());
}

inline bool IsKnownFailure(int number) {
  return qv::FailureDescription(number) != qv::FailureDescription(-1);
}

// A load that did not happen told the user why, with a known failure number.
inline void CheckLoad(const Outcome& o) {
  for (const qv::HeadlessEvent& m : o.messages) {
    if (m.Text("caption") != "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC") continue;  // エラー
    int number = MessageNumber(m.Text("text"));
    if (!IsKnownFailure(number)) Breach("load message without a known failure number", m.Text("text"));
  }
  if (!o.loaded && o.messages.empty()) Breach("load failed silently", "");
}

}  // namespace qvfuzz
