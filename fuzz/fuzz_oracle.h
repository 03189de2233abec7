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
inline int MessageNumber(const std::string& json) {
  const std::string key = "\"text\":\"";
  size_t at = json.find(key);
  if (at == std::string::npos) return -1;
  at += key.size();
  size_t end = at;
  while (end < json.size() && json[end] >= '0' && json[end] <= '9') ++end;
  if (end == at || json.compare(end, 5, " \xEF\xBC\x9A ") != 0) return -1;  // " ： "
  return std::atoi(json.substr(at, end - at).c_str());
}

inline bool IsKnownFailure(int number) {
  return qv::FailureDescription(number) != qv::FailureDescription(-1);
}

// A load that did not happen told the user why, with a known failure number.
inline void CheckLoad(const Outcome& o) {
  for (const std::string& m : o.messages) {
    if (m.find("\"caption\":\"\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\"") == std::string::npos) continue;  // エラー
    int number = MessageNumber(m);
    if (!IsKnownFailure(number)) Breach("load message without a known failure number", m);
  }
  if (!o.loaded && o.messages.empty()) Breach("load failed silently", "");
}

}  // namespace qvfuzz
