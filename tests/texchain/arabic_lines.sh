#!/bin/sh
# The lines of an Arabic paragraph lie on the paragraph's \baselineskip
# grid, like the Latin text around them, unless the marks of two lines
# would touch; then the whole paragraph takes one larger distance. Composed
# through the installed doarab.bat with LaTeX, with TeX--XeT (e-TeX's
# plain) and with Knuth's plain TeX, and read back from the DVI file with
# dvitype: the baselines of the Arabic letters (marks left out) and of the
# Latin text.
. "$(dirname -- "$0")/testlib.sh"

[ -x "$KM_PROGRAMS/tavrelin" ] || { fail "tavrelin is part of the build but not installed in $KM_PROGRAMS"; finish; }
if [ -z "$(kpsewhich aefurat.tfm 2>/dev/null)" ] || [ -z "$(kpsewhich nazli.tfm 2>/dev/null)" ]; then
    echo "SKIPPED: the Arabeyes and FarsiWeb fonts of texlive-lang-arabic are not installed"
    exit 77
fi

A=$(printf '\317')   # tavrelin's default Arabic escape, 0xCF

d=$T/doc
mkdir "$d"

# A fully vowelled text (marks above and below on most letters) and an
# unvowelled one, each long enough for several lines at 200pt.
vowelled="Al-kitAbu jamIluN wa-Al-qalamu fI baytI wa-Al-kalbu fI Al-madIna\"ti wa-kAna Al-jawwu jamIlaN fI dhalika Al-yawmi wa-qara'a Al-waladu Al-kitAba fI Al-maktaba\"ti Al-kabIra\"ti"
plain="Al-ktAb fI Al-byt w-Al-klb fI Al-mdIn\"t w-kAn Al-jw jmIl fI dhlk Al-ywm w-Al-wld fI Al-mktb\"t Al-kbIr\"t w-qrx Al-wld Al-ktAb fI Al-byt Al-kbIr w-kAn Al-ywm jmIl"
latin="Le texte latin autour du paragraphe arabe garde ses lignes a la distance de base du document, comme avant et comme apres."

# body SKIP: a Latin paragraph, the vowelled Arabic paragraph, a Latin
# paragraph, the unvowelled Arabic paragraph, a Latin paragraph, all with
# \baselineskip SKIP.
body() {
    printf '\\hsize=200pt \\parindent=0pt \\baselineskip=%s\n' "$1"
    printf '%s\n\n%s%s%s%s%s\n\n%s\n\n%s%s%s%s%s\n\n%s\n' "$latin" "$A" "$A" "$vowelled" "$A" "$A" "$latin" \
        "$A" "$A" "$plain" "$A" "$A" "$latin"
}

# dvitype's listing reduced to the baselines: "page kind v" for each glyph
# of the text's size (kind A: an Arabic letter of the Arabic fonts at 10pt
# or of Nazli at 12pt, marks and the small alif left out; L:
# a Latin letter of cmr10).
baselines() {
    dvitype -output-level=4 "$1" 2>/dev/null | awk '
        /^Font [0-9]+: / { n = $2; sub(/:/, "", n); name[n] = $3; sub(/---.*/, "", name[n]); s = $0; sub(/.*loaded at size /, "", s); sub(/ .*/, "", s); size[n] = s; next }
        /beginning of page/ { page++; v = 0; sp = 0; next }
        / current font is / { n = $2; sub(/^fntnum/, "", n); if ($2 ~ /^fnt[1-4]$/) n = $3; font = name[n]; fs = size[n]; next }
        /^[0-9]+: push/ { sv[sp] = v; sp++; next }
        /^[0-9]+: pop/ { sp--; v = sv[sp]; next }
        /v:=/ { for (i = 2; i <= NF; i++) if ($i ~ /^v:=/) { x = $i; sub(/.*=/, "", x); sub(/,$/, "", x); v = x + 0 } }
        /^[0-9]+: (setchar|set1)/ {
            slot = $2; sub(/^setchar/, "", slot); if ($2 == "set1") slot = $3
            slot += 0
            if (((font ~ /^(aefurat|aealmohanadb)$/ && fs > 655000 && fs < 656000) || (font ~ /^nazlib?$/ && fs > 786000 && fs < 787000)) && !(slot >= 190 && slot <= 207)) print page, "A", v
            else if (font == "cmr10") print page, "L", v
        }' | sort -u -k1,1n -k3,3n -k2,2
}

