// The one guard every loop runs a turn's routine in (the player's screens,
// the editor's turn, a play-test, a recorded session): a run-time failure, or
// memory that ran out, abandons the rest of the routine for this turn, and
// whatever it stored stays stored. Any other exception is a bug and goes on.
#pragma once

#include <new>
#include <optional>

#include "core/values.h"

namespace qv {

// The failure that ended `routine` early, or none when it ran to its end.
template <class Routine>
std::optional<RuntimeFailure> RunGuardedTurn(Routine&& routine) {
  try {
    routine();
  } catch (const RuntimeFailure& f) {
    return f;
  } catch (const std::bad_alloc&) {
    return RuntimeFailure{kErrOutOfMemory, FailureDescription(kErrOutOfMemory)};
  }
  return std::nullopt;
}

}  // namespace qv
