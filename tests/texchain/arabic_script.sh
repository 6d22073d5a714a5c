#!/bin/sh
# kolmexar sets tavrelin's letter codes as joined Arabic script in the
# Arabeyes font Furat (bold: AlMohanad Bold), and with the option farsi in
# the FarsiWeb font Nazli, right to left: the Arabic sample and the worked
# examples of the letter table, composed through the installed doarab.bat
# with LaTeX, with TeX--XeT (e-TeX's plain) and with Knuth's plain TeX,
# read back from the DVI file with dvitype: the glyph slots of each word in
# left-to-right order, the marks on their letters, lam-alif ligatures, a
# stretched elongation, numbers left to right; pelkar reads the DVI files
# with every font; the option codes gives the letter codes themselves;
# every letter code is read with and without its default form digit;
# dvipdfmx embeds the fonts.
. "$(dirname -- "$0")/testlib.sh"

[ -x "$KM_PROGRAMS/tavrelin" ] || { fail "tavrelin is part of the build but not installed in $KM_PROGRAMS"; finish; }
enc=$(kpsewhich farsiwebencoding.enc 2>/dev/null)
arenc=$(kpsewhich ararabeyes.enc 2>/dev/null)
for font in nazli nazlib aefurat aealmohanadb; do
    if [ -z "$enc" ] || [ -z "$arenc" ] || [ -z "$(kpsewhich "$font.tfm" 2>/dev/null)" ]; then
        echo "SKIPPED: the FarsiWeb and Arabeyes fonts of texlive-lang-arabic are not installed"
        exit 77
    fi
done
# The Arabic fonts (regular, bold) and Nazli's, as dvitype names them.
AR=aefurat
ARB=aealmohanadb
ANYFONT='^(aefurat|aealmohanadb|nazlib?)@'