# runs FILE: the runs of lines of one kind in a row on page 1, one line
# each: the kind, then the distances between its baselines in sp.
runs() {
    awk '$1 == 1 { if ($2 != kind) { if (kind != "") print line; kind = $2; line = kind; last = $3; next }
                   line = line " " ($3 - last); last = $3 }
         END { if (kind != "") print line }' "$1"
}

# The pairs of distances: vowelled paragraph, unvowelled paragraph.
while read -r letters format doc; do
    for skip in 12pt 30pt; do
        name=$doc$(printf '%s' "$skip" | tr -d 'pt')
        case $format in
            '&latex') { printf '%s\n' '\documentclass{article}' '\pagestyle{empty}' '\begin{document}'; body "$skip"; printf '%s\n' '\end{document}'; } > "$d/$name.tex" ;;
            *) { printf '\\nopagenumbers\n'; body "$skip"; printf '\\bye\n'; } > "$d/$name.tex" ;;
        esac
        run_in "$d" "$KM_BIN/km_exec.bat" "$letters" doarab.bat "$format" xxxxxxx "$name"
        expect_rc 0 "doarab.bat $letters $format $name"
        expect_no_tex_error "$d/$name.log" "doarab.bat $letters $format $name"
        baselines "$d/$name.dvi" > "$T/$name.lines"
        runs "$T/$name.lines" > "$T/$name.runs"
        what="$name ($letters $format, \\baselineskip $skip)"
        [ "$(cut -d' ' -f1 "$T/$name.runs" | tr -d '\n')" = LALAL ] ||
            { fail "$what: not Latin, Arabic, Latin, Arabic, Latin paragraphs: $(cat "$T/$name.runs")"; continue; }
        want=$(awk -v s="$skip" 'BEGIN { sub(/pt/, "", s); print s * 65536 }')
        # The Latin lines and the grid: every Latin line \baselineskip
        # from the one before it.
        awk -v w="$want" '$1 == "L" { for (i = 2; i <= NF; i++) if ($i != w) bad = bad " " $i }
            END { if (bad != "") { print bad; exit 1 } }' "$T/$name.runs" > "$T/bad" ||
            fail "$what: Latin lines off the grid of $want sp:$(cat "$T/bad")"
        # Each Arabic paragraph: three lines at least, all at one distance.
        dist2=0
        dist4=0
        for n in 2 4; do
            dists=$(sed -n "${n}p" "$T/$name.runs" | cut -d' ' -f2-)
            set -- $dists
            [ "$#" -ge 2 ] || { fail "$what: Arabic paragraph $((n / 2)) has fewer than three lines: $dists"; continue; }
            for x in "$@"; do
                [ "$x" = "$1" ] || fail "$what: Arabic paragraph $((n / 2)): lines at different distances: $dists"
            done
            eval "dist$n=\$1"
        done
        note "$what: vowelled $(awk -v x="$dist2" 'BEGIN { printf "%.2f", x / 65536 }')pt, unvowelled $(awk -v x="$dist4" 'BEGIN { printf "%.2f", x / 65536 }')pt"
        if [ "$skip" = 30pt ]; then
            # Room enough: the grid itself.
            [ "$dist2" = "$want" ] && [ "$dist4" = "$want" ] ||
                fail "$what: with room for the marks the Arabic lines are not on the grid: $dist2, $dist4, not $want"
        else
            # Marks above and below do not fit in 12pt at 10pt letters:
            # one larger distance, larger for the vowelled text.
            [ "$dist2" -gt "$want" ] && [ "$dist2" -gt "$dist4" ] ||
                fail "$what: the vowelled paragraph's lines are $dist2 sp apart, the unvowelled's $dist4, the grid $want"
            # The distance leaves \lineskip (1pt) between the boxes of the
            # deepest and the tallest word, and no more: it is the same
            # whatever the engine (LaTeX's fonts are a few sp smaller than
            # plain TeX's).
            printf '%s\n' "$dist2 $dist4" >> "$T/enlarged"
        fi
    done
