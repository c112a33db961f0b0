#!/bin/sh
# The keys of the prompt at a real terminal (a detached tmux pane), the
# reader running under LANG=C: Tab completes a book name, a command and a
# file name after ">", two Tabs list the choices (file names with their
# controls shown); Ctrl-C drops a half-typed
# line, and stops a whole-book print (its book file a FIFO held open, so the
# print is under way when the key comes); letters outside ASCII reach the
# reader unchanged; Ctrl-D on an empty line ends the session.
#
# Usage: prompt_keys.sh READER FIXTURE_BOOKS LINE_EDITING(yes|no)
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u

reader=$1
books=$2
editing=${3:-yes}

. "$(dirname "$0")/tmux_session.sh"

: >"$work/run/notes-file.txt"
# Exodus (book 2) is a FIFO that this script holds open for writing.
fifo=$work/run/kjv.dir/2.kjv
mkfifo "$fifo" || exit 1
exec 3<>"$fifo"

# Fails unless the screen has a row that matches the extended expression.
has_row() {
    shows_row "$1" || fail "no row matching '$1'"
}

if ! started=$(tm new-session -d -x 100 -y 200 -c "$work/run" \
    "env LANG=C ./pikrel; echo \"[exit \$?]\"; sleep 600" 2>&1); then
    echo "SKIP: tmux cannot start a session here: $started"
    exit 77
fi

wait_for 1
# A book name, ignoring case; a blank follows it.
tm send-keys 'gE' Tab
wait_for 1 'Pikrel> Genesis'
tm send-keys '1 1' Enter
wait_for 2
has_row '^1:1     \| Kjv Genesis one, verse one\.$'
# Two Tabs list the choices, and the prompt is drawn again below the list:
# from there on each prompt row counts one more.
tm send-keys 'jo' Tab
wait_for 2 'Pikrel> Jo'
tm send-keys Tab
wait_until "the list of choices" shows_row '^Job +Joel +John +Jonah +Joshua$'
tm send-keys C-u
# A command: nothing follows it, so the whole line is the command.
tm send-keys '*bo' Tab
wait_for 2 'Pikrel> *books'
tm send-keys Enter
wait_for 4
has_row '^ *1 : +Genesis	? *2 : +Exodus'
# Letters outside ASCII reach the reader (here the shell) byte for byte.
tm send-keys '!echo café μονογενη' Enter
wait_for 5
has_row '^café μονογενη$'
# A file name after ">", exactly as it is.
tm send-keys '>notes-f' Tab
wait_for 5 'Pikrel> >notes-file.txt'
tm send-keys Enter
wait_for 6
tm send-keys 'gen 1 2' Enter
wait_for 7
[ "$(cat "$work/run/notes-file.txt")" = 'Looking for Genesis 
1:2     | Kjv Genesis one, verse two.' ] || fail "notes-file.txt holds: $(cat "$work/run/notes-file.txt")"

# Ctrl-C on a half-typed line: the line is dropped, a fresh prompt follows.
tm send-keys 'gen 1'
wait_for 7 'Pikrel> gen 1'
tm send-keys C-c
wait_for 8
tm send-keys 'gen 1 1' Enter
wait_for 9
expected_tail='Pikrel> gen 1

Pikrel> gen 1 1
Looking for Genesis
1:1     | Kjv Genesis one, verse one.

Pikrel>'
[ "$(screen | tail -n 7)" = "$expected_tail" ] || fail "Ctrl-C did not drop the half-typed line"

# Ctrl-C during a whole-book print: the reader opens Exodus, reads its first
# part and waits for more; Ctrl-C, then the rest, of which nothing shows.
printf '<SB>Exodus\n<SC1>\n<SV>first part\n' >&3
tm send-keys 'exo' Enter
# Whether a process other than this shell has the FIFO open and sleeps: it
# has read the first part and waits in its read for more (nothing else there
# makes it wait).
waits_on_fifo() {
    for fd in /proc/[0-9]*/fd/*; do
        case $fd in /proc/$$/*) continue ;; esac
        [ "$(readlink "$fd" 2>/dev/null)" = "$fifo" ] || continue
        pid=${fd#/proc/}
        pid=${pid%%/*}
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
        [ "$state" = S ] && return 0
    done
    return 1
}
wait_until "the reader to wait on the FIFO" waits_on_fifo
tm send-keys C-c
# The terminal echoes ^C as it sends SIGINT: from then on the signal is the
# reader's, and comes before the rest of the text can.
wait_until "the terminal's ^C" shows_row '^\^C'
i=0
while [ $i -lt 200 ]; do
    printf '<SV>second part\n' >&3
    i=$((i + 1))
done
exec 3>&-
wait_for 10
screen | grep -q 'second part' && fail "the print went on after Ctrl-C"
# The terminal echoes the key as ^C; the book's text, read in blocks, was
# not reached yet: only the "Looking for" line, then a newline and the prompt.
screen | grep -q 'first part' && fail "the print went on after Ctrl-C"
expected_tail='Pikrel> exo
^CLooking for Exodus


Pikrel>'
[ "$(screen | tail -n 5)" = "$expected_tail" ] || fail "Ctrl-C did not stop the print"

# File names after ">" are listed with their controls shown, as a book's
# text is (an escape that would colour the list, a CSI byte of an 8-bit
# terminal); the line keeps what was typed.
: >"$work/run/ctl-$(printf '\033')[31mred"
: >"$work/run/ctl-$(printf '\233')x"
tm send-keys '>ctl-' Tab
wait_for 10 'Pikrel> >ctl-'
tm send-keys Tab
shows_both_names() { shows_row 'ctl-<9B>x' && shows_row 'ctl-\^\[\[31mred'; }
wait_until "the file names listed with their controls shown" shows_both_names
wait_for 11 'Pikrel> >ctl-'
tm send-keys C-u

# The next request is answered as ever; Ctrl-D on an empty line ends.
tm send-keys 'gen 1 1' Enter
wait_for 12
tm send-keys C-d
wait_for_exit
expected_tail='Pikrel> gen 1 1
Looking for Genesis
1:1     | Kjv Genesis one, verse one.

Pikrel>
Goodbye from Lectoran.
[exit 0]'
# (The terminal may echo the key as ^D.)
[ "$(screen | tail -n 7 | sed 's/^Pikrel> ^D$/Pikrel>/')" = "$expected_tail" ] ||
    fail "Ctrl-D did not end the session"
echo "PASS: completion, Ctrl-C, Ctrl-D and UTF-8 under LANG=C"
exit 0
