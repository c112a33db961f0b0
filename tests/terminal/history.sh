#!/bin/sh
# History that lasts: with LECTORAN_HISTORY naming a file, a second session's
# up arrow brings back the first session's lines; without it no file is
# written; a history file that cannot be read or written is one line on
# stderr each, and the session goes on.
#
# Usage: history.sh READER FIXTURE_BOOKS LINE_EDITING(yes|no)
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u

reader=$1
books=$2
editing=${3:-yes}

. "$(dirname "$0")/tmux_session.sh"

# Starts a session of the reader with the environment settings given, each
# on a server of its own (a server told to end may not have ended yet).
sessions=0
session() {
    tm kill-server >/dev/null 2>&1
    sessions=$((sessions + 1))
    sock=$work/tmux-$sessions.sock
    if ! started=$(tm new-session -d -x 100 -y 50 -c "$work/run" \
        "env $* ./pikrel; echo \"[exit \$?]\"; sleep 600" 2>&1); then
        echo "SKIP: tmux cannot start a session here: $started"
        exit 77
    fi
    wait_for 1
}

history=$work/history
session LECTORAN_HISTORY="$history"
tm send-keys 'gen 1 1' Enter
wait_for 2
tm send-keys 'gen 1 2' Enter
wait_for 3
tm send-keys '*quit' Enter
wait_for_exit
[ -s "$history" ] || fail "no history file was written"

# The second session: the up arrow shows the first's last line, then the one
# before it.
session LECTORAN_HISTORY="$history"
tm send-keys Up
wait_for 1 'Pikrel> *quit'
tm send-keys Up
wait_for 1 'Pikrel> gen 1 2'
tm send-keys Enter
wait_for 2
screen | grep -q '^1:2     | Kjv Genesis one, verse two\.$' || fail "the recalled line was not answered"
tm send-keys 'gen 1 1' Enter
wait_for 3
tm send-keys C-d
wait_for_exit
# The file holds both sessions' lines, in order.
for line in 'gen 1 1' 'gen 1 2' '*quit' 'gen 1 2' 'gen 1 1'; do
    printf '%s\n' "$line"
done >"$work/lines"
grep -v '^_HiStOrY_V2_$' "$history" | sed 's/\\040/ /g' >"$work/saved"
cmp -s "$work/lines" "$work/saved" || { diff -u "$work/lines" "$work/saved"; fail "the history file holds other lines"; }

# Unset (or empty), nothing is written anywhere.
before=$(cd "$work" && find . | sort)
for setting in '-u LECTORAN_HISTORY' 'LECTORAN_HISTORY='; do
    session $setting
    tm send-keys 'gen 1 1' Enter
    wait_for 2
    tm send-keys Up
    wait_for 2 'Pikrel> gen 1 1'
    tm send-keys C-u '*quit' Enter
    wait_for_exit
done
after=$(cd "$work" && find . | grep -v '\.sock$' | sort)
before=$(printf '%s\n' "$before" | grep -v '\.sock$')
[ "$before" = "$after" ] || fail "a file was written without LECTORAN_HISTORY"

# A folder is neither read nor written as a history file: one line on stderr
# at the start and one at the end, and the session answers as ever.
mkdir "$work/folder"
session LECTORAN_HISTORY="$work/folder"
screen | grep -q "^pikrel: cannot read $work/folder: Is a directory$" ||
    fail "an unreadable history file was not said"
tm send-keys 'gen 1 1' Enter
wait_for 2
screen | grep -q '^1:1     | Kjv Genesis one, verse one\.$' || fail "the session did not go on"
tm send-keys '*quit' Enter
wait_for_exit
[ "$(screen | grep -c '^pikrel: cannot')" = 2 ] || fail "not one line each for reading and writing"
screen | grep -q "^pikrel: cannot write $work/folder: Is a directory$" ||
    fail "an unwritable history file was not said"
echo "PASS: history read and written, none without LECTORAN_HISTORY, bad files said"
exit 0
