#!/bin/sh
# kolmex-view, the default VISION, with recording stand-ins for the viewers
# and the message windows: which viewer it starts (the settings' one, the
# desktop's default, a known one, xdvi), zathura's inverse search, the PDF
# made from the DVI file when missing or older, and the window that says
# there is nothing to show before the first build.
. "$(dirname -- "$0")/testlib.sh"

VIEW=$KM_BIN/kolmex-view
[ -x "$VIEW" ] || { fail "kolmex-view is not installed in $KM_BIN"; finish; }

d=$T/doc
mkdir "$d"
printf '%s\n' 'Shown in a viewer.' '\bye' > "$d/doc.tex"
run_in "$d" "$KM_BIN/km_exec.bat" ft tex '&plain' doc
expect_rc 0 "composing doc.tex"
expect_file "$d/doc.pdf" "composing doc.tex"

# The utilities the scripts use, and nothing else: no viewer of this
# machine is found. TeX's programs (dvipdfmx) come through KOLMEX_BIN_DIR.
sys=$T/sys
mkdir "$sys"
for u in readlink dirname mktemp chmod mv rm cat sha256sum cut sed tr grep ln mkdir stat id head; do
    ln -s "$(command -v "$u")" "$sys/$u"
done
tex_bin=$(dirname -- "$(command -v dvipdfmx)")

# viewers NAME...: a fresh directory of stand-ins under these names; each
# records its name and arguments, one per line, into $T/record. xdg-mime
# answers the desktop's default for PDF files from $KM_MIME.
viewers() {
    rm -rf "$T/v"
    mkdir "$T/v"
    for _v in "$@"; do
        if [ "$_v" = xdg-mime ]; then
            printf '%s\n' '#!/bin/sh' 'printf "%s" "$KM_MIME"' > "$T/v/$_v"
        else
            printf '%s\n' '#!/bin/sh' "{ echo $_v; for a in \"\$@\"; do printf '%s\\n' \"\$a\"; done; } > \"\$KM_RECORD\"" > "$T/v/$_v"
        fi
        chmod +x "$T/v/$_v"
    done
}

# view VAR=VALUE...: kolmex-view doc.dvi in the document's directory, as
# Voir/Imp starts it.
view() {
    rm -f "$T/record"
    run_in "$d" env -i PATH="$T/v:$sys" HOME="$T" XDG_CACHE_HOME="$XDG_CACHE_HOME" \
        TEXMFHOME="$TEXMFHOME" TEXMFVAR="$TEXMFVAR" TEXMFCONFIG="$TEXMFCONFIG" \
        KOLMEX_BIN_DIR="$tex_bin" KM_RECORD="$T/record" "$@" "$VIEW" doc.dvi
}

# expect_started WHAT LINE...: the stand-in recorded exactly these lines.
expect_started() {
    _what=$1
    shift
    _want=$(printf '%s\n' "$@")
    if [ ! -f "$T/record" ] || [ "$(cat "$T/record")" != "$_want" ]; then
        fail "$_what: started $(tr '\n' ' ' < "$T/record" 2>/dev/null), expected $(printf '%s ' "$@")"
        show_output
    fi
}

# Which viewer: a case per line, the stand-ins there, the settings, and
# what starts. "|" separates the recorded lines, "~" stands for a blank.
while read -r what stands settings started; do
    [ -n "$what" ] || continue
    # shellcheck disable=SC2086  # the stand-ins' names are meant to split
    viewers $(printf '%s' "$stands" | tr ',' ' ')
    set --
    [ "$settings" = - ] || set -- "$(printf '%s' "$settings" | tr '~' ' ')"
    view KM_MIME=org.pwmt.zathura.desktop "$@"
    expect_rc 0 "$what"
    old_ifs=$IFS
    IFS='|'
    # shellcheck disable=SC2086
    set -- $(printf '%s' "$started" | tr '~' ' ')
    IFS=$old_ifs
    expect_started "$what" "$@"
