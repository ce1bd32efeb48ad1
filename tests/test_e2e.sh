#!/usr/bin/env bash
# End to end, as a user works: the real panel in a ROOT session on the
# test's display, driven with X input events (xdotool) on a private server
# loaded with the demo data. It extracts temperatures, plots an expression,
# pages through " Plot PS " answering its waits on standard input, extracts
# alignment data, opens the channel browser, steps through channels, edits
# the cut in the dialog, merges, and leaves through "  &Exit  ".
#
# It works on the data of ./quorvel demo in the window the user guide walks
# through (1 July 2004, 0:01 to 12:00, UTC), so that its screenshots are the
# guide's pictures. Every screenshot is checked: the canvas areas it shows
# must hold a drawing (a blank canvas fails), and the panel's status line
# must give the outcome of the command.
#
# Screenshots of every step go to $QUORVEL_E2E_ARTIFACTS (default
# <build>/e2e-artifacts), with the session's output.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}" "${QUORVEL_ROOT_EXE:?}" "${DISPLAY:?}"
export TZ=UTC
src=$QUORVEL_SOURCE_DIR
art=${QUORVEL_E2E_ARTIFACTS:-$QUORVEL_BINARY_DIR/e2e-artifacts}
rm -rf "$art"; mkdir -p "$art"
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-e2e-XXXXXX")
source "$src/tests/harness/mariadb.sh"

holder="" rootpid=""
cleanup() {
   local rc=$?
   [ -z "$rootpid" ] || kill "$rootpid" 2>/dev/null || true
   [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
   exec 3>&- 2>/dev/null || true
   quorvel_test_server_stop
   [ -f "$work/root.out" ] && cp "$work/root.out" "$work/root.err" "$art/" 2>/dev/null
   rm -rf "$work"
   exit $rc
}
trap cleanup EXIT

fail() {
   echo "FAIL: $*" >&2
   import -window root "$art/failure.png" 2>/dev/null || true
   echo "--- session output (tail) ---" >&2; tail -n 25 "$work/root.out" >&2 || true
   echo "--- session errors (tail) ---" >&2; tail -n 15 "$work/root.err" >&2 || true
   exit 1
}

# The display ends with its last client; this one keeps it up between the
# short-lived xdotool calls.
xprop -root -spy >/dev/null 2>&1 &
holder=$!

# --- the server, the working directory and the session ---------------------
quorvel_test_server "$work/db"
q="$work/q"; mkdir -p "$q"
quorvel_test_demo_data "$q" demo
quorvel_test_settings "$q"
export QUORVELPATH=$q
first=$(sed -n 's/^first //p' "$q/sql/summary.txt")   # 2004-07-01 00:00:00 UTC
sql() { mariadb --no-defaults --socket="$QT_DB_SOCK" -u "$(id -un)" -N -B -e "$1"; }

mkfifo "$work/stdin"
cd "$q"
# The panel opens as ./quorvel demo opens it: on the first day of data.
stdbuf -oL "$QUORVEL_ROOT_EXE" -l -e 'auto *p = new PannelQuorvel(gClient->GetRoot(), 400, 300);
   p->fEntry21->SetTime(0, 1, 0); p->fEntry22->SetDate(2004, 7, 1);
   p->fEntry23->SetTime(0, 0, 0); p->fEntry24->SetDate(2004, 7, 2);' \
   <"$work/stdin" >"$work/root.out" 2>"$work/root.err" &
rootpid=$!
exec 3>"$work/stdin"   # what the user types at the terminal

out() { cat "$work/root.out"; }
# Waits (polling, up to $2 seconds) until the session printed a line with $1
# (grep option $3: -x for the whole line).
wait_out() {
   local what=$1 limit=${2:-60} whole=${3:-} i
   for ((i = 0; i < limit * 50; i++)); do
      grep -aqF $whole -- "$what" "$work/root.out" && return 0
      kill -0 "$rootpid" 2>/dev/null || fail "the session ended while waiting for '$what'"
      sleep 0.02
   done
   fail "no '$what' on standard output after ${limit}s"
}
# Returns once the session has handled the input sent so far and the X server
# has drawn what the session asked (only while no macro waits on stdin).
syncs=0
sync_session() {
   syncs=$((syncs + 1))
   echo ".x $src/tests/test_e2e_sync.C($syncs)" >&3
   wait_out "E2E sync $syncs" 60 -x
}
# The number of lines with $1 printed so far.
count_out() { grep -acF -- "$1" "$work/root.out" || true; }
# Waits for a top-level window whose name is exactly $1; prints its id.
wait_window() {
   local name=$1 id i
   for ((i = 0; i < 1500; i++)); do
      id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | tail -n1 || true)
      [ -n "$id" ] && { echo "$id"; return 0; }
      kill -0 "$rootpid" 2>/dev/null || fail "the session ended while waiting for window '$name'"
      sleep 0.02
   done
   fail "no window '$name'"
}
grab() { import -window "${2:-root}" "$art/$1.png" || fail "screenshot $1"; }
shot() { sync_session; grab "$@"; }

