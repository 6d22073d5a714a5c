# kmbuild.sh -- the complete build of a document, shared by km_exec.bat and
# doarab.bat through km_compose (kmlib.sh). Sourced, never run on its own.
#
# A build runs TeX as often as the document needs, with BibTeX and
# MakeIndex between the runs when the document uses them, then makes the
# PDF file from the DVI file with dvipdfmx. The decisions are taken here
# rather than by latexmk: latexmk hands its commands to a shell with the
# file names between double quotes, so that a document name holding $(...)
# or a backquote (which TeX and these scripts accept) would run a command.
#
# Where the work happens: every document has a build directory of its own,
# private to the user (mode 0700), under ${XDG_CACHE_HOME:-~/.cache}/kolmex/
# builds/, named after a checksum of the document's path. TeX runs there
# (cwd "work"), with a directory of links to the document directory's files
# ("src") on its input path, and every result is copied into a new file of
# the document's directory that is renamed over its target:
# - a symbolic link planted under a result's name (N.dvi, N.log, N.aux ...)
#   is replaced, never followed;
# - the files the build itself writes (N.aux, N.toc, N.bbl, N.ind ...) are
#   read back from the build directory only, never from the document's
#   directory, whose copies are left out of "src": a file planted there
#   under such a name is never read as input;
# - the build directory keeps the last build's files, so that a second build
#   with nothing changed runs no TeX at all.
# A lock file in the build directory makes a second build of the same
# document wait for the first; builds of other documents have other
# directories and never wait.

# The most TeX runs of one build.
km_max_tex_runs=5

# Extensions of the files a build writes for the document N (N.EXT): they
# are never taken from the document's directory as input.
km_result_exts='aux toc lof lot idx ind ilg bbl blg dvi log pdf synctex.gz synctex fls out fdb_latexmk brf nav snm vrb'

# km_sum FILE...: one SHA-256 line per file that exists (missing files are
# left out).
km_sum() {
    for _ks_f in "$@"; do
        [ -f "$_ks_f" ] && sha256sum -- "$_ks_f"
    done
    return 0
}

# km_is_result NAME JOB: true when NAME is one of the build's own files.
km_is_result() {
    if [ -n "$_kb_workname" ]; then
        case $1 in
            "$_kb_workname".*) return 0 ;;
        esac
    fi
    for _kr_ext in $km_result_exts; do
        [ "$1" = "$2.$_kr_ext" ] && return 0
    done
    return 1
}

# km_build_dir JOB: prints the document's private build directory (created
# when missing), or fails when no private place can be made.
km_build_dir() {
    _kb_cache=${XDG_CACHE_HOME:-}
    case $_kb_cache in
        /*) ;;
        *) case ${HOME:-} in
               /*) _kb_cache=$HOME/.cache ;;
               *) return 1 ;;
           esac ;;
    esac
    _kb_key=$(printf '%s\n%s\n' "$(pwd -P)" "$1" | sha256sum | cut -c1-32)
    _kb_top=$_kb_cache/kolmex/builds
    (umask 077 && mkdir -p -- "$_kb_top/$_kb_key") 2>/dev/null || return 1
    # Private to the user: owned by the user, a directory (not a link),
    # writable and readable by its owner alone.
    for _kb_d in "$_kb_cache/kolmex" "$_kb_top" "$_kb_top/$_kb_key"; do
        [ -d "$_kb_d" ] && [ ! -L "$_kb_d" ] || return 1
        [ "$(stat -c %u -- "$_kb_d")" = "$(id -u)" ] || return 1
    done
    chmod 0700 -- "$_kb_cache/kolmex" "$_kb_top" "$_kb_top/$_kb_key" 2>/dev/null || return 1
    # Which document the directory belongs to, for whoever looks inside.
    printf '%s/%s.tex\n' "$(pwd -P)" "$1" > "$_kb_top/$_kb_key/document" || return 1
    printf '%s\n' "$_kb_top/$_kb_key"
}

# km_lock DIR NAME: takes the build lock of DIR on descriptor 9; says so
# and waits when another build of the same document holds it.
km_lock() {
    exec 9>"$1/lock" || km_die "cannot open the build lock $1/lock"
    if ! flock -n 9; then
        km_say "another build of $2.tex is running; waiting for it to end"
        flock 9 || km_die "cannot take the build lock $1/lock"
        km_say "the other build of $2.tex has ended; building now"
    fi
}

# km_mirror DOCDIR SRC JOB: fills SRC with links to the entries of DOCDIR,
# except the build's own files (see km_is_result).
km_mirror() {
    rm -rf -- "$2"
    mkdir -- "$2" || km_die "cannot create $2"
    for _km_e in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        [ -e "$_km_e" ] || [ -L "$_km_e" ] || continue
        _km_n=${_km_e##*/}
        km_is_result "$_km_n" "$3" && continue
        ln -s -- "$_km_e" "$2/$_km_n" || km_die "cannot link $_km_e"
    done
}

