#!/bin/sh
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The tools' door, as the compiler sees it. cmake/tools_seam.cmake reads
# include lines as text; this asks the preprocessor which file each file
# under tools/ really includes, so no spelling gets past it ("./x.h",
# "tools/../x.h", a comment or a line continuation inside the directive, a
# macro naming the header, an include held in a tools/ .inc file).
#
# Each source and header under tools/ is preprocessed alone with -H: every
# line of that report is one opened file, its count of dots its depth, and
# the file that opened it the nearest line above one level shallower (depth
# 0 is the translation unit). A file under tools/ may open, of this
# repository, only files under tools/ and the door headers.
#
# Usage: check_tools_door.sh CXX SOURCE [JOBS]
set -eu

cxx=$1
source=$(realpath -- "$2")
jobs=${3:-6}
door="api/ZEPHAPI.h api/return_codes.def api/tool_door.h node/node_queries.h"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

find "$source/tools" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \
  -o -name '*.hpp' \) | sort >"$work/units"
if [ ! -s "$work/units" ]; then
  echo "no sources under $source/tools" >&2
  exit 1
fi

# One preprocessor run per unit, in parallel; each writes the pairs
# "includer<TAB>included" it saw, or its errors.
export cxx source work
# shellcheck disable=SC2016 # expanded by the inner shell, per unit
xargs -P "$jobs" -I{} sh -c '
  unit=$1
  out=$work/$(printf "%s" "$unit" | cksum | tr " " _)
  std=-std=c++20
  case $unit in *.c) lang=c std=-std=c17 ;; *.h | *.hpp) lang=c++-header ;; *) lang=c++ ;; esac
  if ! "$cxx" "$std" -x "$lang" -E -H -I "$source" -o /dev/null "$unit" 2>"$out.err"; then
    mv "$out.err" "$out.failed"
    exit 0
  fi
  awk -v unit="$unit" "
    BEGIN { opener[0] = unit }
    /^\\.+ / {
      depth = index(\$0, \" \") - 1
      file = substr(\$0, depth + 2)
      opener[depth] = file
      print opener[depth - 1] \"\\t\" file
    }" "$out.err" >"$out.pairs"
' _ {} <"$work/units"

if ls "$work"/*.failed >/dev/null 2>&1; then
  echo "the tools' sources do not preprocess:" >&2
  cat "$work"/*.failed >&2
  exit 1
fi

# Resolve every spelling to its real path (the preprocessor prints paths
# as the search built them), then judge each direct include.
sort -u "$work"/*.pairs >"$work/all" 2>/dev/null || : >"$work/all"
tr '\t' '\n' <"$work/all" | sort -u >"$work/names"
: >"$work/real"
while IFS= read -r name; do
  case $name in
  /*) path=$name ;;
  *) path=$source/$name ;;
  esac
  printf '%s\t%s\n' "$name" "$(realpath -m -- "$path")" >>"$work/real"
done <"$work/names"

awk -F '\t' -v root="$source/" -v door="$door" '
  BEGIN { n = split(door, d, " "); for (i = 1; i <= n; i++) open[root d[i]] = 1 }
  FNR == NR { real[$1] = $2; next }
  {
    from = real[$1]; to = real[$2]
    if (index(from, root "tools/") != 1) next
    if (index(to, root) != 1 || index(to, root "tools/") == 1 || (to in open)) next
    print substr(from, length(root) + 1) ": " substr(to, length(root) + 1)
  }' "$work/real" "$work/all" | sort -u >"$work/offenders"

if [ -s "$work/offenders" ]; then
  count=$(wc -l <"$work/offenders")
  echo "tools/ include headers of the library or the stand-in node beyond its door" \
    "($door), $count direct include(s):" >&2
  sed 's/^/  /' "$work/offenders" >&2
  exit 1
fi
echo "tools/ keep to the door ($(wc -l <"$work/units") files preprocessed)"