# Pixels that are not the white background in the rectangle "x y w h" (root
# coordinates) of screenshot $1, taken of window $2 (root: the whole screen).
ink() {
   local png=$1 window=$2 x y w h X=0 Y=0
   read -r x y w h <<<"$3"
   [ "$window" = root ] || eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^[XY]=')"
   convert "$png" -crop "$((w - 4))x$((h - 4))+$((x - X + 2))+$((y - Y + 2))" +repage -alpha off \
      -fill black +opaque white -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}
# Geometry of the drawing area of canvas $1 (pad $2, 0 for the whole area),
# from the last widget listing.
area() {
   local line
   if [ "${2:-0}" = 0 ]; then line=$(grep -aF "E2E canvas $1|" "$work/widgets" | tail -n1)
   else line=$(grep -aF "E2E pad $1|$2|" "$work/widgets" | tail -n1); fi
   [ -n "$line" ] || fail "no canvas '$1' (pad ${2:-0}) on the screen"
   sed 's/.*|//' <<<"$line"
}
# Checks that every pad of canvas $1 in screenshot $2 (of window $3) holds
# at least $4 pixels of drawing.
pads_drawn() {
   local canvas=$1 png=$2 window=$3 least=$4 n=1 count
   while grep -aqF "E2E pad $canvas|$n|" "$work/widgets"; do
      count=$(ink "$png" "$window" "$(area "$canvas" "$n")")
      [ "$count" -ge "$least" ] || fail "$(basename "$png"): pad $n of '$canvas' is blank on the screen ($count pixels drawn)"
      n=$((n + 1))
   done
   [ "$n" -gt 1 ] || fail "'$canvas' has no pads"
}
# Checks the drawing area of canvas $1 in screenshot $2 (of window $3).
canvas_drawn() {
   local count
   count=$(ink "$2" "$3" "$(area "$1")")
   [ "$count" -ge "$4" ] || fail "$(basename "$2"): the canvas '$1' is blank on the screen ($count pixels drawn)"
}
# The panel's status line must read exactly $1.
status_is() {
   local line
   widgets
   line=$(grep -a '^E2E status ' "$work/widgets" | tail -n1 | sed 's/^E2E status //')
   [ "$line" = "$1" ] || fail "status line: '$line', expected '$1'"
}

# Widget positions, from the session itself (it knows its widgets).
widgets() {
   local before
   sync_session
   before=$(count_out "E2E end")
   echo ".x $src/tests/test_e2e_widgets.C" >&3
   for ((i = 0; i < 1500; i++)); do
      [ "$(count_out "E2E end")" -gt "$before" ] && break
      sleep 0.02
   done
   [ "$(count_out "E2E end")" -gt "$before" ] || fail "the session did not list its widgets"
   # Keep the last listing only.
   awk '/^E2E /{ if (restart) { n = 0; restart = 0 } l[n++] = $0 } /^E2E end/{ restart = 1 }
        END { for (i = 0; i < n; i++) print l[i] }' "$work/root.out" >"$work/widgets"
}
# Centre of a widget: kind, window name, label.
centre() {
   local line
   line=$(grep -aF "E2E $1 $2|$3|" "$work/widgets" | tail -n1)
   [ -n "$line" ] || fail "no $1 '$3' in window '$2'"
   # The geometry follows the last '|'.
   awk '{ sub(/.*\|/, ""); print $1 + int($3 / 2), $2 + int($4 / 2) }' <<<"$line"
}
click() {
   local xy
   xy=$(centre "$@")
   # shellcheck disable=SC2086
   xdotool mousemove $xy click 1
}
# Replaces the text of an entry: click into it, clear it, type, Return.
type_into() {
   local kind=$1 window=$2 label=$3 text=$4
   click "$kind" "$window" "$label"
   sync_session   # the entry has the keyboard focus
   xdotool key ctrl+a ctrl+k
   xdotool type --delay 20 -- "$text"
   xdotool key Return
}
# No window manager: the window is on top once xdotool returns.
raise() { xdotool windowraise "$1"; }

