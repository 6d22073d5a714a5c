#!/bin/sh
# One table of letters: arabic/letters.txt, tavrelin's letter table, is the
# source; kolmexar must have one row for every letter code tavrelin can
# write (each code of the table, "h/" for the Urdu final heh, "l" and the
# code of each alif for the lam-alif ligatures) and no other, with the
# table's joining class; the letter tables of the README and of the man
# page must give each spelling its code and its Unicode letter, and hold
# no code that tavrelin does not write.
set -u
SRC=${KM_SOURCE_DIR:?KM_SOURCE_DIR must name the source tree}
T=$(mktemp -d "${TMPDIR:-/tmp}/kmletters.XXXXXX")
trap 'rm -rf -- "$T"' EXIT
failures=0

# The letters: "spelling code class unicode" (class R, D or N), and the
# codes tavrelin writes: "code class unicode...".
awk '/^#/ || !/[^ ]/ { next }
     { cls = $3 == "right" ? "R" : $3 == "dual" ? "D" : $3 == "none" ? "N" : "?"
       u = $4; sub(/^U\+/, "", u)
       print $1, $2, cls, u > "'"$T"'/letters"
       if (!($2 in seen)) { seen[$2] = 1; print $2, cls, u }
       if ($5 == "urdu_heh") urdu[$2] = u
       if ($5 == "alif") alif[$2] = u
       if ($5 == "lam") lam = u }
     END {
       for (c in urdu) print c "/", "D", "06C1"
       for (c in alif) print "l" c, "L", lam, alif[c]
     }' "$SRC/arabic/letters.txt" | sort > "$T/codes"
[ -s "$T/letters" ] || { echo "FAIL: no letters read from arabic/letters.txt"; exit 1; }
if grep -q '?' "$T/letters"; then
    echo "FAIL: arabic/letters.txt: a joining class other than right, dual, none: $(grep '?' "$T/letters" | head -1)"
    failures=$((failures + 1))
fi

# kolmexar's rows: "code class" (R, D, L, M as in the file).
sed -n 's/^\\kmar@letter{\([^}]*\)} *\([RDLM]\) .*/\1 \2/p' "$SRC/texchain/tex/kolmexar.tex" | sort > "$T/kolmexar"
cut -d' ' -f1 "$T/codes" | sort > "$T/want"
cut -d' ' -f1 "$T/kolmexar" | sort > "$T/have"
if ! cmp -s "$T/want" "$T/have"; then
    echo "FAIL: kolmexar.tex's letter rows differ from the codes of arabic/letters.txt:"
    comm -23 "$T/want" "$T/have" | sed 's/^/   missing in kolmexar: /'
    comm -13 "$T/want" "$T/have" | sed 's/^/   not written by tavrelin: /'
    failures=$((failures + 1))
fi
if [ "$(sort -u "$T/have" | wc -l)" -ne "$(wc -l < "$T/have")" ]; then
    echo "FAIL: kolmexar.tex has a letter row twice: $(uniq -d "$T/have" | tr '\n' ' ')"
    failures=$((failures + 1))
fi
# The classes: right and none letters are R (a hamza is always written
# with its digit 0), dual ones D, the ligatures L, or M where no font has
# the ligature.
join "$T/codes" "$T/kolmexar" | awk '
    { want = $2; have = $NF
      ok = (want == "D" && have == "D") || ((want == "R" || want == "N") && have == "R") || (want == "L" && (have == "L" || have == "M"))
      if (!ok) print "   " $1 ": class " have " in kolmexar, " want " in letters.txt" }' > "$T/classes"
if [ -s "$T/classes" ]; then
    echo "FAIL: kolmexar.tex's joining classes differ from arabic/letters.txt:"
    cat "$T/classes"
    failures=$((failures + 1))
fi

