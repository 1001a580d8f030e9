# Sourced by the wizard's GUI tests: a virtual display of their own, a throw-away
# Wine prefix in the Czech locale, the wizard started from a folder of its own with
# an install script, and helpers to find its windows, drive them with keys and
# clicks, read back its trace and keep screenshots.
#
#   . "$(dirname "$0")/lib.sh"
#   gui_init "$1" "$2" name        # build dir, artifacts dir, test name
#   dir=$(gui_app_dir) && gui_install_ini "$dir" [make_sample.py options]
#   gui_start "$dir"; w=$(gui_window 'Caption'); gui_click "$w" 455 312 388 284
#   gui_expect 'page Cesta back=1'; gui_shot page-cesta; gui_wait_exit [exit code]

set -uo pipefail

gui_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$gui_source_dir/scripts/wine-env.sh"

# How long to wait for the wizard to react; generous, as a busy machine (parallel
# builds) slows Wine down a lot.
gui_timeout=${VARNEL_GUI_TIMEOUT:-40}

gui_init() {
    gui_build=${1:?build dir}
    gui_artifacts=${2:?artifacts dir}
    gui_name=${3:?test name}
    gui_exe="$gui_build/setup.exe"
    [ -f "$gui_exe" ] || { echo "$gui_exe is not built"; exit 1; }
    for tool in Xvfb xdotool import iconv python3; do
        command -v "$tool" >/dev/null || { echo "$tool is missing (run scripts/bootstrap.sh)"; exit 1; }
    done
    varnel_wine_check || exit 1
    mkdir -p "$gui_artifacts"
    gui_work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-gui.XXXXXX")
    gui_xvfb_pid=""
    gui_wine_pid=""
    trap gui_cleanup EXIT

    # A display of our own: Xvfb picks a free number and tells it through -displayfd.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$gui_work/display" >/dev/null 2>&1 &
    gui_xvfb_pid=$!
    local i
    for ((i = 0; i < 100; i++)); do
        [ -s "$gui_work/display" ] && break
        sleep 0.1
    done
    [ -s "$gui_work/display" ] || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=":$(head -n1 "$gui_work/display")"

    varnel_wine_env
    WINEPREFIX=$(varnel_wine_new_prefix) || exit 1
    export WINEPREFIX
    varnel_wine_own_frames "$WINEPREFIX"
    varnel_wine_fonts "$WINEPREFIX"
    # One wineserver for the whole test: later starts of the wizard are quicker.
    "$varnel_wineserver" -p
    # Wine's debug output of the wizard: its trace comes as debug strings there.
    gui_trace="$gui_work/trace.txt"
    gui_mark=0
}

gui_cleanup() {
    local rc=$?
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        "$varnel_wineserver" -k >/dev/null 2>&1
        rm -rf "$WINEPREFIX"
    fi
    [ -n "$gui_wine_pid" ] && kill "$gui_wine_pid" 2>/dev/null
    [ -n "$gui_xvfb_pid" ] && kill "$gui_xvfb_pid" 2>/dev/null
    rm -rf "$gui_work"
    exit $rc
}

gui_fail() {
    echo "FAIL ($gui_name): $*"
    gui_shot "failed" >/dev/null 2>&1
    if [ -f "$gui_trace" ]; then
        echo "--- wizard trace"
        gui_trace_lines
    fi
    if [ -s "$gui_work/wine.log" ]; then
        echo "--- Wine's output"
        tail -n 20 "$gui_work/wine.log"
    fi
    exit 1
}

# The Unix path of the product's Start-menu group, where the wizard makes it: below the
# "Programs" value of the user's Shell Folders key.
gui_start_menu_group() {
    local programs
    programs=$(sed -n 's/^"Programs"="\(.*\)"$/\1/p' "$WINEPREFIX/user.reg" | head -n1)
    [ -n "$programs" ] || return 1
    echo "$WINEPREFIX/drive_c/$(sed 's/^[Cc]:\\\\//; s/\\\\/\//g' <<<"$programs")/Varnel HTML Editor"
}