# enc_name FILE SLOT: the glyph name of SLOT in the encoding FILE.
enc_name() {
    awk -v want="$2" '
        /^\/[A-Za-z]*Encoding/ { on = 1; next }
        on && /\] def/ { exit }
        on { sub(/%.*/, ""); for (i = 1; i <= NF; i++) if ($i ~ /^\//) { if (n == want) print substr($i, 2); n++ } }' "$1"
}

A=$(printf '\317')   # tavrelin's default Arabic escape, 0xCF
L=$(printf '\365')   # its Latin escape, 0xF5

# The glyph slots the words below must use, with their names in
# farsiwebencoding.enc (Nazli, with farsi) and in ararabeyes.enc (the
# Arabic fonts); checked against the files themselves first. The two
# encodings put the letters they share in the same slots; the Arabic one
# has the Arabic yeh (with its dots when final), the Arabic kaf and the
# Arabic-Indic digits where Nazli has the Persian ones.
while read -r slot name arname; do
    [ -n "$slot" ] || continue
    have=$(enc_name "$enc" "$slot")
    [ "$have" = "$name" ] || fail "farsiwebencoding.enc: slot $slot is $have, not $name"
    have=$(enc_name "$arenc" "$slot")
    [ "$have" = "$arname" ] || fail "ararabeyes.enc: slot $slot is $have, not $arname"
done <<'EOF'
0 afii57415.isol alefisolated
65 afii57415.fina aleffinal
7 afii57416.init behinitial
9 afii57416.fina behfinal
10 afii57416.isol behisolated
116 afii57418.medi tehmedial
149 uni06A9.init kafinitial
108 afii57444.medi lammedial
70 afii57427.init seeninitial
157 afii57445.isol meemisolated
155 afii57445.init meeminitial
109 afii57445.medi meemmedial
24 afii57421.medi hahmedial
100 afii57423.fina dalfinal
85 afii57448.fina wawfinal
167 uni06CC.init yehinitial
168 uni06CC.fina yehfinal
143 afii57441.init fehinitial
174 afii57444_afii57415.fina lamwithaleffinal
175 afii57444_afii57415.isol lamwithalefisolated
177 afii57444_afii57411.isol lamwithalefhamzaaboveisolatedd
179 afii57444_afii57413.isol lamwithalefhamzabelowisolated
181 afii57444_afii57410.isol lamwithalefmaddaaboveisolatedd
49 uni06F1 arabicindicdigitone
50 uni06F2 arabicindicdigittwo
51 uni06F3 arabicindicdigitthree
193 afii57454 fathah
194 afii57455 dammah
195 afii57456 kasrah
196 afii57457 shaddah
201 afii57457_afii57454 .notdef
EOF

# The worked examples, one per page: transliteration, then the base glyphs
# expected from left to right in the DVI file (Arabic is read from the
# right), then marks as slot@base (the mark's base glyph, and a or b for
# above or below; l or r for the left or right half of a lam-alif), then
# the marks with farsi where they differ (Nazli's shadda with a vowel is
# one glyph).
cat > "$T/examples" <<'EOF'
kitAb|10 65 116 149|195@149b
kalb|9 108 149|193@149a
salAm|157 174 70|193@70a
bb|10|196@10a
b-b|9 7|
blA|174 7|
yawm|157 85 167|193@167a
muHammadu|100 109 24 155|194@100a 196@109a 193@109a 193@24a 194@155a|194@100a 201@109a 193@24a 194@155a
lA l'a l'i l'A|181 179 177 175|
fI 123 yawm|157 85 167 49 50 51 168 143|
l'au|177|194@177al
la'a|177|193@177ar
EOF

d=$T/doc
mkdir "$d"
cp "$KM_SAMPLES/arabe.tex" "$d/"

# One page per example inline, then one per example as a paragraph (with
# its elongations); then a narrow justified paragraph whose lines are
# stretched at their elongations.
body() {
    while IFS='|' read -r word glyphs marks fmarks; do
        printf '\\shipout\\hbox{%s%s%s}\n' "$A" "$word" "$A"
    done < "$T/examples"
    while IFS='|' read -r word glyphs marks fmarks; do
        printf '\\setbox0\\vbox{\\hsize=200pt %s%s%s%s%s}\\shipout\\box0\n' "$A" "$A" "$word" "$A" "$A"
    done < "$T/examples"
    printf '\\setbox0\\vbox{\\hsize=%s \\parindent=1em\n%s%s\n%s\n%s%s}\\shipout\\box0\n' "$1" "$A" "$A" \
        "kitAbu jamIluN wa-Al-qalamu fI baytI wa-Al-kalbu fI Al-madIna\"ti wa-kAna Al-jawwu jamIlaN fI dhalika Al-yawmi" "$A" "$A"
}
{ body 120pt; printf '\\bye\n'; } > "$d/pwords.tex"
{
    printf '%s\n' '\documentclass{article}' '\usepackage{kolmexar}' '\begin{document}'
    body 120pt
    printf '%s\n' '\end{document}'
} > "$d/lwords.tex"
# The same with farsi: the option, and the plain command.
{ printf '\\kolmexarfarsi\n'; body 120pt; printf '\\bye\n'; } > "$d/pfwords.tex"
sed 's/\\usepackage{kolmexar}/\\usepackage[farsi]{kolmexar}/' "$d/lwords.tex" > "$d/lfwords.tex"

# dvitype's listing, one line per glyph or rule:
#   page font@size slot h width v       (characters)
#   page RULE height h width v          (rules)
dvi_glyphs() {
    dvitype -output-level=4 "$1" 2>/dev/null | awk '
        function after_eq(s) { sub(/.*=/, "", s); sub(/,$/, "", s); return s + 0 }
        /^Font [0-9]+: / { n = $2; sub(/:/, "", n); name[n] = $3; sub(/---.*/, "", name[n]); s = $0; sub(/.*loaded at size /, "", s); sub(/ .*/, "", s); size[n] = s; next }
        /beginning of page/ { page++; h = 0; v = 0; sp = 0; next }
        / current font is / { n = $2; sub(/^fntnum/, "", n); if ($2 ~ /^fnt[1-4]$/) n = $3; font = name[n] "@" size[n]; next }
        /^[0-9]+: push/ { sh[sp] = h; sv[sp] = v; sp++; next }
        /^[0-9]+: pop/ { sp--; h = sh[sp]; v = sv[sp]; next }
        /^[0-9]+: (setchar|set1)/ {
            slot = $2; sub(/^setchar/, "", slot); if ($2 == "set1") slot = $3
            for (i = 2; i <= NF; i++) if ($i ~ /^h:=/) { split(substr($i, 4), a, /[+=]/); h0 = a[1] + 0; w = a[2] + 0; h = a[3] + 0 }
            print page, font, slot, h0, w, v; next
        }
        /^[0-9]+: (setrule|putrule)/ {
            for (i = 2; i <= NF; i++) { if ($i == "height") ht = $(i + 1); if ($i == "width") wd = $(i + 1) }
            sub(/,$/, "", ht); print page, "RULE", ht + 0, h, wd + 0, v
            if ($2 == "setrule") h += wd
            next
        }
        /h:=/ { for (i = 2; i <= NF; i++) if ($i ~ /^h:=/) h = after_eq($i) }
        /v:=/ { for (i = 2; i <= NF; i++) if ($i ~ /^v:=/) v = after_eq($i) }'
}

# page_bases GLYPHS PAGE [FONTS]: the base glyphs of one page, left to
# right (marks and other fonts left out), in the fonts whose names match
# the pattern FONTS (any Arabic font when not given).
page_bases() {
    awk -v p="$2" -v f="${3:-$ANYFONT}" '$1 == p && $2 ~ f && !($3 >= 190 && $3 <= 207) { print $4, $3 }' "$1" |
        sort -n -k1,1 | awk '{ printf "%s%s", sep, $2; sep = " " } END { print "" }'
}

# check_mark GLYPHS PAGE MARK BASE WHERE: MARK lies over (a) or under (b)
# the glyph BASE of the page, across its middle, or on its left (l) or
# right (r) half. The marks' ink lies at least 0.624 em (Nazli), 0.649 em
# (AlMohanad Bold), 0.702 em (Furat) above their origin, below it at least
# 0.323, 0.184, 0.283 em under it, and about 0.12 em to its right; the
# Arabic font is 10pt (Nazli 12pt), the mark's font's size.
check_mark() {
    awk -v p="$2" -v m="$3" -v b="$4" -v where="$5" -v what="$6" -v f="$ANYFONT" '
        $1 == p && $2 ~ f && $3 == b && !got { got = 1; bh = $4; bw = $5; bv = $6; next }
        $1 == p && $2 ~ f && $3 == m { n++; mhs[n] = $4; mvs[n] = $6; mf = $2 }
        END {
            em = mf; sub(/.*@/, "", em); em += 0
            up = 0.624; down = 0.323
            if (mf ~ /^aefurat@/) { up = 0.702; down = 0.283 }
            if (mf ~ /^aealmohanadb@/) { up = 0.649; down = 0.184 }
            if (!got) { print "no glyph " b; exit 1 }
            if (!n) { print "no mark " m; exit 1 }
            # The same mark on several letters: the one nearest this letter.
            best = -1
            for (i = 1; i <= n; i++) {
                dist = mhs[i] + 0.12 * em - (bh + bw / 2); if (dist < 0) dist = -dist
                if (best < 0 || dist < best) { best = dist; mh = mhs[i]; mv = mvs[i] }
            }
            mid = mh + 0.12 * em
            lo = bh; hi = bh + bw
            if (where ~ /l/) hi = bh + bw / 2
            if (where ~ /r/) lo = bh + bw / 2
            if (mid < lo || mid > hi) { print "mark " m " at " mid ", outside glyph " b " [" lo ", " hi "]"; exit 1 }
            if (where ~ /a/ && bv - mv + up * em <= 0) { print "mark " m " is not above its letter"; exit 1 }
            if (where ~ /b/ && bv - mv - down * em >= 0) { print "mark " m " is not below its letter"; exit 1 }
        }' "$1" > "$T/mark.out" || fail "$6: $(cat "$T/mark.out")"
}

# check_examples GLYPHS WHAT FONT: every worked example on its page, inline
# and as a paragraph, every glyph in FONT (aefurat, or nazli with farsi).
check_examples() {
    page=0
    for kind in inline paragraph; do
        while IFS='|' read -r word glyphs marks fmarks; do
            page=$((page + 1))
            have=$(page_bases "$1" "$page" "^$3@")
            [ "$have" = "$glyphs" ] || fail "$2: $word ($kind): glyphs from left to right in $3 are '$have', expected '$glyphs'"
            [ "$(page_bases "$1" "$page")" = "$have" ] || fail "$2: $word ($kind): glyphs in a font other than $3: $(page_bases "$1" "$page")"
            [ "$3" = nazli ] && [ -n "$fmarks" ] && marks=$fmarks
            for m in $marks; do
                slot=${m%@*}
                rest=${m#*@}
                base=$(printf '%s' "$rest" | tr -d 'ablr')
                where=$(printf '%s' "$rest" | tr -d '0-9')
                check_mark "$1" "$page" "$slot" "$base" "$where" "$2: $word ($kind): mark $slot on $base"
            done
        done < "$T/examples"
    done
    # The paragraph: its lines are justified by their elongations, rules
    # on the baseline as thick as the font's tatweel (0.0727 em of Nazli at
    # 12pt, 0.088 em of Furat at 10pt).
    page=$((page + 1))
    thick=57173
    [ "$3" = "$AR" ] && thick=57672
    awk -v p="$page" -v t="$thick" '$1 == p && $2 == "RULE" && $5 > 0 && $3 > t - 200 && $3 < t + 200 { n++ }
        END { exit n ? 0 : 1 }' "$1" || fail "$2: no elongation stretched in the justified paragraph"
}

# compose LETTERS FORMAT NAME: through the installed doarab.bat, as the
# tools dialog starts it.
compose() {
    run_in "$d" "$KM_BIN/km_exec.bat" "$1" doarab.bat "$2" xxxxxxx "$3"
    expect_rc 0 "doarab.bat $1 $2 $3"
    expect_no_tex_error "$d/$3.log" "doarab.bat $1 $2 $3"
    expect_file "$d/$3.dvi" "doarab.bat $1 $2 $3"
    expect_no_grep "kolmexar: " "$d/$3.log" "doarab.bat $1 $2 $3"
}

# The worked examples: LaTeX, plain TeX with TeX--XeT, Knuth's plain TeX;
# in the Arabic font, and with farsi in Nazli, with today's slots.
while read -r letters format doc engine font; do
    compose "$letters" "$format" "$doc"
    [ "$(log_format "$d/$doc.log")" = "$engine" ] ||
        fail "doarab.bat $letters $format $doc did not compose with $engine"
    dvi_glyphs "$d/$doc.dvi" > "$T/$doc-$letters.glyphs"
    check_examples "$T/$doc-$letters.glyphs" "$doc ($letters $format)" "$font"
    cp "$d/$doc.dvi" "$T/$doc-$letters.dvi"
done <<EOF
ft &latex lwords latex $AR
bx &plain pwords etex $AR
bt &plain pwords tex $AR
ft &latex lfwords latex nazli
bx &plain pfwords etex nazli
bt &plain pfwords tex nazli
EOF

# The Arabic sample, with LaTeX (TeX--XeT whatever the engine letter).
for letters in ft bx; do
    compose "$letters" '&latex' arabe
    dvi_glyphs "$d/arabe.dvi" > "$T/arabe.glyphs"
    grep -q " $AR@6553[0-9][0-9] " "$T/arabe.glyphs" || fail "arabe ($letters): the DVI file does not use the font $AR at 10pt"
    seq=$(awk -v f="^$AR@" '$2 ~ f && !($3 >= 190 && $3 <= 207) { printf "%s ", $3 }' "$T/arabe.glyphs")
    case $seq in
        "10 65 116 149 "*) ;;   # kitAb, the first Arabic word
        *) fail "arabe ($letters): the first word is not kitAb (beh, alef, teh, kaf from left to right): $seq" ;;
    esac
    for want in "157 174 70" "9 108 149" "175" "49 50"; do
        case " $seq" in
            *" $want "*) ;;
            *) fail "arabe ($letters): the glyphs '$want' do not follow each other in the DVI file" ;;
        esac
    done
    awk '$2 == "RULE" && $5 > 0 && $3 > 57472 && $3 < 57872 { n++ } END { exit n ? 0 : 1 }' "$T/arabe.glyphs" ||
        fail "arabe ($letters): no stretched elongation in the Arabic paragraph"
    # The last paragraph keeps the codes, in the typewriter font.
    codes=$(awk '$2 ~ /^cmtt10@/ { printf "%c", $3 + 0 }' "$T/arabe.glyphs")
    case $codes in
        *k1itAb0*s1alAm0*k1i_t_Ab0*) ;;
        *) fail "arabe ($letters): the letter codes are not shown by \\kolmexarcodes: $codes" ;;
    esac
