#!/bin/sh
# Types requests into the reader at a real terminal (a detached tmux pane),
# recalls and edits them with the arrow keys and Ctrl-R, types a letter outside
# ASCII, and compares the whole
# screen with what the same lines print through a pipe, each typed line echoed
# after its prompt.
#
# Usage: line_editing.sh READER FIXTURE_BOOKS LINE_EDITING(yes|no)
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u

reader=$1
books=$2
editing=${3:-yes}

. "$(dirname "$0")/tmux_session.sh"

# tmux needs a pseudo-terminal, not a real one; where none can be had the
# test cannot run at all.
if ! started=$(tm new-session -d -x 100 -y 50 -c "$work/run" \
    "./pikrel; echo \"[exit \$?]\"; sleep 600" 2>&1); then
    echo "SKIP: tmux cannot start a session here: $started"
    exit 77
fi

wait_for 1
tm send-keys 'gen 1 1' Enter
wait_for 2
# The up arrow brings the last line back, shown after the prompt.
tm send-keys Up
wait_for 2 'Pikrel> gen 1 1'
tm send-keys Enter
wait_for 3
tm send-keys '*wrap 30' Enter
wait_for 4
# Two lines back, edited: the last character becomes 2.
tm send-keys Up Up BSpace 2 Enter
wait_for 5
# Incremental search backwards for "wr": once both letters are taken, the
# line found is shown and the search below it.
tm send-keys C-r w r
wait_for 5 'bck:wr'
tm send-keys Enter
wait_for 6
# Letters outside ASCII reach the reader (here the shell) unchanged.
tm send-keys '!echo café' Enter
wait_for 7
tm send-keys '*quit' Enter
wait_for_exit

# What the same lines print through a pipe, with each line echoed after its
# prompt as the terminal shows it, tabs expanded.
typed='gen 1 1
gen 1 1
*wrap 30
gen 1 2
*wrap 30
!echo café
*quit'
(cd "$work/run" && printf '%s\n' "$typed" | ./pikrel) >"$work/piped" || fail "piped run failed"
printf '%s\n' "$typed" >"$work/typed"
{
    awk -v typed="$work/typed" '
        index($0, "Pikrel> ") == 1 {
            getline line < typed
            print "Pikrel> " line
            print substr($0, 9)
            next
        }
        { print }' "$work/piped"
    echo "[exit 0]"
} | expand | sed 's/ *$//' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}' >"$work/expected"

screen >"$work/screen"
if ! cmp -s "$work/expected" "$work/screen"; then
    echo "FAIL: the screen differs from the piped transcript"
    diff -u "$work/expected" "$work/screen"
    exit 1
fi
echo "PASS: $(grep -c '^Pikrel>' "$work/screen") prompts, screen matches"
exit 0