# km_readback WORK JOB: the checksums of the files TeX reads back on its
# next run (the .aux files, table of contents and lists, bibliography and
# index), one line each.
km_readback() {
    (
        cd -- "$1" || exit 1
        for _kr_f in *.aux "$2.toc" "$2.lof" "$2.lot" "$2.bbl" "$2.ind" "$2.out" "$2.nav" "$2.snm" "$2.brf"; do
            [ -f "$_kr_f" ] && [ ! -L "$_kr_f" ] && sha256sum -- "$_kr_f"
        done
        exit 0
    )
}

# km_asks_rerun LOG: true when TeX's log says that a rerun settles
# references, labels or citations.
km_asks_rerun() {
    grep -E -q 'Rerun to get|Label\(s\) may have changed|Rerun LaTeX|Please rerun LaTeX|rerun to get' -- "$1" 2>/dev/null
}

# km_bib_key WORK JOB: what the bibliography depends on: the citations,
# databases and style named in the .aux files, and the bytes of those
# databases and style. Empty when the document has no bibliography.
km_bib_key() {
    (
        cd -- "$1" || exit 0
        [ -f "$2.aux" ] || exit 0
        grep -h -q '^\\bibdata{' -- *.aux 2>/dev/null || exit 0
        _kb_lines=$(grep -h -E '^\\(citation|bibdata|bibstyle)\{' -- *.aux 2>/dev/null)
        printf '%s\n' "$_kb_lines"
        _kb_kpse=$(km_find_program kpsewhich) || exit 0
        printf '%s\n' "$_kb_lines" | sed -n 's/^\\bibdata{\(.*\)}$/\1/p' | tr ',' '\n' |
            while IFS= read -r _kb_bib; do
                [ -n "$_kb_bib" ] || continue
                case $_kb_bib in *.bib) ;; *) _kb_bib=$_kb_bib.bib ;; esac
                _kb_path=$("$_kb_kpse" -format=bib -- "$_kb_bib" 2>/dev/null) || _kb_path=
                [ -z "$_kb_path" ] || km_sum "$_kb_path"
            done
        printf '%s\n' "$_kb_lines" | sed -n 's/^\\bibstyle{\(.*\)}$/\1/p' |
            while IFS= read -r _kb_bst; do
                _kb_path=$("$_kb_kpse" -format=bst -- "$_kb_bst.bst" 2>/dev/null) || _kb_path=
                [ -z "$_kb_path" ] || km_sum "$_kb_path"
            done
        exit 0
    ) | sha256sum | cut -c1-64
}

# The key of a document without a bibliography.
km_no_bib_key=$(printf '' | sha256sum | cut -c1-64)