# check_doc NAME ROWS: ROWS holds "spellings|code|code points" for each row
# of a letter table; each letter of letters.txt has a row with its
# spelling, its code and its code point, and each row's code is one that
# tavrelin writes, with that code's code points.
check_doc() {
    awk -F'|' -v letters="$T/letters" -v codes="$T/codes" -v doc="$1" '
        BEGIN {
            while ((getline line < codes) > 0) { n = split(line, f, " "); cps = ""; for (i = 3; i <= n; i++) cps = cps " " f[i]; code[f[1]] = cps }
        }
        { rows++; sp[rows] = " " $1 " "; cd[rows] = $2; cp[rows] = " " $3 " "
          if (!($2 in code)) { print "FAIL: " doc ": a row for the code " $2 ", which tavrelin does not write"; bad++ }
          else { n = split(code[$2], want, " "); for (i = 1; i <= n; i++) if (index(cp[rows], " " want[i] " ") == 0) { print "FAIL: " doc ": the row of " $2 " does not name U+" want[i]; bad++ } }
          done[$2] = 1 }
        END {
            if (rows < 40) { print "FAIL: " doc ": only " rows " rows found in its letter table"; exit 1 }
            while ((getline line < letters) > 0) {
                split(line, f, " "); found = 0
                for (r = 1; r <= rows; r++) if (cd[r] == f[2] && index(sp[r], " " f[1] " ") && index(cp[r], " " f[4] " ")) found = 1
                if (!found) { print "FAIL: " doc ": no row gives " f[1] " the code " f[2] " and U+" f[4]; bad++ }
            }
            for (c in code) if (!(c in done)) { print "FAIL: " doc ": no row for the code " c; bad++ }
            exit bad ? 1 : 0
        }' "$2" || failures=$((failures + 1))
}

# The README's table: | `w`, `U` | `U` | `U+0648 ...` | ... |, the code
# spans read as they are written (`` ` `` is the grave accent).
awk '/^\| transliteration \| code \| letter \|/ { on = 1; getline; next }
     on && !/^\|/ { exit }
     on {
        n = split($0, c, " \\| ")
        out = ""
        for (k = 1; k <= 3; k++) {
            cell = c[k]; sub(/^\| */, "", cell); text = ""
            gsub(/`` ` ``/, "\001", cell)
            while (match(cell, /\001|`[^`]+`/)) {
                span = substr(cell, RSTART, RLENGTH); cell = substr(cell, RSTART + RLENGTH)
                span = span == "\001" ? "`" : substr(span, 2, length(span) - 2)
                text = text " " span
            }
            if (k == 3) { t = c[3]; text = ""; while (match(t, /U\+[0-9A-F]+/)) { text = text " " substr(t, RSTART + 2, RLENGTH - 2); t = substr(t, RSTART + RLENGTH) } }
            # A code cell holds the code alone; the transliteration cell
            # may hold several spellings.
            sub(/^ /, "", text)
            out = out (k > 1 ? "|" : "") text
        }
        print out
     }' "$SRC/README.md" | sed 's/\\|/|/g' > "$T/readme"
check_doc README.md "$T/readme"

# The man page's table: \&w, U  U     U+0648 ARABIC LETTER WAW, with \(aq
# for the apostrophe and \(ga for the grave accent.
awk '/^\\&input code  letter$/ { on = 1; next }
     on && /^\.fi/ { exit }
     on {
        line = $0; sub(/^\\&/, "", line)
        gsub(/\\\(aq/, "\047", line); gsub(/\\\(ga/, "`", line)
        split(line, w, /  +/)
        sp = w[1]; gsub(/,/, "", sp)
        cps = ""; t = line; while (match(t, /U\+[0-9A-F]+/)) { cps = cps " " substr(t, RSTART + 2, RLENGTH - 2); t = substr(t, RSTART + RLENGTH) }
        sub(/^ /, "", cps)
        print sp "|" w[2] "|" cps
     }' "$SRC/man/tavrelin.1" > "$T/man"
check_doc man/tavrelin.1 "$T/man"

if [ "$failures" -ne 0 ]; then
    printf '%s failure(s)\n' "$failures"
    exit 1
fi
printf 'all checks passed\n'
