#!/usr/bin/env bash
# The console form of the engine's input poll. Wine gives a program started in a terminal a
# real Windows console, so the engine runs in a tmux pane and the session is typed there:
# "stop" typed ahead, in the same burst of keys as its "go infinite", must be obeyed (the
# poll must not throw away what was typed); "go infinite", then "stop" typed during the
# search must end it with one best move, a second search must run on without waiting for
# a key (events left over from the last line must not count as input); a key typed
# during a search without its Enter must not stall the search, which goes on until the
# line is finished; and "quit" ends the engine with status 1.
# Usage: console_test.sh WINE64 MORVANE_EXE
set -euo pipefail
wine64=$1
engine=$2
server=morvane-console-$$  # a tmux server of our own, ended on the way out
work=$(mktemp -d)
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

echo 'set -g history-limit 100000' >"$work/tmux.conf"
tmux -L "$server" -f "$work/tmux.conf" new-session -d -x 160 -y 40 \
    "'$wine64' '$engine'; echo \"exit status \$?\"; sleep 600"

type_line() { tmux -L "$server" send-keys -t "$server_pane" -l "$1" && tmux -L "$server" send-keys -t "$server_pane" Enter; }
screen() { tmux -L "$server" capture-pane -p -J -S - -E - -t "$server_pane"; }
count() { screen | grep -c -- "$1" || true; }
# wait_for TEXT COUNT SECONDS: until TEXT starts COUNT lines of the pane.
wait_for() {
    local deadline=$((SECONDS + $3))
    while [ "$(count "^$1")" -lt "$2" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "FAIL: no $2 lines starting \"$1\" within $3 s; the pane shows:" >&2
            screen | tail -20 >&2
            exit 1
        fi
        sleep 0.2
    done
}
server_pane=$(tmux -L "$server" list-panes -a -F '#{pane_id}' | head -1)

# Wine sets the console up after the pane starts and drops what was typed before: say
# "uci" until it is answered.
for _ in $(seq 30); do
    type_line uci
    sleep 2
    [ "$(count "^uciok")" -ge 1 ] && break
done
wait_for "uciok" 1 1
type_line isready
wait_for "readyok" 1 10
type_line "position startpos"

# Both lines reach the console before the search's first poll.
tmux -L "$server" send-keys -t "$server_pane" "go infinite" Enter "stop" Enter
wait_for "bestmove " 1 10
echo "search 1: the stop typed ahead was obeyed"

for search in 2 3; do
    deep=$(count "^info  nps .* depth 9 ")
    type_line "go infinite"
    wait_for "info  nps .* depth 9 " $((deep + 1)) 60
    sleep 1
    reports=$(count "^info  nps ")
    type_line stop
    wait_for "bestmove " "$search" 3
    sleep 0.5
    if [ "$(count "^bestmove ")" -ne "$search" ]; then
        echo "FAIL: search $search: more than one bestmove" >&2
        exit 1
    fi
    echo "search $search: stopped after $reports iteration reports with one bestmove"
done

# Half a line: the search must not wait for the rest of it. A stalled search reports no
# root move at all until the Enter; a running one reports the next few within seconds
# (a minute allows for a busy machine).
deep=$(count "^info  nps .* depth 6 ")
type_line "go infinite"
wait_for "info  nps .* depth 6 " $((deep + 1)) 60
tmux -L "$server" send-keys -t "$server_pane" -l s
sleep 1
before=$(count "^info currmove ")
progress=$SECONDS
while [ "$(count "^info currmove ")" -lt $((before + 5)) ]; do
    if [ $((SECONDS - progress)) -ge 60 ]; then
        echo "FAIL: a key typed without Enter stalled the search (no 5 more root moves reported in 60 s)" >&2
        screen | tail -5 >&2
        exit 1
    fi
    sleep 0.2
done
after=$(count "^info currmove ")
type_line top
wait_for "bestmove " 4 3
echo "search 4: went on through a half-typed line ($before, then $after root moves reported), then stopped"
type_line quit
wait_for "exit status" 1 10
if [ "$(count "^exit status 1$")" -ne 1 ]; then
    echo "FAIL: quit did not end the engine with status 1:" >&2
    screen | tail -5 >&2
    exit 1
fi
echo "console session passed"