done
cp "$d/arabe.dvi" "$T/arabe-latex.dvi"

# The option codes (and \kolmexarcodes in plain TeX): the letter codes
# themselves in a typewriter font, the elongations as "_", as before the
# Arabic script; no Arabic font is loaded.
printf '%s\n' '\documentclass{article}' '\usepackage[codes]{kolmexar}' '\begin{document}' \
    "Le mot ${A}kitAb${A}, ${A}${A}kitAb 12${A}${A}" '\end{document}' > "$d/lcodes.tex"
printf '%s\n' '\kolmexarcodes' "Le mot ${A}kitAb${A}, ${A}${A}kitAb 12${A}${A}" '\bye' > "$d/pcodes.tex"
while read -r letters format doc; do
    compose "$letters" "$format" "$doc"
    dvi_glyphs "$d/$doc.dvi" > "$T/$doc.glyphs"
    expect_no_grep " nazli" "$T/$doc.glyphs" "$doc ($letters): the option codes"
    expect_no_grep " $AR" "$T/$doc.glyphs" "$doc ($letters): the option codes"
    codes=$(awk '$2 ~ /^cmtt10@/ { printf "%c", $3 + 0 }' "$T/$doc.glyphs")
    case $codes in
        k1itAb0k1i_t_Ab012) ;;
        *) fail "$doc ($letters): the option codes shows '$codes', expected k1itAb0 k1i_t_Ab0 12" ;;
    esac
