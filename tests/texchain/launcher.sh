#!/bin/sh
# kolmex-start, the desktop entry's launcher, with a stand-in kolmex beside
# it that records the environment and arguments it was started with: the
# settings file is written on the first start, its values fill only the
# variables that are unset, and nothing in it is run.
. "$(dirname -- "$0")/testlib.sh"

b=$T/bin
mkdir "$b"
cp "$KM_PROGRAMS/kolmex-start" "$b/"
cat > "$b/kolmex" <<'EOF'
#!/bin/sh
{
    if [ -n "${KOLMEX+set}" ]; then printf 'KOLMEX=[%s]\n' "$KOLMEX"; else echo 'KOLMEX unset'; fi
    if [ -n "${EDITEUR+set}" ]; then printf 'EDITEUR=[%s]\n' "$EDITEUR"; else echo 'EDITEUR unset'; fi
    if [ -n "${VISION+set}" ]; then printf 'VISION=[%s]\n' "$VISION"; else echo 'VISION unset'; fi
    printf 'args=[%s]\n' "$*"
} > "$KM_RECORD"
EOF
chmod +x "$b/kolmex"
# Stand-in editor and viewer for the defaults the launcher looks for.
tools=$T/tools
mkdir "$tools"
for p in mousepad xdvi; do
    printf '#!/bin/sh\n' > "$tools/$p"
    chmod +x "$tools/$p"
done

# The few utilities the launcher uses, and nothing else, so that no editor
# or viewer of this machine is found.
sys=$T/sys
mkdir "$sys"
for u in dirname readlink mkdir mktemp chmod mv; do
    ln -s "$(command -v "$u")" "$sys/$u"
done

home=$T/home
mkdir "$home"
settings=$home/.config/kolmex/environment
export KM_RECORD="$T/record"

# launch VAR=VALUE...: runs the launcher with a clean environment plus these.
launch() {
    rc=0
    env -i PATH="$tools:$sys" HOME="$home" KM_RECORD="$KM_RECORD" "$@" \
        "$b/kolmex-start" --one two >"$out" 2>&1 || rc=$?
}

# First start: the settings file is written with defaults, and used.
launch
expect_rc 0 "first start"
expect_file "$settings" "first start"
expect_grep "KOLMEX=$home/.local/share/kolmex" "$settings" "first start"
expect_grep "EDITEUR=mousepad" "$settings" "first start"
# VISION stays out of the file (commented): the default then follows the
# installation (here no kolmex-view beside the launcher: xdvi is found).
expect_grep "#VISION=" "$settings" "first start"
grep -q '^VISION=' "$settings" && fail "first start: the settings file sets VISION"
expect_grep "KOLMEX=[$home/.local/share/kolmex]" "$T/record" "first start"
expect_grep "EDITEUR=[mousepad]" "$T/record" "first start"
expect_grep "VISION=[xdvi]" "$T/record" "first start"
expect_grep "args=[--one two]" "$T/record" "first start"
[ -d "$home/.local/share/kolmex" ] || fail "first start: the KOLMEX directory was not created"

# The user's own values; a variable set in the environment wins, even empty.
cat > "$settings" <<'EOF'
# comment
KOLMEX=~/hist
EDITEUR=x-terminal-emulator -e vi
VISION=$(date>pwned) `date>pwned2`; evince
EOF
launch EDITEUR=
expect_rc 0 "user's settings"
expect_grep "KOLMEX=[$home/hist]" "$T/record" "a leading ~/ is the home directory"
expect_grep "EDITEUR=[]" "$T/record" "a variable set empty in the environment stays"
expect_grep "VISION=[\$(date>pwned) \`date>pwned2\`; evince]" "$T/record" "a value is taken as it stands"
[ -z "$(find "$T" -name 'pwned*' -print)" ] || fail "a value of the settings file was run"

launch KOLMEX=/elsewhere VISION=okular
expect_grep "KOLMEX=[/elsewhere]" "$T/record" "KOLMEX set in the environment"
expect_grep "VISION=[okular]" "$T/record" "VISION set in the environment"
expect_grep "EDITEUR=[x-terminal-emulator -e vi]" "$T/record" "EDITEUR from the file"

# A settings file written with CR LF line ends (a DOS editor's) reads as
# one with LF ones: no CR in any value, the last line without its line end
# too, and no directory whose name ends with a CR.
printf '# comment\r\nKOLMEX=~/crlf\r\nEDITEUR=x-terminal-emulator -e vi\r\nVISION=evince\r' > "$settings"
launch
expect_rc 0 "CR LF settings"
expect_grep "KOLMEX=[$home/crlf]" "$T/record" "CR LF settings: KOLMEX"
expect_grep "EDITEUR=[x-terminal-emulator -e vi]" "$T/record" "CR LF settings: EDITEUR"
expect_grep "VISION=[evince]" "$T/record" "CR LF settings: VISION"
[ -d "$home/crlf" ] || fail "CR LF settings: the KOLMEX directory $home/crlf was not created"
expect_no_file "$home/crlf$(printf '\r')" "CR LF settings: a directory named with a CR"

