#!/usr/bin/env bash
# The pages of hlptool html are valid HTML5: Debian's tidy reports neither
# an error nor a warning on any of them.
#   html_check.sh SITE...
# Exits 77 (skipped) when tidy is not installed.
set -uo pipefail

if ! command -v tidy >/dev/null; then
  echo "notice: tidy is not installed (Debian's tidy); the HTML check is skipped"
  exit 77
fi

failed=0 count=0
for site in "$@"; do
  for page in "$site"/*.html; do
    count=$((count + 1))
    if ! report=$(tidy -q -e "$page" 2>&1) || [ -n "$report" ]; then
      echo "FAIL: $page:"
      echo "$report"
      failed=1
    fi
  done
done
[ "$count" -gt 0 ] || { echo "FAIL: no pages in $*"; exit 1; }
[ "$failed" = 0 ] && echo "html: tidy finds nothing to report in $count pages"
exit "$failed"