# A fresh folder for one copy of the wizard.
gui_app_dir() {
    local dir
    dir=$(mktemp -d "$gui_work/app.XXXXXX")
    cp "$gui_exe" "$dir/setup.exe"
    echo "$dir"
}

# Writes install.ini into the folder (options as for scripts/make_sample.py).
gui_install_ini() {
    local dir=$1
    shift
    python3 "$gui_source_dir/scripts/make_sample.py" install-ini "$dir/install.ini" "$@"
}

# Runs a Windows program with a fresh trace: its debug strings (and nothing else of
# Wine's debug output) go to the trace file, the rest of its output to wine.log.
gui_traced() {
    : >"$gui_trace"
    gui_mark=0
    WINEDEBUG=-all,warn+debugstr "$varnel_wine" "$@" >>"$gui_work/wine.log" 2>"$gui_trace"
}

# Starts the wizard in the background with a fresh trace, with the options given.
gui_start() {
    local dir=$1
    shift
    gui_start_program "$dir/setup.exe" "$@"
}

# The same for a wizard named by its path (a Windows one such as A:\setup.exe too).
gui_start_program() {
    : >"$gui_trace"
    gui_mark=0
    # Wine itself in the background, not a subshell around it: the pid is the one a
    # test kills.
    WINEDEBUG=-all,warn+debugstr "$varnel_wine" "$@" >>"$gui_work/wine.log" 2>"$gui_trace" &
    gui_wine_pid=$!
}

# Starts the wizard and moves on to the target-folder page; the window's id is left
# in wizard. The caller's caption holds the wizard's caption as a pattern.
gui_start_to_cesta() {
    gui_start "$1"
    wizard=$(gui_window "$caption")
    gui_expect "^show $caption\$"
    gui_key "$wizard" Return
    gui_expect '^page Cesta '
}

# Unix path as Wine sees it (drive Z: is the root).
winepath_of() { echo "Z:${1//\//\\}"; }

# The trace as UTF-8 lines (the wizard's debug strings, code page 1250).
gui_trace_lines() { python3 "$gui_source_dir/tests/gui/trace_lines.py" "$gui_trace" 2>/dev/null; }

# Waits until a trace line after the mark matches the extended regular expression,
# then moves the mark past that line. The lines passed over are in gui_skipped.
gui_expect() {
    local pattern=$1 timeout=${2:-$gui_timeout} deadline found
    deadline=$((SECONDS + timeout))
    while ((SECONDS <= deadline)); do
        found=$(gui_trace_lines | tail -n +"$((gui_mark + 1))" | grep -n -E -m1 -- "$pattern" | cut -d: -f1)
        if [ -n "$found" ]; then
            gui_skipped=$(gui_trace_lines | tail -n +"$((gui_mark + 1))" | head -n "$((found - 1))")
            gui_mark=$((gui_mark + found))
            return 0
        fi
        sleep 0.2
    done
    gui_fail "no trace line matching '$pattern' within ${timeout}s"
}

# Like gui_expect, and no line before the match may match the second pattern: an
# action whose effect must be nothing is followed by one whose effect shows, and
# nothing may have happened in between.
gui_expect_only() {
    local pattern=$1 forbidden=$2
    gui_expect "$pattern"
    if grep -q -E -- "$forbidden" <<<"$gui_skipped"; then
        gui_fail "unexpected trace line before '$pattern': $(grep -E -- "$forbidden" <<<"$gui_skipped" | head -n1)"
    fi
}

# The id of the visible window with exactly this caption (waits for it).
gui_window() {
    local caption=$1 timeout=${2:-$gui_timeout} deadline id
    deadline=$((SECONDS + timeout))
    while ((SECONDS <= deadline)); do
        id=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | tail -n1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    gui_fail "no window '$caption' within ${timeout}s" >&2
}

# Waits until no visible window has this caption.
gui_window_gone() {
    local caption=$1 timeout=${2:-$gui_timeout} deadline
    deadline=$((SECONDS + timeout))
    while ((SECONDS <= deadline)); do
        xdotool search --onlyvisible --name "^${caption}\$" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    gui_fail "window '$caption' still open after ${timeout}s"
}

