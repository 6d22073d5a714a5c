#!/bin/sh
# The installed layout: the scripts where kolmex looks for them, executable;
# the format-generation scripts where the initialisation dialog opens; the
# macros, the samples; the launcher and a desktop entry that starts it with
# absolute paths into this prefix, with the themed icon.
. "$(dirname -- "$0")/testlib.sh"

for f in km_exec.bat km_exnt.bat pelkar.bat doarab.bat doarabnt.bat dvicopy.bat dvitype.bat kolmex-view; do
    [ -f "$KM_BIN/$f" ] && [ -x "$KM_BIN/$f" ] || fail "$KM_BIN/$f is missing or not executable"
done
expect_file "$KM_BIN/kmlib.sh" "layout"
expect_file "$KM_BIN/kmbuild.sh" "layout"
for f in plain.bat latex.bat plainxet.bat latexxet.bat; do
    [ -f "$KM_GEN/$f" ] && [ -x "$KM_GEN/$f" ] || fail "$KM_GEN/$f is missing or not executable"
done
for f in tex/kolmexar.tex tex/kolmexar.sty samples/lettre.tex samples/notice.tex samples/arabe.tex \
    samples/article.tex samples/article.bib; do
    expect_file "$KM_SHARE/$f" "layout"
done
[ -x "$KM_PROGRAMS/kolmex-start" ] || fail "no executable kolmex-start in $KM_PROGRAMS"

# The scripts find the suite's programs beside them once installed: a
# stand-in program in the prefix's bin directory is the one they run.
if [ "${KM_HAVE_PELKAR:-0}" = 1 ]; then
    [ -x "$KM_PROGRAMS/pelkar" ] || fail "pelkar is not installed in $KM_PROGRAMS"
fi
if [ "${KM_HAVE_TAVRELIN:-0}" = 1 ]; then
    [ -x "$KM_PROGRAMS/tavrelin" ] || fail "tavrelin is not installed in $KM_PROGRAMS"
fi

entry=$KM_PREFIX/share/applications/org.kolmex.Kolmex.desktop
expect_file "$entry" "desktop entry"
expect_grep "Exec=\"$KM_PROGRAMS/kolmex-start\" %f" "$entry" "desktop entry"
grep -qx 'Icon=kolmex' "$entry" || fail "desktop entry: $entry lacks the themed Icon=kolmex"
expect_grep "MimeType=text/x-tex;" "$entry" "desktop entry"
expect_grep "Type=Application" "$entry" "desktop entry"
if [ "${KM_HAVE_KOLMEX:-0}" = 1 ]; then
    [ -x "$KM_PROGRAMS/kolmex" ] || fail "kolmex is not installed in $KM_PROGRAMS"
    expect_file "$KM_PREFIX/share/icons/hicolor/32x32/apps/kolmex.png" "the desktop entry's icon"
fi
for icon in 48x48/apps/kolmex.png 64x64/apps/kolmex.png 128x128/apps/kolmex.png \
            256x256/apps/kolmex.png scalable/apps/kolmex.svg; do
    expect_file "$KM_PREFIX/share/icons/hicolor/$icon" "the desktop entry's icon"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
    run_in "$T" desktop-file-validate "$entry"
    expect_rc 0 "desktop-file-validate"
else
    note "desktop-file-validate is not installed; the entry's syntax is not validated"
fi

# The desktop entry of a prefix with awkward characters quotes the
# launcher as the desktop entry format asks.
odd=$T/pre\$\"fix%
run_in "$T" cmake -DCMAKE_INSTALL_PREFIX="$odd" -Dkm_bindir=bin -Dkm_datadir=share \
    -Dkm_template="$KM_SOURCE_DIR/texchain/kolmex.desktop.in" \
    -P "$KM_SOURCE_DIR/texchain/install_desktop.cmake"
expect_rc 0 "the desktop entry of a prefix with \$, \" and %"
expect_grep 'Exec="'"$T"'/pre\\$\\"fix%%/bin/kolmex-start" %f' "$odd/share/applications/org.kolmex.Kolmex.desktop" \
    "the desktop entry of a prefix with \$, \" and %"

finish
