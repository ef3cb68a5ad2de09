#!/bin/sh
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The tools' door, as the compiler sees it: the one check that tools/ use
# the library through api/tool_door.h alone. It asks the preprocessor which
# file each file under tools/ really includes, so no spelling gets past it
# ("./x.h", "tools/../x.h", "../../x.h", a comment or a line continuation
# inside the directive, a macro naming the header, an include held in a
# tools/ .inc file).
#
# Each source and header under tools/ is preprocessed alone with -H: every
# line of that report is one opened file, its count of dots its depth, and
# the file that opened it the nearest line above one level shallower (depth
# 0 is the translation unit). A file under tools/ may open, of this
# repository, only files under tools/, the door (the public headers, the
# tools' door, the node seam) and the leaf routines of base/ that every
# part shares, but not base/profile_value.h (the profile is read through
# the door).
#
# Usage: check_tools_door.sh CXX SOURCE [TOOLS_ROOT] [JOBS]
# TOOLS_ROOT (default SOURCE) holds the tools/ to check: a planted fixture,
# searched before SOURCE, whose own files count as the repository's.
set -eu

cxx=$1
source=$(realpath -- "$2")
tools_root=$(realpath -- "${3:-$2}")
jobs=${4:-6}
door="api/ZEPHAPI.h api/return_codes.def api/tool_door.h node/node_queries.h node/node_values.h node/QVNCODES.h"
closed="base/profile_value.h"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

find "$tools_root/tools" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \
  -o -name '*.hpp' \) | sort >"$work/units"
if [ ! -s "$work/units" ]; then
  echo "no sources under $tools_root/tools" >&2
  exit 1
fi

# One preprocessor run per unit, in parallel; each writes the pairs
# "includer<TAB>included" it saw, or its errors.
export cxx source tools_root work
# shellcheck disable=SC2016 # expanded by the inner shell, per unit
xargs -P "$jobs" -I{} sh -c '
  unit=$1
  out=$work/$(printf "%s" "$unit" | cksum | tr " " _)
  std=-std=c++20
  case $unit in *.c) lang=c std=-std=c17 ;; *.h | *.hpp) lang=c++-header ;; *) lang=c++ ;; esac
  if ! "$cxx" "$std" -x "$lang" -E -H -I "$tools_root" -I "$source" -o /dev/null "$unit" 2>"$out.err"; then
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
  *) path=$tools_root/$name ;;
  esac
  printf '%s\t%s\n' "$name" "$(realpath -m -- "$path")" >>"$work/real"
done <"$work/names"

awk -F '\t' -v root="$source/" -v fixture="$tools_root/" -v door="$door" -v closed="$closed" '
  BEGIN {
    n = split(door, d, " ")
    for (i = 1; i <= n; i++) open[root d[i]] = 1
    n = split(closed, c, " ")
    for (i = 1; i <= n; i++) shut[root c[i]] = 1
  }
  # A file of the fixture stands for the repository file of its name.
  function repo(path) { return index(path, fixture) == 1 ? root substr(path, length(fixture) + 1) : path }
  FNR == NR { real[$1] = repo($2); next }
  {
    from = real[$1]; to = real[$2]
    if (index(from, root "tools/") != 1) next
    if (index(to, root) != 1 || index(to, root "tools/") == 1 || (to in open)) next
    if (index(to, root "base/") == 1 && !(to in shut)) next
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
