// The constants of the save file's integrity check. Saves written with other
// values fail the check, so they never change.
#pragma once

namespace qv {

constexpr int kScrambleOffset = 7;   // subtracted from each character code
constexpr int kDigestThreshold = 1;  // tile codes above this feed the digest
constexpr int kTopMargin = 2;        // first row of the check-row band
constexpr int kSpanReduction = 4;    // the band ends kSpanReduction - kTopMargin rows above the last row

}  // namespace qv
