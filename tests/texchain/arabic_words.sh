#!/bin/sh
# Real Arabic words, as a reader of Arabic checks them: each word of
# arabic_words.txt (taken from a public Arabic dictionary) and the named
# cases below is written in the transliteration, composed through the
# installed doarab.bat with LaTeX, with TeX--XeT (e-TeX's plain) and with
# Knuth's plain TeX, inline and as a paragraph, and its glyphs read back
# from the DVI file with dvitype: the glyph names (from the fonts'
# encoding files) give the letters and their forms, which must be the
# joining forms that Unicode's ArabicShaping.txt gives for the word, in
# the order of reading; every word right. With KM_WORDS_INPUT=script
# (arabic_words_script.sh), the same words typed in Arabic script instead,
# in a UTF-8 document that doarab.bat filters with tavrelin -utf8: two
# equal letters typed one after the other are two letters, as a reader
# reads them (only the shadda, U+0651, doubles a letter).
. "$(dirname -- "$0")/testlib.sh"
input=${KM_WORDS_INPUT:-tr}

[ -x "$KM_PROGRAMS/tavrelin" ] || { fail "tavrelin is part of the build but not installed in $KM_PROGRAMS"; finish; }
SRC=${KM_SOURCE_DIR:?KM_SOURCE_DIR must name the source tree}
shaping=/usr/share/unicode/ArabicShaping.txt
unidata=/usr/share/unicode/UnicodeData.txt
if [ ! -f "$shaping" ] || [ ! -f "$unidata" ]; then
    echo "SKIPPED: Unicode's data files are not installed (Debian package unicode-data)"
    exit 77
fi
arenc=$(kpsewhich ararabeyes.enc 2>/dev/null)
faenc=$(kpsewhich farsiwebencoding.enc 2>/dev/null)
glyphlist=$(kpsewhich glyphlist.txt 2>/dev/null)
if [ -z "$arenc" ] || [ -z "$faenc" ] || [ -z "$glyphlist" ] || [ -z "$(kpsewhich aefurat.tfm 2>/dev/null)" ]; then
    echo "SKIPPED: the Arabeyes and FarsiWeb fonts of texlive-lang-arabic are not installed"
    exit 77
fi

A=$(printf '\317')   # tavrelin's default Arabic escape, 0xCF
d=$T/doc
mkdir "$d"

# The named cases: a name, then the word in Arabic script. Letter pairs
# whose codes written one after the other spell a third letter (t h, s h,
# k h, d h, z h, g h); a hamza after a letter that would join it; the
# Arabic yeh and kaf; a number, in Arabic-Indic digits.
cat > "$T/named" <<'EOF'
t+h يمتهنان
s+h سهل
k+h كهرباء
d+h مدهش
z+h زهرة
g+h نگهبان
hamza-shay شيء
hamza-bari بريء
hamza-mil ملء
hamza-ib عبء
hamza-dif دفء
yeh-final في
yeh-isolated رأي
kaf-final ملك
kaf-isolated سلوك
kaf-initial كتاب
digits ٤٥٦
EOF

# Each word as its characters' code points, one word a line ("0643 062A
# 0627 0628"): the named cases first, then the dictionary's words.
{ cut -d' ' -f2 "$T/named"; grep -v '^#' "$SRC/tests/texchain/arabic_words.txt"; } > "$T/words.utf8"
iconv -f UTF-8 -t UTF-32BE < "$T/words.utf8" | od -An -v -tx1 | awk '
    { for (i = 1; i <= NF; i++) { b[n % 4] = $i; n++
        if (n % 4 == 0) { cp = toupper(b[2] b[3]); if (b[0] b[1] b[2] b[3] == "0000000a") { print line; line = ""; sep = "" } else { line = line sep cp; sep = " " } } } }' > "$T/words.cp"
words=$(wc -l < "$T/words.cp")
[ "$words" -gt 300 ] || fail "only $words words read from arabic_words.txt"

