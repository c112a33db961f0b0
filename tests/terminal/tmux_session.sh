# The shared part of the terminal tests, sourced by each: it skips (exit 77)
# without tmux or line editing, makes a run folder holding the fixture books
# and the reader linked as ./pikrel (the King James edition whatever the
# folder is called), and defines tm (tmux on a private socket), fail, screen
# and wait_for. Expects reader, books and editing to be set.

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
export HOME LANG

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

# Waits until the screen holds COUNT prompts; with TEXT, until its last
# non-empty row is TEXT as well.
wait_for() {
    count=$1
    text=${2-}
    tries=0
    while :; do
        shown=$(screen)
        n=$(printf '%s\n' "$shown" | grep -c '^Pikrel>')
        last=$(printf '%s\n' "$shown" | sed '/^$/d' | tail -n 1)
        if [ "$n" -ge "$count" ] && { [ -z "$text" ] || [ "$last" = "$text" ]; }; then
            return 0
        fi
        tries=$((tries + 1))
        [ "$tries" -gt 200 ] && fail "waited for prompt $count${text:+ showing '$text'}"
        sleep 0.05
    done
}
