#!/bin/sh
# Lines that fit the window: at a terminal 40, 80 and 200 columns wide, a
# chapter of long verses (Greek, wide CJK characters, a combining accent, a
# word longer than a row) shows no row wider than the window, no word split
# but the one too long for a row, every continuation row under the verse's
# text; the same words as through a pipe; a resized window is followed by the
# next request; a column set by *wrap gives the designed lines.
#
# Usage: line_fitting.sh READER FIXTURE_BOOKS LINE_EDITING(yes|no)
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u

reader=$1
books=$2
editing=${3:-yes}

. "$(dirname "$0")/tmux_session.sh"

# Leviticus: three long verses. The word of 60 Zs is wider than a row at 40.
long=ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ
words='And the LORD called unto Moses, and spake unto him out of the tabernacle of the congregation, saying,'
{
    printf '<SB>Leviticus\n<SC1>\n'
    printf '<SV>%s %s %s μονογενη, which is 漢字漢字漢字 sometimes café translated.\n' "$words" "$words" "$words"
    printf '<SV>Speak unto the children of Israel <RF>a note set in braces, with words<Rf> and say %s %s\n' "$words" "$words"
    printf '<SV>If his offering %s be a burnt sacrifice %s %s\n' "$long" "$words" "$words"
} >"$work/run/kjv.dir/3.kjv"

# The rows the reader printed after the prompt line TYPED (the LAST time it
# was typed), up to the next prompt.
rows_after() {
    screen | awk -v typed="Pikrel> $1" '
        $0 == typed { n++; delete rows; count = 0; inside = 1; next }
        /^Pikrel>/ { inside = 0 }
        inside { rows[++count] = $0 }
        END { for (i = 1; i <= count; i++) print rows[i] }' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

# The words of standard input, one a line, without the Zs.
words_of() {
    tr -s ' \t' '\n\n' | grep -v '^Z*$' | grep -v '^$'
}

# Checks the rows of one answer at width W: none wider, the same words as
# through a pipe, continuation rows 10 blanks in (past "1:1     | "), and the
# Zs all there.
check_rows() {
    width=$1
    request=$2
    rows_after "$request" >"$work/rows"
    [ -s "$work/rows" ] || fail "nothing shown for '$request' at $width"
    widest=$(wc -L <"$work/rows")
    [ "$widest" -le "$width" ] || fail "a row of $widest columns at $width"
    (cd "$work/run" && printf '%s\n' "$request" | ./pikrel) | awk -v typed="$request" '
        /Pikrel> / { sub(/.*Pikrel> /, ""); inside = ($0 != ""); if (!inside) next }
        inside && !/^$/ { print }' >"$work/piped"
    words_of <"$work/piped" >"$work/piped-words"
    words_of <"$work/rows" >"$work/screen-words"
    cmp -s "$work/piped-words" "$work/screen-words" ||
        { diff "$work/piped-words" "$work/screen-words" | head; fail "words differ at $width"; }
    zs=$(tr -cd Z <"$work/rows" | wc -c)
    [ "$zs" -eq "$(tr -cd Z <"$work/piped" | wc -c)" ] || fail "the long word lost letters at $width"
    grep -v '^Looking for ' "$work/rows" | grep -v '^[0-9][0-9]*:[0-9][0-9]*\( \|$\)' >"$work/continued"
    [ -s "$work/continued" ] || fail "no continuation row at $width"
    if grep -v '^          [^ ]' "$work/continued" >"$work/stray"; then
        cat "$work/stray"
        fail "a continuation row not under the text at $width"
    fi
    # The designed line through the pipe is wider than the window.
    [ "$(wc -L <"$work/piped")" -gt "$width" ] || fail "the test's verses fit $width anyway"
}

# A session at each width, started in a server of its own.
sessions=0
session() {
    tm kill-server >/dev/null 2>&1
    sessions=$((sessions + 1))
    sock=$work/tmux-$sessions.sock
    if ! started=$(tm new-session -d -x "$1" -y 200 -c "$work/run" \
        "./pikrel; echo \"[exit \$?]\"; sleep 600" 2>&1); then
        echo "SKIP: tmux cannot start a session here: $started"
        exit 77
    fi
    wait_for 1
}

for width in 40 80 200; do
    session "$width"
    tm send-keys 'lev 1' Enter
    wait_for 2
    check_rows "$width" 'lev 1'
done

# Search hits (in bold at a terminal) fit too, continued under their text
# past "Leviticus 1:1     | ".
session 40
tm send-keys 'lev/tabernacle' Enter
wait_for 2
rows_after 'lev/tabernacle' | grep -v '^        3 found$' >"$work/rows"
[ "$(grep -c '^Leviticus 1:[0-9]  *| ' "$work/rows")" = 3 ] || fail "not three hits"
[ "$(wc -L <"$work/rows")" -le 40 ] || fail "a search row wider than 40"
grep -v '^Leviticus 1:[0-9]  *| ' "$work/rows" | grep -v '^                    [^ ]' &&
    fail "a search row not under the text"

# At 80, then the window made 40 wide: the next request fits 40.
session 80
tm send-keys 'lev 1 1' Enter
wait_for 2
check_rows 80 'lev 1 1'
[ "$(wc -L <"$work/rows")" -gt 40 ] || fail "rows at 80 no wider than 40"
tm resize-window -x 40
window_is_40() {
    [ "$(tm display-message -p '#{window_width}')" = 40 ]
}
wait_until "the window to be 40 wide" window_is_40
tm send-keys 'lev 1 2' Enter
wait_for 3
check_rows 40 'lev 1 2'

# A column set with *wrap: the designed lines, as through a pipe.
tm send-keys '*wrap 30' Enter
wait_for 4
tm send-keys 'lev 1 1' Enter
wait_for 5
rows_after 'lev 1 1' | expand >"$work/rows"
(cd "$work/run" && printf '*wrap 30\nlev 1 1\n' | ./pikrel) | awk '
    /Pikrel> / { sub(/.*Pikrel> /, ""); n++; inside = (n == 2); if (!inside) next }
    inside && !/^$/ { print }' | expand | sed 's/ *$//' >"$work/piped"
cmp -s "$work/piped" "$work/rows" || { diff "$work/piped" "$work/rows" | head; fail "*wrap 30 not the designed lines"; }
echo "PASS: fitted at 40, 80 and 200, a resize followed, *wrap kept"
exit 0