done <<'EOF'
ft &latex llines
bx &plain plines
bt &plain plines
EOF
awk 'NR == 1 { a = $1; b = $2 } { da = $1 - a; db = $2 - b; if (da < 0) da = -da; if (db < 0) db = -db; if (da > 64 || db > 64) bad = 1 }
     END { exit bad }' "$T/enlarged" ||
    fail "the enlarged distances differ between LaTeX, TeX--XeT and TeX: $(tr '\n' ';' < "$T/enlarged")"

# An Arabic paragraph in a list keeps the list's indentation and its
# label, and its lines keep their distance: the label (a dash with French)
# lies left of the Arabic text, and no Arabic letter lies left of the
# list's margin (\leftmargini, 25pt, right of the left edge of the Latin
# line before the list).
printf '%s\n' '\documentclass{article}' '\pagestyle{empty}' '\begin{document}' '\noindent Texte.' \
    '\begin{itemize}' "\\item $A$A$vowelled$A$A" '\end{itemize}' '\end{document}' > "$d/llist.tex"
run_in "$d" "$KM_BIN/km_exec.bat" ft doarab.bat '&latex' xxxxxxx llist
expect_rc 0 "doarab.bat ft &latex llist"
expect_no_tex_error "$d/llist.log" "doarab.bat ft &latex llist"
dvitype -output-level=4 "$d/llist.dvi" 2>/dev/null | awk '
    /^Font [0-9]+: / { n = $2; sub(/:/, "", n); name[n] = $3; sub(/---.*/, "", name[n]); next }
    / current font is / { n = $2; sub(/^fntnum/, "", n); if ($2 ~ /^fnt[1-4]$/) n = $3; font = name[n]; next }
    /beginning of page/ { v = 0; sp = 0; next }
    /^[0-9]+: push/ { sv[sp] = v; sp++; next }
    /^[0-9]+: pop/ { sp--; v = sv[sp]; next }
    /v:=/ { for (i = 2; i <= NF; i++) if ($i ~ /^v:=/) { x = $i; sub(/.*=/, "", x); sub(/,$/, "", x); v = x + 0 } }
    /^[0-9]+: (setchar|set1)/ {
        for (i = 2; i <= NF; i++) if ($i ~ /^h:=/) { split(substr($i, 4), a, /[+=]/); h0 = a[1] + 0 }
        if (font == "aefurat") { if (min == "" || h0 < min) min = h0; next }
        if (first == "") first = v
        if (v == first) { if (left == "" || h0 < left) left = h0 }
        else if (font !~ /^aealmohanadb|^nazli/) label = h0
    }
    END { if (label == "" || left == "" || min == "") { print "no label, Latin text or Arabic text"; exit 1 }
          if (label >= min) { print "the label at " label " sp is not left of the text (" min " sp)"; exit 1 }
          if (min < left + 25 * 65536) { print "an Arabic letter at " min - left " sp from the margin, less than 25pt"; exit 1 } }' > "$T/list.out" ||
    fail "an Arabic paragraph in a list: $(cat "$T/list.out")"
baselines "$d/llist.dvi" > "$T/llist.lines"
grep ' A ' "$T/llist.lines" > "$T/llist.a"
runs "$T/llist.a" | awk '$1 == "A" { for (i = 3; i <= NF; i++) if ($i != $2) bad = 1; n = NF - 1 }
    END { exit (bad || n < 1) ? 1 : 0 }' || fail "an Arabic paragraph in a list: lines not at one distance: $(runs "$T/llist.a")"

finish
