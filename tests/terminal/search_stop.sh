#!/bin/sh
# Ctrl-C during a search at a real terminal (a detached tmux pane): the
# search stops where it is (its second book a FIFO held open, so the search
# is under way in it when the key comes), and instead of the count line one
# line on stderr says that it was stopped and what it had found by then.
#
# Usage: search_stop.sh READER FIXTURE_BOOKS LINE_EDITING(yes|no)
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u

reader=$1
books=$2
editing=${3:-yes}

. "$(dirname "$0")/tmux_session.sh"

# Exodus (book 2) is a FIFO that this script holds open for writing.
fifo=$work/run/kjv.dir/2.kjv
mkfifo "$fifo" || exit 1
exec 3<>"$fifo"

if ! started=$(tm new-session -d -x 100 -y 50 -c "$work/run" \
    "./pikrel; echo \"[exit \$?]\"; sleep 600" 2>&1); then
    echo "SKIP: tmux cannot start a session here: $started"
    exit 77
fi

wait_for 1
printf '<SB>Exodus\n<SC1>\n<SV>first verse\n' >&3
tm send-keys '/verse' Enter
# Waits until a process other than this shell has the FIFO open, and then
# until it waits for more of it (in a read or a poll): it has read and
# searched all there was.
reader_pid=
opened_by_reader() {
    for fd in /proc/[0-9]*/fd/*; do
        case $fd in /proc/$$/*) continue ;; esac
        pid=${fd#/proc/}
        pid=${pid%%/*}
        # The reader, not a subshell of this script, which has it open too.
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pikrel ] || continue
        if [ "$(readlink "$fd" 2>/dev/null)" = "$fifo" ]; then
            reader_pid=${fd#/proc/}
            reader_pid=${reader_pid%%/*}
            return 0
        fi
    done
    return 1
}
waits_in_read() {
    grep -Eq "pipe|poll" "/proc/$reader_pid/wchan" 2>/dev/null
}
wait_until "the reader to open the FIFO" opened_by_reader
wait_until "the reader to wait in a read of the FIFO" waits_in_read
tm send-keys C-c
# send-keys returns once tmux has the key, which may reach the terminal
# later. The terminal echoes ^C as it sends SIGINT: from then on the signal
# is the reader's, and comes before the rest of the text can.
wait_until "the terminal's ^C" shows_row '^\^C'
i=0
while [ $i -lt 200 ]; do
    printf '<SV>second verse\n' >&3
    i=$((i + 1))
done
exec 3>&-
wait_for 2
screen | grep -q 'second verse' && fail "the search went on after Ctrl-C"
screen | grep -q 'found$' && fail "a count line followed the stopped search"
# Genesis's two verses and the first of Exodus were found, and are shown
# after the echoed key (the hits are written when the search ends); a
# newline ends what was printed, as after a stopped passage.
expected_tail='Pikrel> /verse
^CGenesis 1:1     | Kjv Genesis one, verse one.
Genesis 1:2     | Kjv Genesis one, verse two.
Exodus 1:1     | first verse

pikrel: search stopped: 3 found before Ctrl-C

Pikrel>'
[ "$(screen | tail -n 8)" = "$expected_tail" ] || fail "Ctrl-C did not stop the search as said"
echo "PASS: a search stopped by Ctrl-C says what it found"
exit 0
