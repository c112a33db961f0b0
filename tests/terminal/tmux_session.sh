# The shared part of the terminal tests, sourced by each: it skips (exit 77)
# without tmux or line editing, makes a run folder holding the fixture books
# and the reader linked as ./pikrel (the King James edition whatever the
# folder is called), and defines tm (tmux on a private socket), fail, screen
# and the waits for what the screen shows (wait_until, wait_for, shows_row,
# wait_for_exit); a test waits for a state of the screen or the reader, never
# for a time. Expects reader, books and editing to be set.

if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 77
fi
if [ "$editing" != yes ]; then
    echo "SKIP: the reader was built without line editing (libedit-dev missing)"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lectoran-tty.XXXXXX") || exit 1
sock=$work/tmux.sock
tm() { tmux -u -S "$sock" -f /dev/null "$@"; }
cleanup() {
    exec 3>&- 2>/dev/null
    tm kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir "$work/run" && cp -R "$books"/. "$work/run"/ || exit 1
ln -s "$reader" "$work/run/pikrel" || exit 1
unset LECTORAN_TEXTS TMUX EDITRC LC_ALL LC_CTYPE
HOME=$work/run
LANG=C.UTF-8
# What is installed on this machine is never read.
LECTORAN_INSTALLED_TEXTS=$work/installed
export HOME LANG LECTORAN_INSTALLED_TEXTS

fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    tm capture-pane -p -J -S - 2>/dev/null
    exit 1
}

# The screen, history included, without trailing blanks or trailing empty rows.
screen() {
    tm capture-pane -p -J -S - | sed 's/ *$//' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

# Waits until COMMAND... succeeds, trying again every 50 ms; fails with
# "waited for WHAT" when it has not within a minute (the bound only keeps a
# broken reader from hanging the test; a busy machine does not reach it).
wait_until() {
    what=$1
    shift
    give_up=$(($(date +%s) + 60))
    until "$@"; do
        [ "$(date +%s)" -ge "$give_up" ] && fail "waited for $what"
        sleep 0.05
    done
}

# Whether the screen holds COUNT prompts; with TEXT, whether its last
# non-empty row is TEXT as well.
shows_prompt() {
    shown=$(screen)
    n=$(printf '%s\n' "$shown" | grep -c '^Pikrel>')
    last=$(printf '%s\n' "$shown" | sed '/^$/d' | tail -n 1)
    [ "$n" -ge "$1" ] && { [ -z "${2-}" ] || [ "$last" = "$2" ]; }
}

# Waits until the screen holds COUNT prompts; with TEXT, until its last
# non-empty row is TEXT as well.
wait_for() {
    wait_until "prompt $1${2:+ showing '$2'}" shows_prompt "$@"
}

# Whether the screen has a row that matches the extended expression.
shows_row() {
    screen | grep -Eq "$1"
}

# Waits until the reader has ended and the pane's shell said its status.
wait_for_exit() {
    wait_until "the reader to end" shows_row '^\[exit '
}