done <<'EOF'
ft &latex lcodes
bx &plain pcodes
bt &plain pcodes
EOF

# Every letter code that tavrelin writes (those of arabic/letters.txt, h/
# for the Urdu final heh, l and an alif's code for a lam-alif) is read with
# and without its form digit where the digit is the default: medial (2)
# for a letter that joins on both sides, final (3) for the others. Each
# code stands between two behs, written both ways, and gives the same
# glyphs both ways, in the Arabic fonts or Nazli, no Latin digit.
awk '/^#/ || !/[^ ]/ { next }
     { if (!($2 in seen)) { seen[$2] = 1; print $2, $3 }
       if ($5 == "urdu_heh") print $2 "/", "dual"
       if ($5 == "alif") print "l" $2, "right" }' "$KM_SOURCE_DIR/arabic/letters.txt" > "$T/codes"
[ "$(wc -l < "$T/codes")" -ge 50 ] || fail "fewer than 50 letter codes read from arabic/letters.txt"
{
    printf '\\nopagenumbers\n'
    while read -r code joining; do
        digit=3
        [ "$joining" = dual ] && digit=2
        printf '\\shipout\\hbox{\\arab{b1%s%sb3}}\n\\shipout\\hbox{\\arab{b1%sb3}}\n' "$code" "$digit" "$code"
    done < "$T/codes"
    printf '\\bye\n'
} > "$d/pdigits.tex"
compose bx '&plain' pdigits
dvi_glyphs "$d/pdigits.dvi" > "$T/pdigits.glyphs"
page=0
while read -r code joining; do
    page=$((page + 2))
    with=$(awk -v p=$((page - 1)) '$1 == p { printf "%s:%s ", $2, $3 }' "$T/pdigits.glyphs")
    without=$(awk -v p=$page '$1 == p { printf "%s:%s ", $2, $3 }' "$T/pdigits.glyphs")
    [ "$with" = "$without" ] || fail "code $code ($joining): read as '$with' with its form digit, '$without' without it"
    case $with in
        *cm*) fail "code $code ($joining): a Latin character in '$with'" ;;
    esac
    [ "$(printf '%s' "$with" | wc -w)" -ge 3 ] || fail "code $code ($joining): not three glyphs: '$with'"
