#!/usr/bin/env bash
# The unity build compiles the .cpp files of one library or program in batches, each batch as
# one file. A name private to a file (anonymous namespace, static, namespace-scope const or
# constexpr) then clashes with the same name in another file of the batch. Which files share a
# batch changes whenever a file is added, so this looks at every pair of files of a target.
# Usage: check-unity-names.sh <list file of "target TAB source" lines>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# One awk per target, reading all of its files: a process per file made this the longest test.
clashes="$(
  cut -f1 "$1" | sort -u | while IFS= read -r target; do
    awk -F'\t' -v target="$target" '$1 == target { print $2 }' "$1" |
      xargs -d '\n' awk -v target="$target" -f "$here/unity-names.awk"
  done | sort -u |
  awk -F'\t' '{ key = $1 "\t" $2; files[key] = files[key] "\n    " $3 ($4 == "using" ? " (using)" : "")
      count[key]++; if ($4 == "own") own[key]++ }
    END { for (key in count) if (count[key] > 1 && own[key] > 0) { split(key, part, "\t");
      printf "%s: \"%s\" is private to more than one of its files:%s\n", part[1], part[2], files[key] } }'
)"
if [ -n "$clashes" ]; then
  echo "$clashes"
  cat <<'TEXT'

The files of one target are compiled together in batches (unity build), so each name private to
a file must be unique within its target: rename one, or share one definition in a header. A file
that cannot follow this is left out of the batches with
  set_source_files_properties(<File>.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
(see cmake/ProjectHelpers.cmake).
TEXT
  exit 1
fi
echo "No name is private to more than one file of a target."