# A file without a line for a variable: the default found on this machine.
printf 'KOLMEX=%s\n' "$T/k" > "$settings"
launch
expect_grep "EDITEUR=[mousepad]" "$T/record" "EDITEUR missing from the file"
expect_grep "VISION=[xdvi]" "$T/record" "VISION missing from the file"

# No editor or viewer anywhere: the variables stay unset (kolmex then says so).
rm -f "$tools/mousepad" "$tools/xdvi" "$settings"
rc=0
env -i PATH="$tools:$sys" HOME="$home" KM_RECORD="$KM_RECORD" "$b/kolmex-start" >"$out" 2>&1 || rc=$?
expect_rc 0 "no editor or viewer"
expect_grep "EDITEUR unset" "$T/record" "no editor"
expect_grep "VISION unset" "$T/record" "no viewer"

# A link planted as the settings file (leading nowhere): the first start
# writes a new file in its place, never the link's target.
rm -f "$settings"
ln -s "$T/nowhere" "$settings"
launch
expect_rc 0 "a link as the settings file"
[ -f "$settings" ] && [ ! -L "$settings" ] || fail "a link as the settings file: not replaced by a file"
expect_no_file "$T/nowhere" "a link as the settings file"
expect_listing "$(dirname -- "$settings")" environment

# KOLMEX_SETTINGS names another file; no kolmex beside the launcher fails.
printf '%s\n' 'VISION=from-other-file' > "$T/other"
launch KOLMEX_SETTINGS="$T/other"
expect_grep "VISION=[from-other-file]" "$T/record" "KOLMEX_SETTINGS"
rm "$b/kolmex"
launch
expect_failure "no kolmex beside the launcher"
expect_output "no kolmex beside" "no kolmex beside the launcher"

# Installed in a prefix: the default VISION is the suite's kolmex-view; the
# PDF viewer and the shell escape of the settings reach the scripts, and
# the environment wins.
p=$T/prefix
mkdir -p "$p/bin" "$p/share/kolmex/bin"
cp "$KM_PROGRAMS/kolmex-start" "$p/bin/"
cp "$KM_BIN/kolmex-view" "$p/share/kolmex/bin/"
cat > "$p/bin/kolmex" <<'EOF'
#!/bin/sh
{
    printf 'VISION=[%s]\n' "${VISION-unset}"
    printf 'KOLMEX_PDF_VIEWER=[%s]\n' "${KOLMEX_PDF_VIEWER-unset}"
    printf 'KOLMEX_SHELL_ESCAPE=[%s]\n' "${KOLMEX_SHELL_ESCAPE-unset}"
} > "$KM_RECORD"
EOF
chmod +x "$p/bin/kolmex"
# start_installed VAR=VALUE...: the launcher of the prefix, with these.
start_installed() {
    rc=0
    env -i PATH="$sys" HOME="$home" KM_RECORD="$KM_RECORD" "$@" "$p/bin/kolmex-start" >"$out" 2>&1 || rc=$?
}
rm -f "$settings"
start_installed
expect_rc 0 "installed in a prefix"
expect_grep "VISION=[$(cd "$p/share/kolmex/bin" && pwd -P)/kolmex-view]" "$T/record" "the default VISION"
expect_grep "KOLMEX_PDF_VIEWER=[unset]" "$T/record" "no PDF viewer in the settings"
expect_grep "KOLMEX_SHELL_ESCAPE=[unset]" "$T/record" "no shell escape in the settings"
expect_grep "#KOLMEX_PDF_VIEWER=" "$settings" "the settings file names the PDF viewer's setting"
expect_grep "#KOLMEX_SHELL_ESCAPE=" "$settings" "the settings file names the shell escape's setting"
printf '%s\n' 'KOLMEX_PDF_VIEWER=zathura --fork' 'KOLMEX_SHELL_ESCAPE=restricted' >> "$settings"
start_installed
expect_grep "KOLMEX_PDF_VIEWER=[zathura --fork]" "$T/record" "the PDF viewer of the settings"
expect_grep "KOLMEX_SHELL_ESCAPE=[restricted]" "$T/record" "the shell escape of the settings"
start_installed KOLMEX_SHELL_ESCAPE= VISION=xdvi
expect_grep "KOLMEX_SHELL_ESCAPE=[]" "$T/record" "the shell escape set in the environment"
expect_grep "VISION=[xdvi]" "$T/record" "a VISION of the user's"

finish