# For each word: its transliteration, and the letters with the forms that
# ArabicShaping.txt's joining types give (D joins on both sides, R only to
# the letter before, U to neither): "cp:form" in the order of reading; a
# lam and the alif after it are one ligature, "L" and the alif's code
# point; a number's digits are "cp:digit". The transliteration spells each
# letter as the first spelling of letters.txt for its character, with a
# hyphen where the spelling would run on into a longer one (t-h) or where
# a letter follows the same letter (which would be read as doubled).
awk -v letters="$SRC/arabic/letters.txt" -v shaping="$shaping" '
    BEGIN {
        while ((getline line < letters) > 0) {
            if (line ~ /^#/ || line !~ /[^ ]/) continue
            split(line, f, " ")
            spelling[f[1]] = 1
            cp = f[4]; sub(/^U\+/, "", cp)
            if (!(cp in spell)) spell[cp] = f[1]
        }
        while ((getline line < shaping) > 0) {
            if (line ~ /^#/ || line !~ /;/) continue
            split(line, f, /; */); join[f[1]] = f[3]
        }
    }
    function joins_left(c) { return join[c] == "D" }
    function joins_right(c) { return join[c] == "D" || join[c] == "R" }
    {
        n = split($0, c, " "); tr = ""; ex = ""; prev = ""; ok = 1
        for (i = 1; i <= n; i++) {
            if (c[i] ~ /^066[0-9]$/) { tr = tr substr(c[i], 4, 1); continue }
            if (!(c[i] in spell)) { ok = 0; break }
            s = spell[c[i]]
            if (prev != "" && (s == prev || ((prev substr(s, 1, 1)) in spelling))) tr = tr "-"
            tr = tr s; prev = s
        }
        # The expected glyphs, in the order of reading (the digits of a number
        # as typed).
        for (i = 1; i <= n; i++) {
            if (c[i] ~ /^066[0-9]$/) { ex = ex " " c[i] ":digit"; continue }
            prevj = i > 1 && joins_left(c[i - 1]) && joins_right(c[i])
            if (c[i] == "0644" && i < n && c[i + 1] ~ /^06(27|23|25|22)$/) {
                ex = ex " L" c[i + 1] ":" (prevj ? "fina" : "isol"); i++; continue
            }
            nextj = i < n && joins_left(c[i]) && joins_right(c[i + 1])
            form = prevj ? (nextj ? "medi" : "fina") : (nextj ? "init" : "isol")
            ex = ex " " c[i] ":" form
        }
        if (!ok) { print "?|" $0; next }
        sub(/^ /, "", ex); print tr "|" ex
    }' "$T/words.cp" > "$T/expected"
if grep -q '^?' "$T/expected"; then
    fail "characters without a letter in letters.txt: $(grep '^?' "$T/expected" | head -3 | tr '\n' ';')"
fi

# The digits' expected order: left to right in the DVI file, so the
# reading order used below (right to left) sees them reversed.
awk -F'|' '{ n = split($2, u, " "); out = ""; i = 1
    while (i <= n) {
        if (u[i] ~ /:digit$/) { j = i; while (j <= n && u[j] ~ /:digit$/) j++
            for (k = j - 1; k >= i; k--) out = out " " u[k]; i = j
        } else { out = out " " u[i]; i++ } }
    sub(/^ /, "", out); print $1 "|" out }' "$T/expected" > "$T/expected.rtl"

# The glyph names of the fonts' slots, as letters and forms: "font slot
# unit" for every letter glyph of the Arabeyes encoding (Furat, AlMohanad
# Bold) and of FarsiWebEncoding (Nazli); Unicode's names of the letters
# (ARABIC LETTER ALEF WITH HAMZA ABOVE: alefwithhamzaabove) and the glyph
# list's names (afii57416, uni06CC) give their code points.
awk -v arenc="$arenc" -v faenc="$faenc" -v unidata="$unidata" -v glyphlist="$glyphlist" '
    function slots(file, into,   line, n, i, on) {
        n = 0; on = 0
        while ((getline line < file) > 0) {
            if (line ~ /^\/[A-Za-z]*Encoding/) { on = 1; continue }
            if (!on) continue
            if (line ~ /\] def/) break
            sub(/%.*/, "", line)
            m = split(line, w, /[ \t]+/)
            for (i = 1; i <= m; i++) if (w[i] ~ /^\//) { into[n] = substr(w[i], 2); n++ }
        }
    }
    BEGIN {
        while ((getline line < unidata) > 0) {
            split(line, f, ";"); name = tolower(f[2])
            if (name ~ /^arabic letter /) { k = substr(name, 15); gsub(/[ -]/, "", k); byname[k] = f[1] }
            gsub(/[ -]/, "", name); byfull[name] = f[1]
        }
        while ((getline line < glyphlist) > 0) {
            if (line ~ /^#/) continue
            split(line, f, ";"); if (f[2] !~ / /) agl[f[1]] = f[2]
        }
        slots(arenc, ar); slots(faenc, fa)
        for (s = 0; s < 256; s++) {
            if ((s in ar) && (u = arunit(ar[s])) != "") { print "A", s, u }
            if ((s in fa) && (u = faunit(fa[s])) != "") { print "N", s, u }
        }
    }
    function cpof(k) {
        if (k in byname) return byname[k]
        if (k in byfull) return byfull[k]
        if (k ~ /^arabic/ && (substr(k, 7) in byname)) return byname[substr(k, 7)]
        # The alifs of the lam-alif ligatures: alefhamzaabove for
        # alefwithhamzaabove.
        if (k ~ /^alef./ && (("alefwith" substr(k, 5)) in byname)) return byname["alefwith" substr(k, 5)]
        return ""
    }
    function arunit(g,   form, base, cp) {
        if (g ~ /^arabicindicdigit/) { cp = cpof(g); return cp == "" ? "" : cp ":digit" }
        form = "isol"; base = g
        if (match(g, /(isolated|initial|medial|final)d?$/)) {
            base = substr(g, 1, RSTART - 1); form = substr(g, RSTART, 4)
            if (form == "isol" || form == "init" || form == "medi") ; else form = "fina"
        }
        if (base ~ /^lamwith/) { cp = cpof(substr(base, 8)); return cp == "" ? "" : "L" cp ":" form }
        cp = cpof(base); return cp == "" ? "" : cp ":" form
    }
    function faunit(g,   form, base, cp, p) {
        if (g ~ /^uni06F[0-9]$/) return substr(g, 4) ":digit"
        if (!match(g, /\.(isol|init|medi|fina)$/)) return ""
        form = substr(g, RSTART + 1); base = substr(g, 1, RSTART - 1)
        if (split(base, p, "_") == 2) {
            if (p[1] in agl) ; else return ""
            return (p[2] in agl) ? "L" agl[p[2]] ":" form : ""
        }
        if (base ~ /^uni[0-9A-F]+$/) return substr(base, 4) ":" form
        return (base in agl) ? agl[base] ":" form : ""
    }' > "$T/glyphs"
grep -q '^A 168 064A:fina$' "$T/glyphs" || fail "ararabeyes.enc: slot 168 is not the final Arabic yeh"

# dvitype's listing reduced to the letters of each page, in the order of
# reading (right to left): "page unit unit ...". Marks (slots 190 to 207)
# and the small alif (a smaller font) are left out; a glyph that is no
# letter shows as font:slot.
read_pages() {
    dvitype -output-level=4 "$1" 2>/dev/null | awk -v glyphs="$T/glyphs" '
        BEGIN { while ((getline line < glyphs) > 0) { split(line, f, " "); unit[f[1] " " f[2]] = f[3] } }
        /^Font [0-9]+: / { n = $2; sub(/:/, "", n); name[n] = $3; sub(/---.*/, "", name[n]); s = $0; sub(/.*loaded at size /, "", s); sub(/ .*/, "", s); size[n] = s; next }
        /beginning of page/ { page++; h = 0; sp = 0; next }
        / current font is / { n = $2; sub(/^fntnum/, "", n); if ($2 ~ /^fnt[1-4]$/) n = $3; font = name[n]; fs = size[n]; next }
        /^[0-9]+: push/ { sh[sp] = h; sp++; next }
        /^[0-9]+: pop/ { sp--; h = sh[sp]; next }
        /^[0-9]+: (setchar|set1)/ {
            slot = $2; sub(/^setchar/, "", slot); if ($2 == "set1") slot = $3
            slot += 0
            for (i = 2; i <= NF; i++) if ($i ~ /^h:=/) { split(substr($i, 4), a, /[+=]/); h0 = a[1] + 0; h = a[3] + 0 }
            if (fs < 500000 || (slot >= 190 && slot <= 207)) next
            if (font ~ /^(aefurat|aealmohanadb)$/) k = "A " slot
            else if (font ~ /^nazlib?$/) k = "N " slot
            else next
            print page, h0, (k in unit) ? unit[k] : font ":" slot
            next
        }
        /h:=/ { for (i = 2; i <= NF; i++) if ($i ~ /^h:=/) { x = $i; sub(/.*=/, "", x); sub(/,$/, "", x); h = x + 0 } }' |
        sort -k1,1n -k2,2nr | awk '{ if ($1 != p) { if (p != "") print line; p = $1; line = $1 } line = line " " $3 } END { if (p != "") print line }'
}

# compare PAGES WHAT: page 2k-1 holds word k inline, page 2k the same word
# as a paragraph; prints the count of words right and lists the others.
compare() {
    awk -F'|' -v pages="$1" -v named="$T/named" -v what="$2" '
        BEGIN {
            while ((getline line < pages) > 0) { p = line; sub(/ .*/, "", p); got[p] = substr(line, length(p) + 2) }
            while ((getline line < named) > 0) { nn++; split(line, f, " "); label[nn] = f[1] }
        }
        { k++; want = $2
          for (m = 0; m < 2; m++) {
            have = got[2 * k - 1 + m]
            if (have != want) { bad[k] = 1; if (shown < 20) { printf "FAIL: %s: %s (%s%s): glyphs %s, expected %s\n", what, $1, (k in label) ? label[k] ", " : "", m ? "paragraph" : "inline", have, want; shown++ } }
          }
          if (!(k in bad)) right++
        }
        END { printf "-- %s: %d of %d words right\n", what, right, k; exit right == k ? 0 : 1 }' "$T/expected.rtl"
}

# doc_body: the words, one page each inline, then as a paragraph.
tr_body() {
    cut -d'|' -f1 "$T/expected" | while IFS= read -r w; do
        printf '\\shipout\\hbox{%s%s%s}\n' "$A" "$w" "$A"
        printf '\\setbox0\\vbox{\\hsize=300pt %s%s%s%s%s}\\shipout\\box0\n' "$A" "$A" "$w" "$A" "$A"
    done
}
# Typed in Arabic script, a word is an Arabic passage by itself: inline in
# a line, a paragraph when it is a whole paragraph. A number alone is no
# passage: it is typed between the escapes, which in UTF-8 are U+00CF.
script_body() {
    awk -v cps="$T/words.cp" -v esc="$(printf '\303\217')" '
        { getline line < cps; e = (line ~ /^(066[0-9] ?)+$/) ? esc : ""
          printf "\\shipout\\hbox{%s%s%s}\n", e, $0, e
          printf "\\setbox0\\vbox{\\hsize=300pt\n\n%s%s%s%s%s\n\n}\\shipout\\box0\n", e, e, $0, e, e }' "$T/words.utf8"
}
make_docs() {
    { "$1"; printf '\\bye\n'; } > "$d/p$2.tex"
    { printf '%s\n' '\documentclass{article}' '\usepackage{kolmexar}' '\begin{document}'; "$1"; printf '%s\n' '\end{document}'; } > "$d/l$2.tex"
}

doc=words
if [ "$input" = script ]; then
    printf 'x \331\203\330\252\330\247\330\250 y\n' > "$T/probe"
    if ! "$KM_PROGRAMS/tavrelin" -utf8 < "$T/probe" 2>/dev/null | grep -q 'arab{'; then
        echo "SKIPPED: this tavrelin does not read Arabic typed in Arabic script"
        exit 77
    fi
    doc=swords
    make_docs script_body swords
else
    make_docs tr_body words
fi
while read -r letters format name; do
    run_in "$d" "$KM_BIN/km_exec.bat" "$letters" doarab.bat "$format" xxxxxxx "$name"
    expect_rc 0 "doarab.bat $letters $format $name"
    expect_no_tex_error "$d/$name.log" "doarab.bat $letters $format $name"
    read_pages "$d/$name.dvi" > "$T/$name-$letters.pages"
    compare "$T/$name-$letters.pages" "$input, $letters $format" > "$T/compare.out" || km_failures=$((km_failures + 1))
    cat "$T/compare.out"
done <<EOF
ft &latex l$doc
bx &plain p$doc
bt &plain p$doc
EOF

finish