# km_inputs_record WORK JOB: the checksums of every file the last TeX run
# read (TeX's -recorder list) and of the bibliography's sources: when none
# of them changed, the document is up to date.
km_inputs_record() {
    (
        cd -- "$1" || exit 1
        [ -f "$2.fls" ] || exit 1
        sed -n 's/^INPUT //p' -- "$2.fls" | LC_ALL=C sort -u |
            while IFS= read -r _ki_f; do
                case $_ki_f in
                    /*) ;;
                    *) _ki_f=$1/$_ki_f ;;
                esac
                km_sum "$_ki_f"
            done
        printf 'bibliography %s\n' "$(km_bib_key "$1" "$2")"
    )
}

# km_publish_synctex WORK SRC DOCDIR JOB SOURCE: N.synctex.gz with the build
# directory's names turned into the document directory's, and the filtered
# text's name into the document's own (the filter keeps the line numbers),
# so that a viewer's inverse search opens the document itself.
km_publish_synctex() {
    [ -f "$1/$4.synctex.gz" ] || return 0
    km_new_temp "./$4.synctex.gz"
    _kp_sed_work=$(printf '%s' "$1" | sed 's/[][\\.*^$/]/\\&/g')
    _kp_sed_src=$(printf '%s' "$2" | sed 's/[][\\.*^$/]/\\&/g')
    _kp_sed_doc=$(printf '%s' "$3" | sed 's/[\\&/]/\\&/g')
    _kp_sed_job=$(printf '%s' "$4" | sed 's/[\\&/]/\\&/g')
    _kp_sed_source=$(printf '%s' "$5" | sed 's/[][\\.*^$/]/\\&/g')
    gzip -d -c -- "$1/$4.synctex.gz" |
        sed -e "/^Input:/{
s/^\\(Input:[0-9]*:\\)$_kp_sed_work\\/\\(\\.\\/\\)\\{0,1\\}$_kp_sed_source\\.tex\$/\\1$_kp_sed_doc\\/$_kp_sed_job.tex/
s/^\\(Input:[0-9]*:\\)$_kp_sed_work\\//\\1$_kp_sed_doc\\//
s/^\\(Input:[0-9]*:\\)$_kp_sed_src\\//\\1$_kp_sed_doc\\//
}" | gzip -n -c > "$_km_temp" || km_die "cannot write $4.synctex.gz"
    km_put_in_place "./$4.synctex.gz"
}

# km_make_pdf DVI PDF: makes PDF from DVI with dvipdfmx, every font
# embedded, into a new file renamed over PDF (a viewer never reads a
# half-written file; a link there is replaced). Runs in DVI's directory.
km_make_pdf() {
    _kp_dvipdfmx=$(km_need_program dvipdfmx) || return 1
    km_new_temp "$2"
    _kp_status=0
    # -E: embed every font, even those whose licence flags ask not to be.
    km_show "$_kp_dvipdfmx" -q -E -o "$2" "$1"
    "$_kp_dvipdfmx" -q -E -o "$_km_temp" "$1" || _kp_status=$?
    if [ "$_kp_status" -ne 0 ] || [ ! -s "$_km_temp" ]; then
        rm -f -- "$_km_temp"
        _km_temp=
        km_say "dvipdfmx could not make ${2##*/} from ${1##*/} (status $_kp_status)"
        return 1
    fi
    km_put_in_place "$2"
}

# km_build ENGINE-PATH FORMAT LINE JOB SOURCE-NAME [SOURCE-FILE]
#   ENGINE-PATH the TeX program, FORMAT its format, LINE TeX's first line
#   (which inputs ./SOURCE-NAME), JOB the document's base name (the job
#   name of every run), SOURCE-NAME the file TeX reads: JOB for the document
#   itself, or the filtered text's name, whose bytes are SOURCE-FILE.
# Runs in the document's directory. Returns 0 after a build without a TeX
# error, 1 otherwise.
km_build() {
    _kb_tex=$1 _kb_fmt=$2 _kb_line=$3 _kb_job=$4 _kb_srcname=$5 _kb_srcfile=${6:-}
    _kb_doc=$(pwd -P)
    # The filtered text's name (its files are not the document's), or
    # nothing when TeX reads the document itself.
    _kb_workname=
    [ "$_kb_srcname" = "$_kb_job" ] || _kb_workname=$_kb_srcname
    _kb_private=
    if ! _kb_dir=$(km_build_dir "$_kb_job"); then
        # No private place of the user's to keep the build in: a fresh
        # directory for this build alone (nothing is remembered).
        _kb_dir=$(mktemp -d "${TMPDIR:-/tmp}/kmbuild.XXXXXXXX") || km_die "cannot create a build directory"
        _kb_private=$_kb_dir
        km_say "no private cache directory (XDG_CACHE_HOME or HOME); this build starts from nothing"
    fi
    km_lock "$_kb_dir" "$_kb_job"
    _kb_work=$_kb_dir/work
    _kb_src=$_kb_dir/src
    mkdir -p -- "$_kb_work" || km_die "cannot create $_kb_work"
    # The record of the last good build: TeX's command and the checksums of
    # what it read.
    _kb_settings=$(printf 'engine %s\nformat %s\nline %s\nshell %s\n' "$_kb_tex" "$_kb_fmt" "$_kb_line" "${KOLMEX_SHELL_ESCAPE:-off}")
    # Files written by another engine, format or language (the French
    # language's babel commands in N.aux, say) would stop this one: a build
    # with other settings than the last one starts from nothing.
    if [ "$(cat "$_kb_dir/settings" 2>/dev/null)" != "$_kb_settings" ]; then
        rm -rf -- "$_kb_work" "$_kb_dir/bibkey" "$_kb_dir/idxsum"
        mkdir -- "$_kb_work" || km_die "cannot create $_kb_work"
        printf '%s\n' "$_kb_settings" > "$_kb_dir/settings"
    fi

    km_mirror "$_kb_doc" "$_kb_src" "$_kb_job"
    # The text TeX reads, under its own name in the build directory: a link
    # to the document, or a copy of the filtered text.
    rm -f -- "$_kb_work/$_kb_job.tex" "$_kb_work/$_kb_srcname.tex"
    if [ -n "$_kb_srcfile" ]; then
        cp -- "$_kb_srcfile" "$_kb_work/$_kb_srcname.tex" || km_die "cannot copy the filtered text"
    else
        ln -s -- "$_kb_doc/$_kb_job.tex" "$_kb_work/$_kb_job.tex" || km_die "cannot link $_kb_job.tex"
    fi

    # Everything TeX, BibTeX and MakeIndex read: the build directory first,
    # then the document's files, then the suite's macros and TeX Live.
    _kb_path=.:$_kb_src
    [ -z "${TEXINPUTS:-}" ] || _kb_path=$_kb_path:$TEXINPUTS
    [ ! -d "$km_tex_dir" ] || _kb_path=$_kb_path:$km_tex_dir
    _kb_env_TEXINPUTS=$_kb_path:
    _kb_env_BIBINPUTS=.:$_kb_src:${BIBINPUTS:-}
    _kb_env_BSTINPUTS=.:$_kb_src:${BSTINPUTS:-}
    _kb_env_INDEXSTYLE=.:$_kb_src:${INDEXSTYLE:-}
    # Fonts beside the document (TFM, virtual and Type 1 files).
    _kb_env_TFMFONTS=.:$_kb_src:${TFMFONTS:-}
    _kb_env_VFFONTS=.:$_kb_src:${VFFONTS:-}
    _kb_env_T1FONTS=.:$_kb_src:${T1FONTS:-}

    _kb_record=$_kb_dir/record
    if [ -f "$_kb_record" ] && [ -f "$_kb_work/$_kb_job.dvi" ] &&
        [ "$(sed -n '1,/^--$/p' "$_kb_record")" = "$(printf '%s\n--' "$_kb_settings")" ] &&
        [ "$(sed '1,/^--$/d' "$_kb_record")" = "$(km_build_env km_inputs_record "$_kb_work" "$_kb_job")" ]; then
        printf '==> %s.tex is up to date: nothing changed since the last build, no TeX run\n' "$_kb_job"
        km_publish_results "$_kb_work" "$_kb_src" "$_kb_doc" "$_kb_job" missing
        [ -z "$_kb_private" ] || rm -rf -- "$_kb_private"
        return 0
    fi
    # The last build's PDF file never passes for this build's.
    rm -f -- "$_kb_record" "$_kb_work/$_kb_job.pdf"
    set -- "$_kb_tex" -fmt="$_kb_fmt" -jobname="$_kb_job" -recorder
    case ${_kb_tex##*/} in
        tex) ;;   # Knuth's TeX writes no SyncTeX data.
        *) set -- "$@" -synctex=1 ;;
    esac
    case ${KOLMEX_SHELL_ESCAPE:-off} in
        restricted) set -- "$@" -shell-restricted ;;
        full) set -- "$@" -shell-escape ;;
        *) set -- "$@" -no-shell-escape ;;
    esac
    km_interactive || set -- "$@" -interaction=nonstopmode

    _kb_runs=0 _kb_status=0 _kb_settled=0
    _kb_bibkey_file=$_kb_dir/bibkey _kb_idxsum_file=$_kb_dir/idxsum
    while [ "$_kb_runs" -lt "$km_max_tex_runs" ]; do
        _kb_before=$(km_readback "$_kb_work" "$_kb_job")
        # Results of an earlier run never pass for this run's.
        rm -f -- "$_kb_work/$_kb_job.dvi" "$_kb_work/$_kb_job.log" "$_kb_work/$_kb_job.synctex.gz" "$_kb_work/$_kb_job.fls"
        _kb_runs=$((_kb_runs + 1))
        printf '==> TeX run %s of at most %s\n' "$_kb_runs" "$km_max_tex_runs"
        _kb_status=0
        (cd -- "$_kb_work" && km_build_env km_run "$@" "$_kb_line") || _kb_status=$?
        [ "$_kb_status" -eq 0 ] || break

        # BibTeX when the bibliography's sources changed or N.bbl is missing.
        _kb_bibkey=$(km_build_env km_bib_key "$_kb_work" "$_kb_job")
        if [ "$_kb_bibkey" != "$km_no_bib_key" ] &&
            { [ ! -f "$_kb_work/$_kb_job.bbl" ] || [ "$_kb_bibkey" != "$(cat "$_kb_bibkey_file" 2>/dev/null)" ]; }; then
            _kb_bibtex=$(km_need_program bibtex) || exit 1
            _kb_s=0
            (cd -- "$_kb_work" && km_build_env km_run "$_kb_bibtex" "./$_kb_job") || _kb_s=$?
            if [ "$_kb_s" -ge 2 ]; then
                km_say "BibTeX reported errors (status $_kb_s); see $_kb_job.blg"
            fi
            printf '%s\n' "$_kb_bibkey" > "$_kb_bibkey_file"
        fi
        # MakeIndex when the index entries changed or N.ind is missing.
        if [ -f "$_kb_work/$_kb_job.idx" ]; then
            _kb_idxsum=$(sha256sum < "$_kb_work/$_kb_job.idx")
            if [ ! -f "$_kb_work/$_kb_job.ind" ] || [ "$_kb_idxsum" != "$(cat "$_kb_idxsum_file" 2>/dev/null)" ]; then
                _kb_makeindex=$(km_need_program makeindex) || exit 1
                _kb_s=0
                (cd -- "$_kb_work" && km_build_env km_run "$_kb_makeindex" -o "./$_kb_job.ind" -t "./$_kb_job.ilg" "./$_kb_job.idx") || _kb_s=$?
                [ "$_kb_s" -eq 0 ] || km_say "MakeIndex failed (status $_kb_s); see $_kb_job.ilg"
                printf '%s\n' "$_kb_idxsum" > "$_kb_idxsum_file"
            fi
        fi

        if [ "$(km_readback "$_kb_work" "$_kb_job")" = "$_kb_before" ] &&
            ! km_asks_rerun "$_kb_work/$_kb_job.log"; then
            _kb_settled=1
            break
        fi
    done

    if [ "$_kb_status" -ne 0 ]; then
        km_publish_results "$_kb_work" "$_kb_src" "$_kb_doc" "$_kb_job" all
        printf '==> %s.tex: TeX stopped with an error in run %s (status %s); no BibTeX, MakeIndex or further run. See %s.log\n' \
            "$_kb_job" "$_kb_runs" "$_kb_status" "$_kb_job"
        [ -z "$_kb_private" ] || rm -rf -- "$_kb_private"
        return 1
    fi
    _kb_pdf=0
    if [ -f "$_kb_work/$_kb_job.dvi" ]; then
        (cd -- "$_kb_work" && km_build_env km_make_pdf "./$_kb_job.dvi" "./$_kb_job.pdf") && _kb_pdf=1
    fi
    km_publish_results "$_kb_work" "$_kb_src" "$_kb_doc" "$_kb_job" all
    if [ "$_kb_settled" -eq 1 ]; then
        { printf '%s\n--\n' "$_kb_settings"; km_build_env km_inputs_record "$_kb_work" "$_kb_job"; } > "$_kb_record"
    fi
    _kb_made="$_kb_job.dvi"
    [ "$_kb_pdf" -eq 0 ] || _kb_made="$_kb_made and $_kb_job.pdf"
    [ -f "$_kb_work/$_kb_job.dvi" ] || _kb_made="no DVI file (the document made no page)"
    if [ "$_kb_settled" -eq 1 ]; then
        printf '==> %s.tex composed in %s TeX run(s): %s\n' "$_kb_job" "$_kb_runs" "$_kb_made"
    else
        printf '==> %s.tex did not settle after %s TeX runs: references or labels still change; %s may show them wrong\n' \
            "$_kb_job" "$_kb_runs" "$_kb_made"
    fi
    # A DVI file without its PDF (dvipdfmx lacks a font's outlines, say)
    # is still a good build: pelkar, dvitype and xdvi read the DVI file.
    [ "$_kb_pdf" -eq 1 ] || [ ! -f "$_kb_work/$_kb_job.dvi" ] ||
        km_say "no $_kb_job.pdf: dvipdfmx could not make it from $_kb_job.dvi (see its messages above)"
    [ -z "$_kb_private" ] || rm -rf -- "$_kb_private"
    return 0
}

