#!/usr/bin/env bash
# Prints the manual page's table of key names from the program's own mapping
# (quorvelin --key-names), three code-name pairs a row, for man/quorvelin.6.
set -euo pipefail
program="${1:-$(dirname "$0")/../build/quorvelin}"
echo ".\\\" The table below is made by scripts/man-key-names.sh; do not edit it by hand."
echo ".TS"
echo "tab(@);"
echo "r l r l r l."
"$program" --key-names | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' | awk '
  # A cell that is only "=" or "_" would be a rule to tbl; \& before it makes it text.
  { sub(/ /, "@"); sub(/@=$/, "@\\\\\\&="); sub(/@_$/, "@\\\\\\&_"); cell[n++] = $0 }
  END {
    rows = int((n + 2) / 3)
    for (r = 0; r < rows; r++) {
      line = cell[r]
      for (c = 1; c < 3; c++) line = line "@" ((r + c * rows) < n ? cell[r + c * rows] : "@")
      print line
    }
  }'
echo ".TE"
