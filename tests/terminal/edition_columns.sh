#!/bin/sh
# Editions in columns at a terminal: --columns and *columns on put the
# current edition's verse and the parallel editions' verses side by side,
# under a row of the editions' names, every column aligned and no row wider
# than the window (80 and 200 columns); a window too narrow for them (40)
# gets one line saying so and the editions one under another; *columns off,
# a pipe and the > copy keep the line form.
#
# Usage: edition_columns.sh READER FIXTURE_BOOKS LINE_EDITING(yes|no)
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u

reader=$1
books=$2
editing=${3:-yes}

. "$(dirname "$0")/tmux_session.sh"

# The rows shown after the prompt line TYPED (its last time), up to the next
# prompt.
rows_after() {
    screen | awk -v typed="Pikrel> $1" '
        $0 == typed { count = 0; inside = 1; next }
        /^Pikrel>/ { inside = 0 }
        inside { rows[++count] = $0 }
        END { for (i = 1; i <= count; i++) print rows[i] }' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

sessions=0
session() {
    tm kill-server >/dev/null 2>&1
    sessions=$((sessions + 1))
    sock=$work/tmux-$sessions.sock
    if ! started=$(tm new-session -d -x "$1" -y 100 -c "$work/run" \
        "./pikrel; echo \"[exit \$?]\"; sleep 600" 2>&1); then
        echo "SKIP: tmux cannot start a session here: $started"
        exit 77
    fi
    wait_for 1
}

# Checks the rows of a request shown in columns for NAMES at WIDTH: the
# names' row, no row wider than the window, nothing in the gaps, each
# parallel verse starting at its column, and every verse of the line form
# there.
check_columns() {
    width=$1
    names=$2
    request=$3
    count=$(echo "$names" | wc -w)
    column=$(((width - 2 * (count - 1)) / count))
    rows_after "$request" >"$work/rows"
    header=$(awk -v w="$column" -v names="$names" 'BEGIN {
        n = split(names, name, " ")
        for (i = 1; i <= n; i++) { s = s name[i]; if (i < n) s = s sprintf("%*s", w + 2 - length(name[i]), "") }
        print s }')
    grep -qx "$header" "$work/rows" || fail "no row of names '$header' at $width"
    [ "$(wc -L <"$work/rows")" -le "$width" ] || fail "a row wider than $width"
    awk -v w="$column" -v n="$count" -v names="$names" '
        BEGIN { split(names, name, " ") }
        /^Looking for / || /^[0-9]+:0$/ { next }
        {
            for (c = 2; c <= n; c++) {
                start = (c - 1) * (w + 2) + 1
                if (substr($0, start - 2, 2) ~ /[^ ]/) { print "text in a gap: " $0; bad = 1 }
                cell = substr($0, start)
                if (cell ~ /^ ?[^ ]/ && cell !~ /^[A-Za-z0-9]+ [0-9]+:[0-9]+ +\| / && substr($0, start - 1, 1) != " ")
                    { print "misaligned: " $0; bad = 1 }
            }
        }
        END { exit bad }' "$work/rows" || fail "columns not aligned at $width"
    # Each parallel verse of the line form, its name left out, at the start
    # of its column on some row (the short ones whole).
    (cd "$work/run" && printf '%s\n' "$request" | ./pikrel) | grep '^[A-Z][a-z]* [A-Za-z0-9]* [0-9]*:[0-9]* ' |
        sed 's/^[A-Za-z]* //' | cut -c1-20 | while IFS= read -r start; do
        grep -qF "$start" "$work/rows" || fail "'$start' not in the columns at $width"
    done || exit 1
}

# Four editions at 200: a column of 48 each.
session 200
tm send-keys '*with drv lat web' Enter
wait_for 2
tm send-keys '*columns on' Enter
wait_for 3
screen | grep -q '^Editions in columns: on$' || fail "*columns on not answered"
tm send-keys 'psalm 3' Enter
wait_for 4
check_columns 200 'Pikrel Mildon Corvane Snowler' 'psalm 3'
# A > copy keeps the line form.
tm send-keys '>copy.txt' Enter
wait_for 5
tm send-keys 'psalm 3 1' Enter
wait_for 6
(cd "$work/run" && printf '*with drv lat web\npsalm 3 1\n' | ./pikrel) |
    awk '/Pikrel> Looking for/ { sub(/.*Pikrel> /, ""); inside = 1 } /^$/ { inside = 0 } inside' >"$work/lines"
cmp -s "$work/lines" "$work/run/copy.txt" || { diff "$work/lines" "$work/run/copy.txt"; fail "the > copy is not the line form"; }
# Off again: the line form, fitted.
tm send-keys '!' Enter
wait_for 7
tm send-keys '*columns off' Enter
wait_for 8
tm send-keys 'psalm 3 3' Enter
wait_for 9
rows_after 'psalm 3 3' >"$work/rows"
[ "$(sed -n 3p "$work/rows")" = 'Mildon psalms 3:4     | But thou, O Lord, art my protector.' ] ||
    { cat -A "$work/rows"; fail "*columns off did not give the line form"; }

# Two editions at 80, from the command line.
session 80
tm send-keys '!./pikrel --columns --with=drv psalm 3 | cat >piped.txt; ./pikrel --columns --with=drv psalm 3' Enter
wait_for 2
check_columns 80 'Pikrel Mildon' '!./pikrel --columns --with=drv psalm 3 | cat >piped.txt; ./pikrel --columns --with=drv psalm 3'
# A pipe gets the line form, byte for byte.
(cd "$work/run" && ./pikrel --with=drv psalm 3) >"$work/lines"
cmp -s "$work/lines" "$work/run/piped.txt" || fail "--columns changed what a pipe gets"

# At 40 two columns would be too narrow: a line says so, then the line form.
session 40
tm send-keys '*with drv' Enter
wait_for 2
tm send-keys '*columns on' Enter
wait_for 3
tm send-keys 'psalm 3 2' Enter
wait_for 4
rows_after 'psalm 3 2' >"$work/rows"
expected='Looking for Psalm
(Editions one under another: 2 columns
need a window 50 wide.)
3:2     | Many there be which say of my
          soul.
Mildon psalms 3:3     | Many say to my
                        soul.'
[ "$(cat "$work/rows")" = "$expected" ] || { cat "$work/rows"; fail "not the line form with its note at 40"; }
echo "PASS: columns aligned at 80 and 200, the line form at 40, off, in a pipe and in the > copy"
exit 0
