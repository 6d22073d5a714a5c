# kmlib.sh -- shared by the work-bench's scripts (km_exec.bat and the tools,
# the format-generation scripts). Sourced, never run on its own; the
# sourcing script calls km_init "$0" first.
#
# Conventions every script keeps:
# - programs are looked up in $KOLMEX_BIN_DIR (a list of directories, set by
#   the tests to the build tree), in the suite's own bin directory
#   (<script dir>/../../../bin once installed) and along PATH; relative and
#   empty PATH entries are skipped, since they would name the document's
#   directory, which is the current directory when the scripts run;
# - every name is passed as one quoted argument, never through eval;
# - document names are always given to programs as "./NAME...", so a name
#   that begins with "-" is never taken for an option;
# - every file a script writes itself goes first into a new file created
#   exclusively (mktemp) in the target's directory, which is then renamed
#   over the target: a symbolic link planted under the target's name is
#   replaced, never followed, and whatever it points to is never written.

# km_init SCRIPT-PATH: sets km_prog (the script's name), km_here (its
# directory, absolute, symbolic links resolved), km_bin_dir (the suite's
# programs), km_gen_dir and km_tex_dir (the layout beside it).
km_init() {
    km_prog=${1##*/}
    _km_path=$1
    if _km_real=$(readlink -f -- "$_km_path" 2>/dev/null) && [ -n "$_km_real" ]; then
        _km_path=$_km_real
    fi
    km_here=$(CDPATH='' cd -P -- "$(dirname -- "$_km_path")" && pwd -P)
    km_top=$(CDPATH='' cd -P -- "$km_here/.." && pwd -P)
    km_gen_dir=$km_top/gen_frm
    km_tex_dir=$km_top/tex
    # <prefix>/share/kolmex/<dir> -> <prefix>/bin
    km_bin_dir=
    if [ -d "$km_top/../../bin" ]; then
        km_bin_dir=$(CDPATH='' cd -P -- "$km_top/../../bin" && pwd -P)
    fi
}

km_say() {
    printf '%s: %s\n' "$km_prog" "$*" >&2
}

km_die() {
    km_say "$*"
    exit 1
}

# km_quote WORD: the word as a shell would need it typed (for display only).
km_quote() {
    case $1 in
        '' | *[!A-Za-z0-9_./=:,+@%^-]*)
            printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
        *)
            printf '%s' "$1" ;;
    esac
}

# km_show WORD...: prints the command about to run, one line, quoted.
km_show() {
    printf '==>'
    for _km_w in "$@"; do
        printf ' %s' "$(km_quote "$_km_w")"
    done
    printf '\n'
}

# km_run PROGRAM ARG...: shows the command, runs it, returns its status.
km_run() {
    km_show "$@"
    _km_status=0
    "$@" || _km_status=$?
    return "$_km_status"
}

# km_find_program NAME: prints the absolute path of the program NAME, found
# in $KOLMEX_BIN_DIR, the suite's bin directory, then PATH; fails when absent.
km_find_program() {
    km_find_in "${KOLMEX_BIN_DIR:-}:$km_bin_dir:${PATH:-}" "$1"
}

# km_find_in LIST NAME: prints the path of the program NAME in the first
# absolute directory of the colon-separated LIST that holds it (relative
# and empty entries are skipped); fails when absent.
km_find_in() {
    _km_list=$1
    while :; do
        case $_km_list in
            *:*) _km_dir=${_km_list%%:*}; _km_list=${_km_list#*:} ;;
            *) _km_dir=$_km_list; _km_list= ;;
        esac
        case $_km_dir in
            /*)
                if [ -f "$_km_dir/$2" ] && [ -x "$_km_dir/$2" ]; then
                    printf '%s\n' "$_km_dir/$2"
                    return 0
                fi ;;
        esac
        [ -n "$_km_list" ] || return 1
    done
}

# km_need_program NAME: like km_find_program, but ends the script with a
# clear message when NAME is nowhere.
km_need_program() {
    km_find_program "$1" || km_die "cannot find the program $1 (looked in KOLMEX_BIN_DIR, ${km_bin_dir:-the suite bin directory} and the absolute directories of PATH)"
}

# km_no_font_generation PROG COMMAND...: runs COMMAND (the program PROG, as
# kpathsea names it) with kpathsea's TFM generation (mktextfm, then
# METAFONT) off, whatever MKTEXTFM says in the caller's environment, also in
# its per-program forms MKTEXTFM.PROG and MKTEXTFM_PROG, which kpathsea reads
# first. The tool scripts read font names from a DVI file, which anyone may
# have written; nothing is generated for them, so kpathsea leaves no
# missfont.log either.
km_no_font_generation() {
    _ng_prog=$1
    shift
    env -u "MKTEXTFM.$_ng_prog" -u "MKTEXTFM_$_ng_prog" MKTEXTFM=0 "$@"
}

# km_interactive: true when a user can answer on standard input.
km_interactive() {
    [ -t 0 ]
}

# km_base_name NAME: the document's base name; a final ".tex" is dropped
# when NAME.tex does not exist but NAME does (a name typed with its
# extension). Refuses empty names, names with a directory and names with a
# blank (the work-bench splits its command lines at blanks, so such a name
# would reach the programs as another document's name).
km_base_name() {
    case $1 in
        '') km_die "no document name given" ;;
        */*) km_die "the document is named without a directory (the scripts work in the current directory): $1" ;;
        *[[:blank:]]*) km_refuse_blank "$1" ;;
    esac
    case $1 in
        *.tex)
            if [ ! -e "./$1.tex" ] && [ -f "./$1" ]; then
                printf '%s\n' "${1%.tex}"
                return 0
            fi ;;
    esac
    printf '%s\n' "$1"
}

