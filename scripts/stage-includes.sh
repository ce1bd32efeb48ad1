#!/usr/bin/env bash
# Compiler launcher of the stage targets (cmake/QuorvelStages.cmake): runs the
# compile, then reads the headers it used from its dependency file and
# refuses the object, with a message, when one of them is
#   - a header of the sources reached by a relative path ("../gui/X.h"):
#     a stage names its headers plainly and gets them from its include path;
#   - a header of a stage the target does not link, by whatever path it was
#     found (absolute, relative, through a link);
#   - one of the MySQL plug-in's own headers, for a stage above the plug-in:
#     those reach the database through RowConnection.h and RowCursor.h.
#
#   stage-includes.sh SRC_DIR OWN_DIR VISIBLE_DIRS COMPILER ARGS...
#
# OWN_DIR: the target's folder under SRC_DIR; VISIBLE_DIRS: the folders it
# may read, separated by ":".
set -u
src=$(realpath -m -- "$1") own=$2 visible=$3
shift 3
"$@" || exit

depfile="" object="" prev=""
for arg in "$@"; do
   case $prev in
      -MF) depfile=$arg ;;
      -o) object=$arg ;;
   esac
   prev=$arg
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0

# The dependency file's paths, one a line, without its targets and breaks.
mapfile -t used < <(sed -e 's/\\$//' -e 's/^[^ ]*: *//' "$depfile" | tr -s ' \t' '\n\n' | grep -v '^$')
[ ${#used[@]} -gt 0 ] || exit 0
mapfile -t real < <(realpath -m -- "${used[@]}")

source_file=${used[0]}
faults=()
for i in "${!used[@]}"; do
   path=${real[$i]}
   [[ $path == "$src"/*/* ]] || continue
   rel=${path#"$src"/}
   dir=${rel%%/*}
   name=${rel##*/}
   if [[ /${used[$i]} == */../* && $i -gt 0 ]]; then
      faults+=("includes src/$rel by a relative path (${used[$i]}): name the header plainly")
   elif [[ ":$visible:" != *":$dir:"* ]]; then
      faults+=("includes src/$rel, of the stage $dir above it (or beside it)")
   elif [ "$own" != sql ] && [[ $dir == sql && ( $name == QuorvelMySQL*.h || $name == MySQL*.h ) ]]; then
      faults+=("includes the MySQL plug-in's own src/$rel: reach the database through RowConnection.h")
   fi
done
[ ${#faults[@]} -eq 0 ] && exit 0
for fault in "${faults[@]}"; do
   echo "error: src/${source_file#"$src"/}: $fault" >&2
done
[ -z "$object" ] || rm -f -- "$object"
exit 1