done < "$T/codes"

# The other options: a fixed tatweel (254) for the elongations, the Latin
# digits for the numbers.
printf '%s\n' '\documentclass{article}' '\usepackage[tatweel,latindigits]{kolmexar}' '\pagestyle{empty}' '\begin{document}' \
    "${A}${A}kitAb 12${A}${A}" '\end{document}' > "$d/lopts.tex"
compose ft '&latex' lopts
dvi_glyphs "$d/lopts.dvi" > "$T/lopts.glyphs"
[ "$(awk -v f="^$AR@" '$2 ~ f && $3 == 254' "$T/lopts.glyphs" | wc -l)" -eq 2 ] ||
    fail "option tatweel: not two tatweel glyphs for k1i\\kesh{}t\\kesh{}Ab0"
[ "$(awk '$2 ~ /^cm/ { printf "%c", $3 + 0 }' "$T/lopts.glyphs")" = 12 ] ||
    fail "option latindigits: the number is not 12 in the Latin font"

# Bold: \textbf and \bf in a passage use AlMohanad Bold; \section{\arab{...}}
# and the TeX material inside passages keep working.
printf '%s\n' '\documentclass{article}' '\usepackage{kolmexar}' '\begin{document}' '\tableofcontents' \
    "\\section{${A}kitAb${A}}\\label{s}" "${A}\\textbf{kitAb} {\\bf kalb} \\ref{s} \\pageref{s} \$x^2\$ ${L}ok ${A}kalb${A} ok${L}${A}" \
    '\end{document}' > "$d/lbold.tex"
