#!/bin/sh
# How well pelkar's .doc reads as the document: real documents composed
# with TeX Live, made into PDF with dvipdfmx from the same DVI file, and
# compared word by word with `pdftotext -layout` of the same pages
# (bench/word_error_rate.py):
#
#   story      TeX Live's plain TeX story (knuth-lib), OT1
#   sample2e   LaTeX's sample document: headings, footnote, quotes, math
#   small2e    LaTeX's small sample
#   lppl       the LaTeX Project Public License (several pages, headings, lists)
#   fr-plain   a French text in plain TeX, accents from OT1 accent characters,
#              a heading and a footnote
#   fr-ot1     a French LaTeX article (babel), OT1: headings, footnotes, a table
#   fr-t1      the same article in T1 (fontenc, ae fonts)
#   fr-lettre  a French LaTeX letter-like document in T1 with guillemets
#
# For each: the word error rate of the default (ASCII) .doc against the
# reference put into ASCII, of the -u (UTF-8) .doc against the reference
# itself, and how many of the reference's words with a letter beyond ASCII
# -u gets exactly right; pelkar's time against the floor of its job in the
# same run (cat of the DVI file and of the bytes pelkar wrote), and its peak
# resident memory. The speed target itself is measured on bigger documents
# by bench/pelkar_bench.sh.
#
# Usage: bench/pelkar_text_bench.sh [path/to/pelkar]
#   default program: build/release/dvitext/pelkar (cmake --preset release)
#   PELKAR_TEXT_BENCH_KEEP=dir keeps the documents and outputs in dir.
# Targets: word error rate <= 3 % over all documents (default); >= 95 % of
# the accented words right with -u.
set -eu

cd "$(dirname -- "$0")/.."
here=$(pwd)
prog=$(realpath -- "${1:-build/release/dvitext/pelkar}")
. bench/pelkar_benchlib.sh
bench_programs pelkar_text_bench "$prog"
bench_tools pelkar_text_bench tex latex dvipdfmx pdftotext kpsewhich python3 /usr/bin/time
wer="$here/bench/word_error_rate.py"
bench_work_dir pelkar-text-bench "${PELKAR_TEXT_BENCH_KEEP:-}"

for f in story.tex sample2e.tex small2e.tex lppl.tex; do
    src=$(kpsewhich "$f") || { echo "pelkar_text_bench: TeX Live has no $f" >&2; exit 2; }
    cp "$src" .
done

