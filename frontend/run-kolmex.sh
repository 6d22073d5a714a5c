#!/bin/sh
# Starts the installed kolmex when a display is available.
# Usage: run-kolmex.sh PREFIX
# Exit status 3, with a message, when there is no display (the caller then
# shows something else); otherwise kolmex's own exit status.
#
# KOLMEX defaults to a per-user directory (created here); EDITEUR and VISION
# default, only when unset, to an installed editor (in a terminal window) and
# an installed DVI viewer.
set -eu
prefix=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "kolmex: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
    exit 3
fi

if [ -z "${KOLMEX+set}" ]; then
    KOLMEX="${XDG_DATA_HOME:-$HOME/.local/share}/kolmex"
fi
mkdir -p "$KOLMEX"
export KOLMEX

first_of() {
    for candidate in "$@"; do
        if command -v "${candidate%% *}" >/dev/null 2>&1; then
            printf '%s\n' "$candidate"
            return 0
        fi
    done
    return 1
}

if [ -z "${EDITEUR+set}" ]; then
    # kolmex splits the command into words, so a terminal with its editor works.
    terminal=$(first_of x-terminal-emulator xterm || true)
    graphical=$(first_of gedit mousepad kate kwrite || true)
    if [ -n "$graphical" ]; then
        EDITEUR=$graphical
    elif [ -n "$terminal" ]; then
        EDITEUR="$terminal -e $(first_of sensible-editor editor vi || echo vi)"
    fi
    if [ -n "${EDITEUR:-}" ]; then export EDITEUR; fi
fi
if [ -z "${VISION+set}" ]; then
    VISION=$(first_of xdvi evince okular atril || true)
    if [ -n "$VISION" ]; then export VISION; fi
fi

echo "kolmex: KOLMEX=$KOLMEX EDITEUR=${EDITEUR:-(unset)} VISION=${VISION:-(unset)}"
exec "$prefix/bin/kolmex"