km_refuse_blank() {
    km_die "a document name must not hold a blank: $(km_quote "$1") (rename the document)"
}

# km_check_tex_name NAME: ends the script when TeX cannot read a file of
# that name: TeX Live drops double quotes from file names, % \ { } ~ # ^
# and control characters change what TeX reads instead of being part of
# the name, and TeX Live's file search replaces $NAME (and ${NAME}) by the
# value of the environment variable NAME, so that another file would be
# read.
km_check_tex_name() {
    case $1 in
        *[\"%\\{}~#^]* | *[[:cntrl:]]*)
            km_die "TeX cannot read a file whose name holds one of \" % \\ { } ~ # ^ or a control character: $1.tex (rename the document)" ;;
        *'$'[A-Za-z0-9_{]*)
            km_die "TeX cannot read a file whose name holds \$ before a letter, a digit, _ or {, which TeX Live reads as a variable: $1.tex (rename the document)" ;;
    esac
}

# km_refuse_extra NAME WORD...: words after the document's name are the
# rest of a name that held a blank; the scripts refuse it rather than take
# the first word for another document.
km_refuse_extra() {
    if [ "$#" -gt 1 ]; then
        _km_whole=$*
        km_refuse_blank "$_km_whole"
    fi
}

# km_file_mode: the mode (octal digits) of a new file under the umask.
km_file_mode() {
    printf '%o\n' $(( 0666 & ~0$(umask) ))
}

# The temporary file being filled, removed by km_cleanup when a script ends
# before it was renamed into place.
_km_temp=

# km_cleanup: removes what km_capture or km_install left half done. Scripts
# that use them call it from their EXIT trap.
km_cleanup() {
    if [ -n "$_km_temp" ]; then
        rm -f -- "$_km_temp"
        _km_temp=
    fi
}

# km_new_temp TARGET: creates a new empty file, exclusively, in TARGET's
# directory (TARGET holds a "/") and records it in _km_temp. Fails with a
# message when the directory takes no new file.
km_new_temp() {
    _km_temp=$(mktemp -- "${1%/*}/.km-XXXXXXXX") ||
        km_die "cannot create a file in ${1%/*}"
}

# km_put_in_place TARGET: gives the file _km_temp the mode of a new file and
# renames it over TARGET (a link there is replaced; a directory there is
# refused by mv).
km_put_in_place() {
    chmod "$(km_file_mode)" -- "$_km_temp" &&
        mv -f -T -- "$_km_temp" "$1" ||
        km_die "cannot write $1"
    _km_temp=
}

# km_capture TARGET COMMAND...: runs COMMAND with its standard output into a
# new file that then replaces TARGET (also when COMMAND fails, so that
# TARGET holds what it wrote); returns COMMAND's status.
km_capture() {
    _km_target=$1
    shift
    km_new_temp "$_km_target"
    _km_status=0
    "$@" > "$_km_temp" || _km_status=$?
    km_put_in_place "$_km_target"
    return "$_km_status"
}

# km_install SOURCE TARGET: copies the bytes of SOURCE (a file anywhere,
# usually in a private directory) into a new file that replaces TARGET.
km_install() {
    km_new_temp "$2"
    cat -- "$1" > "$_km_temp" || km_die "cannot copy $1 to $2"
    km_put_in_place "$2"
}

# The trust rule, the same as kolmex's own: a directory is trusted when it
# and every directory above it belong to the user or to root and no one
# else may write them (neither the group nor others have the write bit); a
# directory above it may be writable by others when it is sticky and
# belongs to the user or to root (as /tmp), since others can then neither
# rename nor remove what is in it that is not theirs. A program or script
# is trusted when, after its links are followed, it is a regular file that
# belongs to the user or to root, that no one else may write, in a trusted
# directory. The scripts check the resolved path (no link left in it)
# component by component and then run that path, never the name that was
# looked up: what no one else may change between the check and the start
# is what runs.

# km_owned PATH: true when PATH belongs to the user or to root; sets
# _kt_mode to its mode (octal, with a leading 0).
km_owned() {
    _kt_stat=$(stat -c '%u %a' -- "$1") || return 1
    _kt_owner=${_kt_stat%% *}
    _kt_mode=0${_kt_stat#* }
    [ "$_kt_owner" = "$_kt_uid" ] || [ "$_kt_owner" = 0 ]
}

# km_trusted_dir DIR: true when DIR, an absolute path without links, is a
# trusted directory (see above). A link found on the way is refused.
km_trusted_dir() {
    _kt_path=$1
    _kt_uid=$(id -u)
    _kt_above=no
    case $_kt_path in
        /*) ;;
        *) return 1 ;;
    esac
    while :; do
        [ ! -L "$_kt_path" ] && [ -d "$_kt_path" ] || return 1
        km_owned "$_kt_path" || return 1
        if [ $(( _kt_mode & 022 )) -ne 0 ]; then
            [ "$_kt_above" = yes ] && [ $(( _kt_mode & 01000 )) -ne 0 ] || return 1
        fi
        [ "$_kt_path" != / ] || return 0
        _kt_path=${_kt_path%/*}
        [ -n "$_kt_path" ] || _kt_path=/
        _kt_above=yes
    done
}

# km_trusted_file PATH: prints the resolved path of PATH (links followed)
# when it is a trusted program or script (see above); fails otherwise.
km_trusted_file() {
    _kt_file=$(readlink -e -- "$1" 2>/dev/null) && [ -n "$_kt_file" ] || return 1
    case $_kt_file in
        /*/*) ;;
        *) return 1 ;;
    esac
    # The resolved path names the file itself, not a link to it.
    [ ! -L "$_kt_file" ] && [ -f "$_kt_file" ] || return 1
    _kt_uid=$(id -u)
    km_owned "$_kt_file" || return 1
    [ $(( _kt_mode & 022 )) -eq 0 ] || return 1
    km_trusted_dir "${_kt_file%/*}" || return 1
    printf '%s\n' "$_kt_file"
}