# An interactive macro waits for a character between its pages; the window
# beside its canvas is then named "<canvas title>: page K of N: Return or Next
# page goes on". Answers each wait with one Return until the shell condition
# $1 holds; screenshots the screen at every wait into $work/waits/$2-<n>.png.
# Prints the number of waits answered.
answer_waits() {
   local done_cond=$1 tag=$2 n=0 i j id name
   mkdir -p "$work/waits"; rm -f "$work/waits/$tag"-*.png
   for ((i = 0; i < 1800; i++)); do
      eval "$done_cond" && { echo "$n"; return 0; }
      kill -0 "$rootpid" 2>/dev/null || fail "the session ended during a macro"
      id=$(xdotool search --onlyvisible --name ': Return or Next page goes on$' 2>/dev/null | tail -n1 || true)
      name=$([ -n "$id" ] && xdotool getwindowname "$id" 2>/dev/null || true)
      if [ -n "$name" ]; then
         import -window root "$work/waits/$tag-$((n + 1)).png" || fail "screenshot of wait $((n + 1))"
         printf '\n' >&3
         n=$((n + 1))
         # Until the session has taken it.
         for ((j = 0; j < 200; j++)); do
            [ "$(xdotool getwindowname "$id" 2>/dev/null || true)" = "$name" ] || break
            sleep 0.02
         done
      fi
      sleep 0.05
   done
   fail "macro did not end ($done_cond)"
}
printed() { grep -aqF -- "$1" "$work/root.out"; }
# After a paging macro: every page shot at its waits (tag $1) shows a drawing
# in each pad of the canvas $2 (at least $3 pixels), and the first is kept
# as $4, cropped to the canvas.
pages_drawn() {
   local tag=$1 canvas=$2 least=$3 keep=$4 png x y w h
   widgets
   for png in "$work/waits/$tag"-*.png; do pads_drawn "$canvas" "$png" root "$least"; done
   read -r x y w h <<<"$(area "$canvas")"
   convert "$work/waits/$tag-1.png" -crop "${w}x${h}+$x+$y" +repage "$art/$keep.png"
}

P="CDB plotting pannel"

# --- 1. the panel ------------------------------------------------------------
panel=$(wait_window "$P")
wait_out " flag in Panel 0"
widgets
shot 01-panel "$panel"

# --- 2. "T sensors" and a time window ---------------------------------------
click button "$P" "T sensors"
wait_out " flag in Panel 2"
type_into numberentry "$P" 0 "00:01"
# Dates in the entries' own form, key by key: the last key makes the text
# the entry's form of its value, which is still what was typed.
type_into numberentry "$P" 1 "1/7/2004"
type_into numberentry "$P" 2 "12:00"
type_into numberentry "$P" 3 "1/7/2004"
shot 02-temperature-window "$panel"

# --- 3. "Extract Tree from CDB" ------------------------------------------------
click button "$P" "Extract Tree from CDB"
wait_out " end writing tempa file "
t1=$((first + 60)); t2=$((first + 12 * 3600))
grep -aqxF "Start: 1/7/2004  0:1:0" "$work/root.out" || fail "start of the window not as typed"
grep -aqxF "End  : 1/7/2004  12:0:0" "$work/root.out" || fail "end of the window not as typed"
grep -aqxF " commando in query select * from data_tbl_onl_4_1 where stime>$t1 and stime<$t2" "$work/root.out" ||
   fail "query not for the typed window"
n_temp=$(sql "select count(*) from cosmics.data_tbl_onl_4_1 where stime>$t1 and stime<$t2")
[ "$n_temp" -gt 0 ] || fail "no temperature rows in the window"
[ -s "$q/tempa.root" ] || fail "tempa.root not written"
[ "$(wc -l <"$q/data/tree_temporary.dat")" = "$n_temp" ] || fail "text dump does not hold the $n_temp rows"
grep -aqF "NRow = $n_temp " "$work/root.out" || fail "temperature extraction: not $n_temp rows"
status_is "$n_temp rows extracted from data_tbl_onl_4_1"