compose ft '&latex' lbold
compose ft '&latex' lbold
dvi_glyphs "$d/lbold.dvi" > "$T/lbold.glyphs"
cp "$d/lbold.dvi" "$T/lbold.dvi"
[ "$(awk -v f="^$ARB@" '$2 ~ f && $3 == 149' "$T/lbold.glyphs" | wc -l)" -ge 3 ] ||
    fail "bold: \\section, \\textbf and \\bf do not set kaf in $ARB"
expect_grep "\\arab {k1itAb0}" "$d/lbold.toc" "\\section{\\arab{...}} in the table of contents"
expect_no_grep "??" "$d/lbold.log" "references in a passage"
printf '%s\n' "Plain ${A}\\bf kitAb${A} ${A}kitAb${A}" '\bye' > "$d/pbold.tex"
compose bt '&plain' pbold
dvi_glyphs "$d/pbold.dvi" > "$T/pbold.glyphs"
[ "$(awk -v f="^$ARB@" '$2 ~ f && $3 == 149' "$T/pbold.glyphs" | wc -l)" -eq 1 ] ||
    fail "bold in plain TeX: \\bf in a passage does not use $ARB"

# pelkar reads the composed files with every font (AlMohanad Bold in
# lbold): TeXfonts names the
# directories of the TFM files (the fonts of TeX Live's own trees).
if [ "${KM_HAVE_PELKAR:-0}" = 1 ] && [ -x "$KM_PROGRAMS/pelkar" ]; then
    for dvi in arabe-latex lwords-ft pwords-bx pwords-bt lbold; do
        p=$T/pk-$dvi
        mkdir "$p"
        cp "$T/$dvi.dvi" "$p/doc.dvi"
        dirs=$(dvitype -output-level=0 "$p/doc.dvi" | sed -n 's/^Font -*[0-9]*: \([^ ]*\).*/\1/p' | sed 's/---.*//' |
               sort -u | while read -r font; do dirname "$(kpsewhich "$font.tfm")"; done | sort -u | tr '\n' ';')
        run_in "$p" env TeXfonts="${dirs%;}" "$KM_PROGRAMS/pelkar" '-s*' doc
        expect_rc 0 "pelkar on $dvi"
        expect_grep "$AR" "$p/doc.msg" "pelkar on $dvi"
        expect_no_grep "can't be opened" "$p/doc.msg" "pelkar on $dvi"
        expect_no_grep "not loaded" "$p/doc.msg" "pelkar on $dvi"
        expect_file "$p/doc.doc" "pelkar on $dvi"
    done