# Reads a window of the wizard's process from inside Wine, where X knows only its
# caption: gui_texts gets "caption|...", "owner|<caption of its owner>", then one
# "<control id>|<text>" line per control (see tests/win/window_dump_test.cpp).
gui_window_texts() {
    local caption=$1 out="$gui_work/window.txt"
    rm -f "$out"
    VARNEL_WINDOW_DUMP="$caption" VARNEL_WINDOW_OUT=$(winepath_of "$out") \
        "$varnel_wine" "$gui_build/tests/win_tests.exe" --gtest_filter='WindowDump.*' >>"$gui_work/wine.log" 2>&1 ||
        gui_fail "the window '$caption' could not be read"
    gui_texts=$(iconv -f cp1250 -t utf-8 "$out")
}

# Fails unless gui_texts (from gui_window_texts) holds this exact line.
gui_texts_have() {
    grep -qxF -- "$1" <<<"$gui_texts" || gui_fail "the window does not show '$1'; it holds:
$gui_texts"
}

gui_key() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key --delay 60 "$@"
}

gui_type() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool type --delay 60 "$@"
}

# Clicks at client coordinates of a window whose client area is known: the frame
# around it is what the window is larger by (borders alike, the caption on top).
gui_click() {
    local window=$1 clientWidth=$2 clientHeight=$3 x=$4 y=$5 border WIDTH HEIGHT
    local click=("${@:6}")
    ((${#click[@]})) || click=(1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    border=$(((WIDTH - clientWidth) / 2))
    xdotool mousemove --window "$window" $((x + border)) $((y + HEIGHT - clientHeight - border)) click "${click[@]}"
}

gui_double_click() { gui_click "$@" --repeat 2 --delay 80 1; }

# A screenshot of the whole display into the artifacts; the trace line that the
# caller waited for is written before the window has painted, so give it a moment.
gui_shot() {
    local name=$1
    sleep 0.5
    import -window root "$gui_artifacts/$gui_name-$name.png"
}

# Inverts the first data byte of the middle block of the named file in a one-segment
# archive, walking its records and blocks.
gui_damage_block() {
    python3 - "$1" "$2" <<'EOF' || gui_fail "the archive could not be damaged"
import struct, sys
path, wanted = sys.argv[1], sys.argv[2].encode("cp1250")
data = bytearray(open(path, "rb").read())
pos = 273 + struct.unpack_from("<i", data, 269)[0]           # header and its comment
while pos < len(data):
    length = struct.unpack_from("<i", data, pos)[0]
    name = bytes(data[pos + 4:pos + 4 + length])
    pos += 45 + length                                        # the entry record
    end = pos + struct.unpack_from("<i", data, pos - 4)[0]    # PartSizes.StoredSize
    blocks = []
    while pos < end:
        blocks.append(pos + 8)
        pos += 8 + abs(struct.unpack_from("<i", data, pos)[0])
    if name == wanted:
        if len(blocks) < 3:
            sys.exit("only %d blocks" % len(blocks))
        data[blocks[len(blocks) // 2]] ^= 0xFF
        open(path, "wb").write(data)
        sys.exit(0)
sys.exit("no entry named %s" % wanted)
EOF
}

# Waits for the wizard's process to end and checks its exit code (0 unless given).
gui_wait_exit() {
    local expected=${1:-0} timeout=${2:-$gui_timeout} deadline
    deadline=$((SECONDS + timeout))
    while ((SECONDS <= deadline)); do
        if ! kill -0 "$gui_wine_pid" 2>/dev/null; then
            wait "$gui_wine_pid"
            local rc=$?
            gui_wine_pid=""
            [ "$rc" -eq "$expected" ] || gui_fail "the wizard ended with exit code $rc, not $expected"
            return 0
        fi
        sleep 0.2
    done
    gui_fail "the wizard did not end within ${timeout}s"
}