# km_build_env COMMAND...: runs COMMAND with the build's search paths.
km_build_env() (
    TEXINPUTS=$_kb_env_TEXINPUTS BIBINPUTS=$_kb_env_BIBINPUTS BSTINPUTS=$_kb_env_BSTINPUTS
    INDEXSTYLE=$_kb_env_INDEXSTYLE TFMFONTS=$_kb_env_TFMFONTS VFFONTS=$_kb_env_VFFONTS
    T1FONTS=$_kb_env_T1FONTS
    export TEXINPUTS BIBINPUTS BSTINPUTS INDEXSTYLE TFMFONTS VFFONTS T1FONTS
    "$@"
)

# km_publish_results WORK SRC DOCDIR JOB WHICH: puts the build's files into
# the document's directory (WHICH "all"), or only those missing there
# ("missing"), each through a new file renamed into place; N.log last and
# always, once, so that whoever watches the directory sees one complete log
# per build.
km_publish_results() {
    _kr_work=$1 _kr_src=$2 _kr_doc=$3 _kr_job=$4 _kr_which=$5
    for _kr_f in "$_kr_work"/* "$_kr_work"/.[!.]* "$_kr_work"/..?*; do
        [ -f "$_kr_f" ] && [ ! -L "$_kr_f" ] || continue
        _kr_n=${_kr_f##*/}
        case $_kr_n in
            # missfont.log: the font maker's own record, not the document's.
            "$_kr_job.log" | "$_kr_job.tex" | "$_kb_srcname.tex" | .km-* | missfont.log) continue ;;
        esac
        # Only what is missing: a link planted under a result's name is
        # replaced too.
        [ "$_kr_which" = all ] || [ ! -f "./$_kr_n" ] || [ -L "./$_kr_n" ] || continue
        if [ "$_kr_n" = "$_kr_job.synctex.gz" ]; then
            km_publish_synctex "$_kr_work" "$_kr_src" "$_kr_doc" "$_kr_job" "$_kb_srcname"
        else
            km_install "$_kr_work/$_kr_n" "./$_kr_n"
        fi
    done
    if [ -f "$_kr_work/$_kr_job.log" ]; then
        km_install "$_kr_work/$_kr_job.log" "./$_kr_job.log"
    fi
}