done <<'EOF'
settings_viewer           myview,xdg-open,xdg-mime,evince  KOLMEX_PDF_VIEWER=myview~--page=1  myview|--page=1|./doc.pdf
settings_viewer_missing   xdg-open,xdg-mime,evince         KOLMEX_PDF_VIEWER=absent            xdg-open|./doc.pdf
desktop_default           xdg-open,xdg-mime,evince,zathura -                                   xdg-open|./doc.pdf
known_viewer              evince,xdvi                      -                                   evince|./doc.pdf
zathura_without_editor    zathura,mupdf                    -                                   zathura|./doc.pdf
zathura_inverse_search    zathura,mupdf                    EDITEUR=mousepad                    zathura|--synctex-editor-command|mousepad~+%{line}~%{input}|./doc.pdf
settings_zathura          zathura,evince                   KOLMEX_PDF_VIEWER=zathura           zathura|./doc.pdf
mupdf_last                mupdf,xdvi                       -                                   mupdf|./doc.pdf
no_pdf_viewer             xdvi,zenity                      -                                   xdvi|./doc.dvi
EOF
# xdg-open without a default for PDF files: a known viewer instead.
viewers xdg-open xdg-mime okular
view KM_MIME=
expect_started "xdg-open without a default for PDF" okular ./doc.pdf

# No viewer at all: a window says so.
viewers zenity
view
expect_failure "no viewer at all"
[ "$(head -n 1 "$T/record" 2>/dev/null)" = zenity ] || fail "no viewer at all: no window"
expect_grep "Aucun visualiseur" "$T/record" "no viewer at all"
for window in xmessage kdialog notify-send xterm; do
    viewers "$window"
    view
    [ "$(head -n 1 "$T/record" 2>/dev/null)" = "$window" ] || fail "no viewer at all: no window from $window"
    expect_grep "Aucun visualiseur" "$T/record" "no viewer at all, $window"
done

# The PDF file follows the DVI file: made when missing, remade when older,
# left when newer.
viewers evince
rm -f "$d/doc.pdf"
view
expect_started "a missing PDF file" evince ./doc.pdf
expect_regular "$d/doc.pdf" "a missing PDF file"
pdftotext "$d/doc.pdf" "$T/text" 2>/dev/null || fail "the PDF made by kolmex-view cannot be read"
expect_grep "Shown in a viewer." "$T/text" "the PDF made by kolmex-view"
touch -d '2000-01-01' "$d/doc.pdf"
view
[ "$d/doc.dvi" -nt "$d/doc.pdf" ] && fail "an older PDF file was not remade from the DVI file"
printf 'newer\n' > "$d/doc.pdf"
touch -d '2100-01-01' "$d/doc.pdf"
view
expect_grep "newer" "$d/doc.pdf" "a newer PDF file is left as it is"
# A link planted as the PDF file: replaced, its target unchanged.
printf 'a file elsewhere\n' > "$T/outside"
cp "$T/outside" "$T/outside.copy"
rm -f "$d/doc.pdf"
ln -s "$T/outside" "$d/doc.pdf"
touch -h -d '2000-01-01' "$d/doc.pdf"
touch -d '2000-01-01' "$T/outside"
view
expect_regular "$d/doc.pdf" "a link as the PDF file"
cmp -s "$T/outside" "$T/outside.copy" || fail "a link as the PDF file: its target was written"

# Before the first build: nothing to show, a window says why; no viewer.
e=$T/empty
mkdir "$e"
printf '%s\n' 'Never composed.' '\bye' > "$e/new.tex"
viewers zenity evince
rm -f "$T/record"
run_in "$e" env -i PATH="$T/v:$sys" HOME="$T" KOLMEX_BIN_DIR="$tex_bin" KM_RECORD="$T/record" "$VIEW" new.dvi
expect_failure "Voir/Imp before the first build"
[ "$(head -n 1 "$T/record" 2>/dev/null)" = zenity ] || fail "Voir/Imp before the first build: no window"
expect_grep "Rien à montrer" "$T/record" "Voir/Imp before the first build"
expect_grep "new.dvi" "$T/record" "Voir/Imp before the first build"
expect_grep "Composer" "$T/record" "Voir/Imp before the first build"
expect_listing "$e" new.tex

finish