# km_user_dir: prints the KOLMEX directory (absolute, links resolved) when
# the scripts may run the programs found there: an absolute directory,
# other than the current one, trusted by the rule above, so that no one
# else can have planted a program in it or put another directory in its
# place. Prints nothing otherwise, and says why on standard error when the
# directory is skipped for its owners or modes.
km_user_dir() {
    case ${KOLMEX:-} in
        /*) ;;
        *) return 0 ;;
    esac
    [ -d "$KOLMEX" ] || return 0
    _km_real=$(CDPATH='' cd -P -- "$KOLMEX" && pwd -P) || return 0
    [ "$_km_real" != "$(pwd -P)" ] || return 0
    if km_trusted_dir "$_km_real"; then
        # The directory that was checked, whatever a link in KOLMEX says later.
        printf '%s\n' "$_km_real"
        return 0
    fi
    km_say "not looking in KOLMEX ($KOLMEX) for programs: it and every directory above it must belong to you or to root and be writable by their owner alone (a sticky directory above it excepted)"
}

# km_format_file ENGINE NAME: true when TeX finds the format NAME.fmt for
# ENGINE (in the user's own tree first, as TeX itself looks).
km_format_file() {
    _km_kpse=$(km_find_program kpsewhich) || return 1
    [ -n "$("$_km_kpse" -engine="$1" "$2.fmt" 2>/dev/null)" ]
}

# The French language with LaTeX: babel with French is loaded at the end of
# the preamble when the document loads no babel itself; when it does, French
# is added to its languages and the document's main language stays.
km_latex_french='\PassOptionsToPackage{french}{babel}\AddToHook{begindocument/before}{\csname @ifpackageloaded\endcsname{babel}{}{\RequirePackage[french]{babel}}}'
# The French language with plain TeX: French hyphenation (e-TeX's plain
# format holds TeX Live's patterns) and French spacing.
km_plain_french='\ifcsname lang@french\endcsname\uselanguage{french}\fi\frenchspacing '

# km_is_utf8_text FILE: true when FILE holds a byte from 0x80 up and is
# valid UTF-8 throughout. GNU grep in a UTF-8 locale matches "." only on
# whole valid characters; when that locale is missing (a probe with an
# invalid byte then matches), iconv checks instead.
km_is_utf8_text() {
    [ -n "$(LC_ALL=C tr -d '\000-\177' < "$1" | head -c 1)" ] || return 1
    if printf '\377\n' | LC_ALL=C.UTF-8 grep -q -a -x '.*' 2>/dev/null; then
        iconv -f UTF-8 -t UTF-8 < "$1" > /dev/null 2>&1
    else
        ! LC_ALL=C.UTF-8 grep -q -a -v -x '.*' < "$1"
    fi
}

# km_has_arabic_script FILE: true when FILE is UTF-8 text (see above) that
# holds a character of the Arabic block (U+0600 to U+06FF, the letters,
# vowels and signs tavrelin reads in Arabic script), which TeX cannot set
# without the filter.
km_has_arabic_script() {
    LC_ALL=C grep -q -a -e "$(printf '[\330-\333][\200-\277]')" < "$1" &&
        km_is_utf8_text "$1"
}

# km_compose LANGUAGE XET FORMAT NAME [PRELOAD SOURCE-NAME SOURCE-FILE]
#   LANGUAGE b (Babel: the document as it is) or f (French, see above);
#   XET 1 for TeX--XeT (e-TeX's \TeXXeTstate=1), 0 for TeX;
#   FORMAT &plain, &latex or empty (plain TeX, as TeX's own default);
#   NAME the document's base name (NAME.tex in the current directory), the
#   job name of every TeX run;
#   PRELOAD a macro file read before the text; SOURCE-NAME the name under
#   which TeX reads the text (./SOURCE-NAME.tex) and SOURCE-FILE the file
#   holding it (the filtered text of the Arabic route). Without them TeX
#   reads NAME.tex itself.
# Builds the document completely in DVI mode, then its PDF (km_build in
# kmbuild.sh); non-stop mode when no one can answer. Returns 0 after a
# build without a TeX error.
km_compose() {
    _kc_lang=$1 _kc_xet=$2 _kc_name=$4 _kc_preload=${5:-}
    _kc_source=${6:-$4} _kc_source_file=${7:-}
    _kc_format=$(printf '%s' "$3" | tr 'A-Z' 'a-z')
    _kc_format=${_kc_format#^}    # the NT form ^&latex
    case $_kc_format in
        '&plain' | '' | '&latex') ;;
        *) km_die "unknown format $3 (the work-bench composes with &plain or &latex)" ;;
    esac
    km_check_tex_name "$_kc_name"
    [ -f "./$_kc_name.tex" ] || km_die "no document $_kc_name.tex in $(pwd)"

    _kc_pre=
    [ "$_kc_xet" = 1 ] && _kc_pre='\TeXXeTstate=1 '
    case $_kc_format in
        '&plain' | '')
            if [ "$_kc_xet" = 1 ]; then
                _kc_tex=etex
                if km_format_file pdftex plainxet; then _kc_fmt=plainxet; else _kc_fmt=etex; fi
            elif [ "$_kc_lang" = f ]; then
                _kc_tex=etex _kc_fmt=etex
            else
                _kc_tex=tex _kc_fmt=tex
            fi
            [ "$_kc_lang" = f ] && _kc_pre=$_kc_pre$km_plain_french
            [ -n "$_kc_preload" ] && _kc_pre="$_kc_pre\\input $_kc_preload "
            _kc_line="$_kc_pre\\input ./$_kc_source "
            ;;
        '&latex')
            _kc_tex=latex _kc_fmt=latex
            if [ "$_kc_xet" = 1 ] && km_format_file pdftex latexxet; then _kc_fmt=latexxet; fi
            [ "$_kc_lang" = f ] && _kc_pre=$_kc_pre$km_latex_french
            [ -n "$_kc_preload" ] && _kc_pre="$_kc_pre\\input $_kc_preload "
            _kc_line="$_kc_pre\\input{./$_kc_source}"
            ;;
    esac

    _kc_prog=$(km_need_program "$_kc_tex") || exit 1
    . "$km_here/kmbuild.sh"
    km_build "$_kc_prog" "$_kc_fmt" "$_kc_line" "$_kc_name" "$_kc_source" "$_kc_source_file"
}

# km_make_format TEX-PROGRAM ENGINE NAME PROGNAME INI XET [OPTION...]
# Builds the format NAME.fmt with IniTeX (TEX-PROGRAM -ini) from the file
# INI, as TeX Live's fmtutil would, into the user's own TeX tree
# (TEXMFHOME/web2c/ENGINE), where TeX finds it before the system's formats.
# XET 1 makes every job of the format start with \TeXXeTstate=1 (e-TeX
# switches TeX--XeT off when it dumps a format). IniTeX runs in a fresh
# directory, so no file of the current (document's) directory is read into
# the format and nothing is written there.
km_make_format() {
    _mf_prog=$(km_need_program "$1") || exit 1
    _mf_engine=$2 _mf_name=$3 _mf_progname=$4 _mf_ini=$5 _mf_xet=$6
    shift 6
    _mf_kpse=$(km_need_program kpsewhich) || exit 1
    _mf_home=$("$_mf_kpse" -var-value TEXMFHOME)
    # A list such as {~/texmf,/other}: the first is the user's own tree.
    _mf_home=${_mf_home#\{}
    _mf_home=${_mf_home%%,*}
    _mf_home=${_mf_home%\}}
    case $_mf_home in
        /*) ;;
        *) km_die "TeX Live gives no absolute user tree (TEXMFHOME is '$_mf_home')" ;;
    esac
    _mf_dest=$_mf_home/web2c/$_mf_engine
    mkdir -p -- "$_mf_dest" || km_die "cannot create $_mf_dest"

    _mf_work=$(mktemp -d "${TMPDIR:-/tmp}/kmfmt.XXXXXX")
    trap 'km_cleanup; rm -rf -- "$_mf_work"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    _mf_status=0
    (
        cd -- "$_mf_work"
        _mf_arg=$_mf_ini
        if [ "$_mf_xet" = 1 ]; then
            {
                printf '%s\n' '\catcode`\{=1 \catcode`\}=2'
                printf '%s\n' '\let\kmprimitivedump=\dump'
                printf '%s\n' '\def\dump{\everyjob\expandafter{\the\everyjob\TeXXeTstate=1 }\kmprimitivedump}'
                # Back to IniTeX's own category codes: latex.ltx insists.
                printf '%s\n' '\catcode`\{=12 \catcode`\}=12'
                printf '%s\n' "\\input $_mf_ini"
            } > kmxet.ini
            _mf_arg=kmxet.ini
        fi
        case $_mf_engine in
            pdftex) _mf_arg="*$_mf_arg" ;;   # e-TeX's extended mode
        esac
        set -- "$_mf_prog" -ini -jobname="$_mf_name" -progname="$_mf_progname" "$@"
        km_interactive || set -- "$@" -interaction=nonstopmode
        km_run "$@" "$_mf_arg"
    ) || _mf_status=$?
    # Copied into new files renamed over the old ones: a link planted in
    # the tree under a format's name is replaced, not followed.
    if [ -f "$_mf_work/$_mf_name.fmt" ]; then
        km_install "$_mf_work/$_mf_name.fmt" "$_mf_dest/$_mf_name.fmt"
        [ ! -f "$_mf_work/$_mf_name.log" ] || km_install "$_mf_work/$_mf_name.log" "$_mf_dest/$_mf_name.log"
        printf '==> wrote %s\n' "$_mf_dest/$_mf_name.fmt"
    else
        km_say "IniTeX wrote no $_mf_name.fmt (status $_mf_status)"
        [ ! -f "$_mf_work/$_mf_name.log" ] || km_install "$_mf_work/$_mf_name.log" "$_mf_dest/$_mf_name.log"
        _mf_status=${_mf_status#0}
        _mf_status=${_mf_status:-1}
    fi
    rm -rf -- "$_mf_work"
    _mf_found=$("$_mf_kpse" -engine="$_mf_engine" "$_mf_name.fmt" 2>/dev/null) || true
    if [ -f "$_mf_dest/$_mf_name.fmt" ] && [ "$_mf_found" != "$_mf_dest/$_mf_name.fmt" ]; then
        km_say "warning: TeX finds another $_mf_name.fmt first: $_mf_found"
    fi
    return "$_mf_status"
}
