#!/bin/sh
# A pager for a long one-shot answer at a terminal: `snowler psalm` (7,500
# lines; the list says "Psalm", so `snowler psalms` is the book-list screen,
# paged as well) goes through LECTORAN_PAGER, else PAGER, else "less -FRX" (a
# stand-in named less on the PATH here); an empty LECTORAN_PAGER or "cat"
# means none; a pipe and the prompt never get one; a pager that quits
# before the end is no error (no message, status 0).
#
# Usage: pager.sh READER FIXTURE_BOOKS LINE_EDITING(yes|no)
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u

reader=$1
books=$2
editing=${3:-yes}

. "$(dirname "$0")/tmux_session.sh"

ln -s "$reader" "$work/run/snowler" || exit 1
# The Psalms: 150 chapters of 50 verses, some 400 KB: the pager that quits
# early leaves several of the C library's writes to fail, not only the last
# flush.
awk 'BEGIN {
    print "<SB>The Psalms"
    for (c = 1; c <= 150; c++) {
        print "<SC" c ">"
        for (v = 1; v <= 50; v++) print "<SV>Psalm " c ", verse " v ", a line of the stand-in psalms."
    }
}' >"$work/run/web.dir/19.web"
(cd "$work/run" && ./snowler psalm) >"$work/piped" || fail "the piped run failed"
[ "$(wc -l <"$work/piped")" -gt 2500 ] || fail "the stand-in psalms are short"

# The stand-in pager: it notes its name and arguments, keeps what it reads
# (all of it, or its first line when its name ends in "head") and exits 0.
mkdir "$work/bin"
cat >"$work/bin/stand-in" <<'PAGER'
#!/bin/sh
echo "$(basename "$0") $*" >>"$PAGER_NOTES"
case $0 in
    *head) IFS= read -r line; printf '%s\n' "$line" >"$PAGER_READ" ;;
    *) cat >"$PAGER_READ" ;;
esac
exit 0
PAGER
chmod +x "$work/bin/stand-in"
ln -s stand-in "$work/bin/less"
ln -s stand-in "$work/bin/stand-in-head"
notes=$work/notes
read_by_pager=$work/paged

# Runs COMMAND at an 80 by 24 terminal, each in a server of its own, until
# it ends.
sessions=0
at_terminal() {
    tm kill-server >/dev/null 2>&1
    sessions=$((sessions + 1))
    sock=$work/tmux-$sessions.sock
    rm -f "$notes" "$read_by_pager"
    if ! started=$(tm new-session -d -x 80 -y 24 -c "$work/run" \
        "env PATH='$work/bin:$PATH' PAGER_NOTES='$notes' PAGER_READ='$read_by_pager' $1; echo \"[exit \$?]\"; sleep 600" 2>&1); then
        echo "SKIP: tmux cannot start a session here: $started"
        exit 77
    fi
    wait_for_exit
}

# The pager named, and what it read: the whole answer, fitted to 80 columns
# (here every line fits: the piped answer itself).
for setting in "LECTORAN_PAGER=stand-in" "-u LECTORAN_PAGER PAGER=stand-in" \
    "LECTORAN_PAGER=stand-in PAGER=less" "-u LECTORAN_PAGER -u PAGER"; do
    at_terminal "env $setting ./snowler psalm"
    case $setting in
        *"-u PAGER") expected='less -FRX' ;;
        *) expected='stand-in ' ;;
    esac
    [ "$(cat "$notes" 2>/dev/null)" = "$expected" ] || fail "with $setting the pager run was '$(cat "$notes" 2>/dev/null)'"
    cmp -s "$work/piped" "$read_by_pager" || fail "with $setting the pager did not read the answer"
    screen | grep -q '^\[exit 0\]$' || fail "with $setting the status was not 0"
done

# The book-list screen too, with its status.
at_terminal "env LECTORAN_PAGER=stand-in ./snowler psalms"
(cd "$work/run" && ./snowler psalms) >"$work/list"
cmp -s "$work/list" "$read_by_pager" || fail "the pager did not read the book-list screen"
screen | grep -q '^\[exit 2\]$' || fail "the book-list screen's status was not 2"

# A pager that quits after the first line: no message, status 0.
at_terminal "env LECTORAN_PAGER=stand-in-head ./snowler psalm"
[ "$(cat "$read_by_pager")" = "Looking for Psalm " ] || fail "the early pager read '$(cat "$read_by_pager")'"
[ "$(screen)" = "[exit 0]" ] || fail "a pager quit early was not a quiet end"

# No pager: LECTORAN_PAGER empty or cat, PAGER cat; the answer on the screen.
for setting in "LECTORAN_PAGER=" "LECTORAN_PAGER=cat" "-u LECTORAN_PAGER PAGER=cat"; do
    at_terminal "env $setting ./snowler psalm 50"
    [ -e "$notes" ] && fail "with $setting a pager ran"
    screen | grep -q '^50:50    | Psalm 50, verse 50, a line of the stand-in psalms\.$' ||
        fail "with $setting the answer was not on the screen"
done

# A pipe never gets one: the answer byte for byte.
rm -f "$notes"
(cd "$work/run" && env PATH="$work/bin:$PATH" PAGER_NOTES="$notes" PAGER_READ="$read_by_pager" \
    LECTORAN_PAGER=stand-in ./snowler psalm | cat) >"$work/through-pipe"
[ -e "$notes" ] && fail "a pipe got a pager"
cmp -s "$work/piped" "$work/through-pipe" || fail "the piped answer differs"

# Nor does the prompt, its answers as long.
printf 'psalm\n*quit\n' >"$work/typed"
at_terminal "env LECTORAN_PAGER=stand-in ./snowler <'$work/typed'"
[ -e "$notes" ] && fail "the prompt got a pager"
screen | grep -q '^150:50    | Psalm 150, verse 50, a line of the stand-in psalms\.$' ||
    fail "the prompt's answer was not on the screen"
screen | grep -q '^Goodbye from Lectoran\.$' || fail "the prompt did not end"
echo "PASS: the pager of each setting read the answer; none when off, in a pipe or at the prompt"
exit 0