# --- 4. an expression under a cut, " Plot " -----------------------------------
raise "$panel"
type_into textentry "$P" 2 "T00:(stime-$first)/3600."
type_into textentry "$P" 3 'chamber=="Ch1"'
shot 03-plot-entries "$panel"
click button "$P" " Plot "
canvas=$(wait_window "Ostra")
shot 04-plot "$canvas"
widgets
canvas_drawn "Ostra plotting" "$art/04-plot.png" "$canvas" 2000
n_plot=$(sql "select count(*) from cosmics.data_tbl_onl_4_1 where stime>$t1 and stime<$t2 and chamber='Ch1'")
status_is "$n_plot entries plotted"

# --- 5. " Plot PS " of the temperatures: 22 pages, a Return after each -------
raise "$panel"
click button "$P" " Plot PS "
pages=$(answer_waits 'printed "Histograms saved into $q/plots/temperature_macro1.eps"' temperature)
[ "$pages" = 22 ] || fail "temperature macro: $pages waits answered, 22 expected"
pages_drawn temperature Temperature 1000 05-temperature-page1
[ "$(grep -ac '^%%Page:' "$q/plots/temperature_macro1.eps")" = 22 ] || fail "temperature_macro1.eps: not 22 pages"

# --- 6. alignment: "TolvenDim", extraction, " Plot PS " ----------------------
panel=$(wait_window "$P"); raise "$panel"
click button "$P" "TolvenDim"
wait_out " flag in Panel 0"
click button "$P" "Extract Tree from CDB"
wait_out " end writing tolven file "
[ -s "$q/tolven.root" ] || fail "tolven.root not written"
n_align=$(sql "select count(*) from cosmics.data_tbl_onl_7_1 where stime>$t1 and stime<$t2")
grep -aqF "NRow = $n_align " "$work/root.out" || fail "alignment extraction: not $n_align rows"
status_is "$n_align rows extracted from data_tbl_onl_7_1"
raise "$panel"
prompts=$(count_out " type a character please + return ")
click button "$P" " Plot PS "
pages=$(answer_waits 'printed "Histograms saved into $q/plots/tolven_"' alignment)
[ "$pages" -ge 1 ] || fail "alignment macro: no page waited for"
pages_drawn alignment Alignment 1000 06-alignment-page1
[ "$(($(count_out " type a character please + return ") - prompts))" = "$pages" ] ||
   fail "alignment macro: a prompt per page expected"
ls "$q"/plots/tolven_*.eps >/dev/null || fail "no alignment plot file"

# --- 7. the channel browser: " Plot Screen " with data type 0 ----------------
panel=$(wait_window "$P"); raise "$panel"
click button "$P" " Plot Screen "
B="Barrel Alignment Sensors"
browser=$(wait_window "$B")
widgets
shot 07-channel-browser "$browser"
# The canvas stays empty until a channel is chosen.
[ "$(ink "$art/07-channel-browser.png" "$browser" "$(area Ecanvas)")" -lt 50 ] ||
   fail "the channel browser draws before a channel is chosen"
first_id=$(grep -a '^E2E channelplot ' "$work/widgets" | tail -n1 | sed 's/^E2E channelplot \([0-9-]*\)|.*/\1/')
click button "$B" "Next Channel"
click button "$B" "Next Channel"
widgets
second_id=$(grep -a '^E2E channelplot ' "$work/widgets" | tail -n1 | sed 's/^E2E channelplot \([0-9-]*\)|.*/\1/')
[ "$second_id" = $((first_id + 2)) ] || fail "two \"Next Channel\" clicks: channel $first_id -> $second_id"
shot 08-next-channel "$browser"
pads_drawn Ecanvas "$art/08-next-channel.png" "$browser" 500
click button "$B" "Previous Channel"
widgets
id=$(grep -a '^E2E channelplot ' "$work/widgets" | tail -n1 | sed 's/^E2E channelplot \([0-9-]*\)|.*/\1/')
[ "$id" = $((first_id + 1)) ] || fail "\"Previous Channel\": channel $second_id -> $id"

# --- 8. the cut in the dialog: Main > Edit Cut --------------------------------
click menutitle "$B" "Main"
widgets
click menuentry "" "Edit Cut"
dialog=$(wait_window "Dialog")
widgets
new_cut="x>-1000 && y<1000"
type_into textentry "Dialog" 0 "$new_cut"
shot 09-cut-dialog "$dialog"
click button "Dialog" "Ok"
wait_out "$new_cut" 30
widgets
grep -aqF "E2E channelplot $id|$new_cut" "$work/widgets" || fail "the browser does not hold the new cut"
click button "$B" "Redraw Current Channel"
shot 10-redrawn-with-cut "$browser"
widgets
pads_drawn Ecanvas "$art/10-redrawn-with-cut.png" "$browser" 500