else
    note "pelkar is not part of this build: the DVI files are not read by pelkar"
fi

# dvipdfmx embeds every font of a passage, by TeX Live's font maps: Furat,
# AlMohanad Bold, and Nazli for a Persian letter (peh).
if command -v dvipdfmx > /dev/null 2>&1 && command -v pdffonts > /dev/null 2>&1; then
    printf '%s\n' '\documentclass{article}' '\usepackage{kolmexar}' '\begin{document}' \
        "${A}kitAb \\textbf{kitAb} pArsI${A}" '\end{document}' > "$d/lpdf.tex"
    compose ft '&latex' lpdf
    run_in "$d" dvipdfmx lpdf.dvi
    expect_rc 0 "dvipdfmx lpdf.dvi"
    run_in "$d" pdffonts lpdf.pdf
    for font in ae_Furat ae_AlMohanadBold Nazli; do
        awk -v f="$font" '$1 ~ "^[A-Z]+\\+" f "$" && $(NF - 4) == "yes" { ok = 1 } END { exit ok ? 0 : 1 }' "$out" ||
            { fail "dvipdfmx: the font $font is not embedded in lpdf.pdf"; show_output; }
    done
else
    note "SKIPPED in part: dvipdfmx or pdffonts (poppler-utils) is missing: the PDF fonts are not checked"
fi

# A blank line inside an Arabic paragraph begins another one, with
# TeX--XeT and without it: kalb on one line, kitAb on the next.
printf '%s\n' '\nopagenumbers' "${A}${A}kalb" '' "kitAb${A}${A}" '\bye' > "$d/ppars.tex"
for letters in bx bt; do
    compose "$letters" '&plain' ppars
    dvi_glyphs "$d/ppars.dvi" > "$T/ppars.glyphs"
    lines=$(awk -v f="^$AR@" '$2 ~ f && ($3 == 9 || $3 == 10) { print $6 }' "$T/ppars.glyphs" | sort -u | wc -l)
    [ "$lines" -eq 2 ] || fail "ppars ($letters): the two Arabic paragraphs are not on two lines ($lines)"
    [ "$(page_bases "$T/ppars.glyphs" 1 | tr ' ' '\n' | wc -l)" -eq 7 ] ||
        fail "ppars ($letters): not the 7 glyphs of kalb and kitAb: $(page_bases "$T/ppars.glyphs" 1)"
done

# A document that defines its own \arab keeps it.
printf '%s\n' '\documentclass{article}' '\newcommand\arab[1]{OWN}' '\pagestyle{empty}' '\begin{document}' "${A}kitAb${A}" '\end{document}' > "$d/lown.tex"
printf '%s\n' '\nopagenumbers' '\def\arab#1{OWN}' "${A}kitAb${A}" '\bye' > "$d/pown.tex"
for doc in lown pown; do
    case $doc in l*) format='&latex' ;; *) format='&plain' ;; esac
    compose ft "$format" "$doc"
    dvi_glyphs "$d/$doc.dvi" > "$T/$doc.glyphs"
    expect_no_grep " nazli" "$T/$doc.glyphs" "$doc: the document's own \\arab"
    expect_no_grep " $AR" "$T/$doc.glyphs" "$doc: the document's own \\arab"
    [ "$(awk '$2 ~ /^cmr10@/ { printf "%c", $3 + 0 }' "$T/$doc.glyphs")" = OWN ] ||
        fail "$doc: the document's own \\arab was not used"
done

finish
