#!/bin/sh
# man.lint where the system's manual pages have a database that lacks the
# project's pages, as on a machine where an older helpc package was
# installed: the lint must pass all the same. The system's /usr/share/man
# is replaced, for mandoc alone, by a folder whose mandoc.db was made before
# the pages were put in (a private mount namespace: needs root and unshare).
#   man_lint_stale_db.sh MANDOC MAKEWHATIS CMAKE LINT_SCRIPT PAGE...
set -eu
mandoc=$1 makewhatis=$2 cmake=$3 lint=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "notice: a private mount namespace needs root and unshare; the lint over a stale mandoc.db is skipped"
  exit 77
fi
mkdir -p "$work/man/man1"
"$makewhatis" "$work/man"
for page in "$@"; do
  mkdir -p "$work/man/man${page##*.}"
  cp "$page" "$work/man/man${page##*.}/"
done
pages=$(printf '%s;' "$@")
# shellcheck disable=SC2016
unshare -m sh -c 'mount --bind "$1" /usr/share/man && "$2" -Tlint "$3" >"$4/lint.txt" 2>&1; \
  "$5" -DMANDOC="$2" "-DPAGES=$6" -P "$7"' sh "$work/man" "$mandoc" "$1" "$work" "$cmake" "${pages%;}" "$lint"
# The namespace did give mandoc the stale database.
grep -q 'outdated mandoc.db' "$work/lint.txt" || { echo "mandoc did not see the stale database:"; cat "$work/lint.txt"; exit 1; }