# The French text shared by the documents written here.
cat > texte.tex <<'TEX'
Le petit village se trouvait au fond d'une vall\'ee \'etroite, l\`a o\`u la
rivi\`ere faisait un coude avant de se jeter dans le lac. Les maisons, bien
align\'ees le long de la route, avaient toutes des volets peints~; chaque
\'et\'e, les habitants les repeignaient d'une couleur diff\'erente, si bien
que les voyageurs ne reconnaissaient jamais tout \`a fait l'endroit.
\`A l'\'ecole, ma\^itre Fran\c cois enseignait la g\'eographie, l'histoire
et la po\'esie. Il r\'ep\'etait volontiers que la premi\`ere qualit\'e d'un
\'el\`eve \'etait la curiosit\'e, et la seconde, la patience. Les enfants
l'\'ecoutaient avec attention, m\^eme lorsqu'il s'\'egarait dans des
digressions interminables sur les \oe uvres compl\`etes de quelque auteur
oubli\'e.

Au mois de d\'ecembre, quand la neige recouvrait les champs, on se
r\'eunissait le soir autour du po\^ele. Les anciens racontaient des
histoires d'autrefois~: la for\^et enchant\'ee, le ch\^ateau en ruine sur
la colline, le tr\'esor que personne n'avait jamais trouv\'e. Les plus
jeunes \'ecoutaient, fascin\'es, et r\^evaient d\'ej\`a d'aventures.
No\"el approchait~; on pr\'eparait la cr\`eme br\^ul\'ee, les g\^ateaux et
le p\^at\'e de campagne, et l'on d\'ecorait l'\'eglise avec soin.
TEX

cat > fr-plain.tex <<'TEX'
\hsize=6.5in \vsize=9in \parskip=4pt
\font\titre=cmbx12
\centerline{\titre Souvenirs d'un village}
\bigskip
\input texte
Il y a bien longtemps de cela\footnote{$^1$}{C'\'etait avant la
guerre, selon les registres de la mairie.}, et pourtant le souvenir en
reste vif. Aujourd'hui encore, lorsqu'on demande aux habitants ce qui fait
le charme de leur vall\'ee, ils r\'epondent sans h\'esiter~: \og le calme,
la lumi\`ere et la bont\'e des gens \fg.
\medskip
{\bf Deuxi\`eme partie.} \input texte
\bye
TEX
sed -i 's/\\og /"/; s/ \\fg/"/' fr-plain.tex

cat > article.tex <<'TEX'
\section{Introduction}
\input{texte}
\section{Le village et ses habitants}
Les chiffres de la population\footnote{Selon le recensement de la
commune, tenu \`a jour par le secr\'etaire de mairie.} ont peu vari\'e
au cours du si\`ecle dernier.

\begin{center}
\begin{tabular}{|l|r|r|}
\hline
Ann\'ee & Habitants & \'Ecoliers \\
\hline
1900 & 412 & 53 \\
1950 & 398 & 47 \\
2000 & 455 & 61 \\
\hline
\end{tabular}
\end{center}

\subsection{Les m\'etiers}
On y trouvait un boulanger, un forgeron, un cordonnier et deux
\'epiciers\footnote{L'\'epicerie du haut ferma en 1962.}. Le march\'e
se tenait le jeudi sur la place de l'\'eglise.
\input{texte}
\end{document}
TEX
printf '%s\n' '\documentclass[a4paper]{article}' '\usepackage[french]{babel}' \
    '\begin{document}' '\input{article}' > fr-ot1.tex
printf '%s\n' '\documentclass[a4paper]{article}' '\usepackage[T1]{fontenc}' '\usepackage{ae}' \
    '\usepackage[french]{babel}' '\begin{document}' '\input{article}' > fr-t1.tex
cat > fr-lettre.tex <<'TEX'
\documentclass[a4paper,12pt]{article}
\usepackage[T1]{fontenc}
\usepackage{ae}
\usepackage[french]{babel}
\pagestyle{empty}
\begin{document}
\begin{flushright}
Grenoble, le 3 janvier
\end{flushright}
Ch\`ere Am\'elie,

Je t'\'ecris depuis la biblioth\`eque, o\`u j'ai enfin retrouv\'e le
livre dont tu m'avais parl\'e~: \guillemotleft~Les \'Echos de la
vall\'ee~\guillemotright. Il \'etait rang\'e parmi les ouvrages de
g\'eographie, ce qui explique que personne ne l'ait trouv\'e plus t\^ot.
Le biblioth\'ecaire, tr\`es aimable, m'a permis de l'emprunter pour deux
semaines.

\input{texte}

Dis-moi si tu souhaites que je te l'envoie par la poste, ou si tu
pr\'ef\`eres venir le chercher toi-m\^eme \`a la fin du mois. Je t'embrasse
tr\`es fort.

\hfill Fran\c coise
\end{document}
TEX

docs="story sample2e small2e lppl fr-plain fr-ot1 fr-t1 fr-lettre"
for doc in $docs; do
    case $doc in
    story|fr-plain) engine=tex ;;
    *) engine=latex ;;
    esac
    input="$doc.tex"
    # The story ends without \bye: the run gives it.
    [ "$doc" = story ] && input='\input story \bye'
    # Twice for LaTeX's cross references.
    for pass in 1 2; do
        "$engine" -interaction=batchmode "$input" >/dev/null 2>&1 ||
            { echo "pelkar_text_bench: $engine failed on $doc" >&2; exit 1; }
        [ "$engine" = tex ] && break
    done
    dvipdfmx -q "$doc.dvi" 2>/dev/null || { echo "pelkar_text_bench: dvipdfmx failed on $doc" >&2; exit 1; }
    pdftotext -layout "$doc.pdf" "$doc.ref"
done


printf '%-10s %6s %7s %7s %8s %8s %7s %9s\n' document words "WER" "WER -u" accented "right -u" ratio "RSS MiB"
: > totals
for doc in $docs; do
    "$prog" -s* "$doc" >/dev/null
    "$prog" -u -s* "$doc" "$doc.udoc" "$doc.umsg" >/dev/null
    if grep -aq 'Bad DVI file\|capacity exceeded\|not loaded' "$doc.msg"; then
        echo "pelkar_text_bench: the $doc run did not finish cleanly" >&2; exit 1
    fi
    set -- $(python3 "$wer" "$doc.ref" "$doc.doc" ascii)
    words=$1 errors=$2 rate=$3
    set -- $(python3 "$wer" "$doc.ref" "$doc.udoc" utf8)
    u_errors=$2 u_rate=$3 accented=$4 right=$5
    : > p.times; : > c.times
    for round in 1 2 3 4 5; do
        times=$(bench_ten "$doc" "$doc.doc" "$doc.msg" "$prog")
        echo "${times% *}" >> p.times
        echo "${times#* }" >> c.times
    done
    p=$(median < p.times); c=$(median < c.times)
    /usr/bin/time -o rss -f %M "$prog" -s* "$doc" >/dev/null
    kib=$(cat rss)
    awk -v d="$doc" -v w="$words" -v r="$rate" -v ur="$u_rate" -v a="$accented" -v g="$right" \
        -v p="$p" -v c="$c" -v k="$kib" 'BEGIN {
        printf "%-10s %6d %6.2f%% %6.2f%% %8d %8d %7.2f %9.2f\n", d, w, r, ur, a, g, p / c, k / 1024 }'
    echo "$words $errors $u_errors $accented $right" >> totals
done
awk '{ w += $1; e += $2; u += $3; a += $4; g += $5 } END {
    rate = 100 * e / w; urate = 100 * u / w; share = a ? 100 * g / a : 100
    printf "%-10s %6d %6.2f%% %6.2f%% %8d %8d\n", "all", w, rate, urate, a, g
    printf "word error rate (default) %.2f %% (target <= 3: %s); accented words right with -u %.1f %% (target >= 95: %s)\n",
        rate, (rate <= 3 ? "met" : "MISSED"), share, (share >= 95 ? "met" : "MISSED")
}' totals