# --- 9. " Merger " --------------------------------------------------------------
panel=$(wait_window "$P"); raise "$panel"
click button "$P" " Merger "
pages=$(answer_waits 'grep -qs "^%%EOF" "$q"/plots/deform_*.eps' merge)
[ "$pages" = 5 ] || fail "merge: $pages waits answered, one per chamber position expected"
# The torque file and dcs.root are moved into place once written whole,
# after the last page: a slow (sanitized) session may still be writing.
for ((i = 0; i < 3000; i++)); do
   [ -s "$q/dcs.root" ] && break
   kill -0 "$rootpid" 2>/dev/null || break
   sleep 0.02
done
pages_drawn merge DEFORM 1000 11-merge-page1
torq=$(ls "$q"/plots/torq_*.dat 2>/dev/null | head -n1 || true)
[ -n "$torq" ] && [ "$(head -n1 "$torq" | awk '{print $1}')" = BOLNR ] || fail "no torque file"
[ "$(tail -n +2 "$torq" | awk 'NF == 5' | wc -l)" = 5 ] || fail "torque file: not five positions"
[ -s "$q/dcs.root" ] || fail "dcs.root not written"
shot 12-after-merge
canvas_drawn DEFORM "$art/12-after-merge.png" root 2000

# What the user guide quotes of this session is what the session gave.
quoted=("$n_temp rows extracted from data_tbl_onl_4_1" "$n_plot entries plotted" "$(head -n1 "$torq")"
        " type a character please + return " "Histograms saved into .../plots/temperature_macro1.eps")
for line in "${quoted[@]}"; do
   grep -qF -- "\`$line\`" "$src/docs/guide.md" || fail "the guide does not quote \`$line\`"
done
# The guide's block of the macro's closing lines, ".../" the working directory:
# its lines in that order in the session's output.
awk '/^```/ {if (inblock && ok) exit; inblock = !inblock; n = 0; ok = 0; next}
     inblock && n++ == 0 && /^Readable report saved into / {ok = 1}
     inblock && ok' "$src/docs/guide.md" >"$work/quoted.txt"
[ -s "$work/quoted.txt" ] || fail "no quoted closing lines of the macro in the guide"
after=0
while IFS= read -r line; do
   at=$(grep -naxF -- "${line/.../$q}" "$work/root.out" | awk -F: -v a="$after" '$1 > a {print $1; exit}')
   [ -n "$at" ] || fail "the guide's line '$line' is not in the session's output (in order)"
   after=$at
done <"$work/quoted.txt"

# The first page of every PostScript file, as a picture.
for f in "$q"/plots/*.eps; do
   gs -q -dSAFER -dBATCH -dNOPAUSE -dFirstPage=1 -dLastPage=1 -sDEVICE=png16m -r110 \
      -sOutputFile="$art/ps-$(basename "${f%.eps}").png" "$f" >/dev/null 2>&1 || fail "$(basename "$f") does not render"
   # The page's white margin goes; what is left must hold a drawing.
   convert "$art/ps-$(basename "${f%.eps}").png" -trim +repage "$art/ps-$(basename "${f%.eps}").png"
   [ "$(identify -format '%w' "$art/ps-$(basename "${f%.eps}").png")" -gt 100 ] || fail "$(basename "$f"): an empty first page"
done

# The first page of every readable report, as the guide shows it (100 dpi).
for f in "$q"/plots/*.pdf; do
   pdftoppm -q -r 100 -png -f 1 -l 1 -singlefile "$f" "$art/pdf-$(basename "${f%.pdf}")" ||
      fail "$(basename "$f") does not render"
done

# --- 10. "  &Exit  " -------------------------------------------------------------
panel=$(wait_window "$P"); raise "$panel"
click button "$P" "  Exit  "
status=0
for ((i = 0; i < 1500; i++)); do kill -0 "$rootpid" 2>/dev/null || break; sleep 0.02; done
kill -0 "$rootpid" 2>/dev/null && fail "the session did not end after Exit"
wait "$rootpid" || status=$?
rootpid=""
[ "$status" = 0 ] || fail "the session ended with status $status"
[ -z "$(xdotool search --name "^$P\$" 2>/dev/null || true)" ] || fail "the panel window is still there"
echo "e2e: done; screenshots in $art"
