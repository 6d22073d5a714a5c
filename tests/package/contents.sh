#!/bin/sh
# Builds the Debian package from the build tree KM_BUILD_DIR with CPack into
# KM_WORK_DIR and checks it: its name, its control fields (Depends from the
# shared libraries and from the run set, Recommends), the files it must
# hold (the programs, the launcher, the scripts, the format generators, the
# TeX macros in the texmf tree, the compressed man pages, the desktop entry,
# the icons, the AppStream metadata, the documentation), and that the
# desktop entry and the metadata validate. The lists of scripts, macros and
# man pages come from the sources, so a file added there is checked too.
set -u
: "${KM_BUILD_DIR:?}" "${KM_SOURCE_DIR:?}" "${KM_WORK_DIR:?}" "${KM_VERSION:?}"

failures=0
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}

rm -rf -- "$KM_WORK_DIR"
mkdir -p -- "$KM_WORK_DIR"
log=$KM_WORK_DIR/cpack.log
if ! "${KM_CPACK:-cpack}" -G DEB --config "$KM_BUILD_DIR/CPackConfig.cmake" -B "$KM_WORK_DIR/out" >"$log" 2>&1; then
    sed 's/^/   | /' "$log"
    echo "FAIL: cpack -G DEB failed"
    exit 1
fi

arch=$(dpkg --print-architecture)
deb=$KM_WORK_DIR/out/kolmex_${KM_VERSION}_$arch.deb
if [ ! -f "$deb" ]; then
    ls -l "$KM_WORK_DIR/out"
    echo "FAIL: cpack did not write kolmex_${KM_VERSION}_$arch.deb"
    exit 1
fi

# The control fields.
field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = kolmex ] || fail "Package: '$(field Package)', expected kolmex"
[ "$(field Version)" = "$KM_VERSION" ] || fail "Version: '$(field Version)', expected $KM_VERSION"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: '$(field Architecture)', expected $arch"
[ -n "$(field Maintainer)" ] || fail "no Maintainer field"
[ -n "$(field Description)" ] || fail "no Description field"
depends=$(field Depends)
# dep_names: the package names of a Depends-style list, one a line.
dep_names() {
    printf '%s\n' "$1" | tr ',' '\n' | sed -e 's/[(|].*//' -e 's/[[:space:]]//g' -e '/^$/d'
}
for lib in libc6 libstdc++6 libqt6widgets6; do
    dep_names "$depends" | grep -qx "$lib" || fail "Depends lacks $lib (from the shared libraries): $depends"
done
printf '%s\n' "$depends" | grep -Eq 'libc6 \(>= [0-9]' ||
    fail "Depends has no versioned libc6, as dpkg-shlibdeps gives it: $depends"
sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$KM_SOURCE_DIR/setup/packages-run.txt" |
while IFS= read -r pkg; do
    [ "$pkg" = xterm ] && continue
    dep_names "$depends" | grep -qx "$pkg" || echo "$pkg"
done > "$KM_WORK_DIR/missing-depends"
if [ -s "$KM_WORK_DIR/missing-depends" ]; then
    fail "Depends lacks the run-time packages $(tr '\n' ' ' < "$KM_WORK_DIR/missing-depends"): $depends"
fi
dep_names "$depends" | grep -qx texlive-binaries || fail "Depends lacks texlive-binaries: $depends"
want_recommends='xterm, zathura | evince | okular | mupdf, cm-super-minimal'
[ "$(field Recommends)" = "$want_recommends" ] ||
    fail "Recommends: '$(field Recommends)', expected '$want_recommends'"

# The files, as dpkg-deb lists them ("./usr/bin/kolmex"; a link "x -> y").
listing=$KM_WORK_DIR/listing
dpkg-deb -c "$deb" > "$listing" || fail "dpkg-deb -c cannot list the package"
awk '{ print $6 }' "$listing" | sed 's|^\./|/|; s|/$||' > "$KM_WORK_DIR/paths"
# entry PATH: the listing's line of PATH.
entry() {
    awk -v p=".$1" '$6 == p { print; exit }' "$listing"
}
expect_path() {
    grep -qx "$1" "$KM_WORK_DIR/paths" || fail "the package lacks $1"
}
expect_program() {
    line=$(entry "$1")
    case $line in
        -rwxr-xr-x\ root/root*) ;;
        '') fail "the package lacks $1" ;;
        *) fail "$1 is not an executable file of root: $line" ;;
    esac
}

for program in kolmex pelkar tavrelin eolconv kolmex-start; do
    expect_program "/usr/bin/$program"
done
for script in "$KM_SOURCE_DIR"/texchain/bin/*.bat; do
    expect_program "/usr/share/kolmex/bin/$(basename -- "$script")"
done
expect_path /usr/share/kolmex/bin/kmlib.sh
expect_path /usr/share/kolmex/bin/kmbuild.sh
expect_program /usr/share/kolmex/bin/kolmex-view
for script in "$KM_SOURCE_DIR"/texchain/gen_frm/*.bat; do
    expect_program "/usr/share/kolmex/gen_frm/$(basename -- "$script")"
done
for sample in "$KM_SOURCE_DIR"/texchain/samples/*.tex "$KM_SOURCE_DIR"/texchain/samples/*.bib; do
    expect_path "/usr/share/kolmex/samples/$(basename -- "$sample")"
done
for macro in "$KM_SOURCE_DIR"/texchain/tex/*.tex "$KM_SOURCE_DIR"/texchain/tex/*.sty; do
    [ -f "$macro" ] || continue
    name=$(basename -- "$macro")
    case $name in
        *.sty) expect_path "/usr/share/texmf/tex/latex/kolmex/$name" ;;
        *) expect_path "/usr/share/texmf/tex/generic/kolmex/$name" ;;
    esac
    # Where the scripts look: a link to the texmf tree's copy.
    case $(entry "/usr/share/kolmex/tex/$name") in
        l*" -> ../../texmf/tex/"*"/kolmex/$name") ;;
        *) fail "/usr/share/kolmex/tex/$name is not a link into the texmf tree: $(entry "/usr/share/kolmex/tex/$name")" ;;
    esac
done
for page in "$KM_SOURCE_DIR"/man/*.[1-9]; do
    name=$(basename -- "$page")
    expect_path "/usr/share/man/man${name##*.}/$name.gz"
done
if grep -E '^/usr/share/man/.*[^z]$' "$KM_WORK_DIR/paths" | grep -v '/$' |
   grep -Eq '\.[1-9]$'; then
    fail "uncompressed man pages: $(grep -E '^/usr/share/man/.*\.[1-9]$' "$KM_WORK_DIR/paths" | tr '\n' ' ')"
fi
expect_path /usr/share/applications/org.kolmex.Kolmex.desktop
expect_path /usr/share/metainfo/org.kolmex.Kolmex.metainfo.xml
expect_path /usr/share/icons/hicolor/scalable/apps/kolmex.svg
for size in 48 64 128 256; do
    expect_path "/usr/share/icons/hicolor/${size}x$size/apps/kolmex.png"
done
for doc in copyright README.md changelog.gz; do
    expect_path "/usr/share/doc/kolmex/$doc"
done
if awk '{ print $2 }' "$listing" | grep -vqx root/root; then
    fail "files not owned by root/root: $(awk '$2 != "root/root"' "$listing")"
fi
if grep -Eq '^/usr/local|^/home|^/root|^/tmp' "$KM_WORK_DIR/paths"; then
    fail "paths outside /usr: $(grep -E '^/usr/local|^/home|^/root|^/tmp' "$KM_WORK_DIR/paths" | tr '\n' ' ')"
fi

# The unpacked package.
root=$KM_WORK_DIR/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x cannot unpack the package"

for page in "$root"/usr/share/man/man*/*.gz; do
    gzip -t "$page" 2>/dev/null || fail "$page is not a gzip file"
done
zcat "$root/usr/share/doc/kolmex/changelog.gz" | cmp -s - "$KM_SOURCE_DIR/CHANGELOG.md" ||
    fail "changelog.gz is not CHANGELOG.md"
cmp -s "$root/usr/share/doc/kolmex/README.md" "$KM_SOURCE_DIR/README.md" || fail "README.md is not the README"
zcat "$root/usr/share/man/man1/pelkar.1.gz" | cmp -s - "$KM_SOURCE_DIR/man/pelkar.1" ||
    fail "pelkar.1.gz is not man/pelkar.1"

# The copyright file in Debian's machine-readable form, with the licence.
copyright=$root/usr/share/doc/kolmex/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright does not begin with the machine-readable Format line"
grep -qx 'Files: \*' "$copyright" || fail "copyright has no 'Files: *' paragraph"
grep -qx 'Copyright: 20[0-9][0-9] The Kolmex developers' "$copyright" || fail "copyright lacks 'The Kolmex developers'"
[ "$(grep -c '^License: Expat$' "$copyright")" = 2 ] ||
    fail "copyright lacks the Expat (MIT) licence field and its text paragraph"
grep -q '^ Permission is hereby granted, free of charge' "$copyright" || fail "copyright lacks the licence text"
grep -q '^ SOFTWARE\.$' "$copyright" || fail "copyright's licence text is cut"
if grep -q '^$' "$copyright" && awk '/^License: Expat$/ { n++ } n == 2 && /^$/ { bad = 1 } END { exit !bad }' "$copyright"; then
    fail "copyright's licence text has an empty line (must be ' .')"
fi

# The desktop entry.
desktop=$root/usr/share/applications/org.kolmex.Kolmex.desktop
if [ -f "$desktop" ]; then
    if ! desktop-file-validate "$desktop" > "$KM_WORK_DIR/desktop.log" 2>&1; then
        sed 's/^/   | /' "$KM_WORK_DIR/desktop.log"
        fail "desktop-file-validate rejects org.kolmex.Kolmex.desktop"
    fi
    for line in 'Exec=kolmex-start %f' 'Icon=kolmex' 'MimeType=text/x-tex;' 'Type=Application'; do
        grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
    done
fi

# The AppStream metadata.
metainfo=$root/usr/share/metainfo/org.kolmex.Kolmex.metainfo.xml
if [ -f "$metainfo" ]; then
    if ! appstreamcli validate --no-net "$metainfo" > "$KM_WORK_DIR/appstream.log" 2>&1; then
        sed 's/^/   | /' "$KM_WORK_DIR/appstream.log"
        fail "appstreamcli validate --no-net rejects org.kolmex.Kolmex.metainfo.xml"
    fi
    grep -q '<id>org.kolmex.Kolmex</id>' "$metainfo" || fail "the metadata's id is not org.kolmex.Kolmex"
    grep -q '<launchable type="desktop-id">org.kolmex.Kolmex.desktop</launchable>' "$metainfo" ||
        fail "the metadata does not launch org.kolmex.Kolmex.desktop"
    for program in kolmex pelkar tavrelin eolconv; do
        grep -q "<binary>$program</binary>" "$metainfo" || fail "the metadata does not provide $program"
        [ -x "$root/usr/bin/$program" ] || fail "the metadata provides $program, which is not in /usr/bin"
    done
fi

# The texmf tree as TeX sees it: with the package's tree as a texmf root,
# kpathsea finds both macro files by their names alone, and the links where
# the scripts look lead to them.
if command -v kpsewhich >/dev/null 2>&1; then
    for name in kolmexar.tex kolmexar.sty; do
        found=$(TEXMFHOME=$root/usr/share/texmf kpsewhich "$name")
        case $found in
            "$root"/usr/share/texmf/tex/*/kolmex/"$name") ;;
            *) fail "kpsewhich finds '$found' for $name, not the package's texmf tree" ;;
        esac
        [ "$(readlink -f -- "$root/usr/share/kolmex/tex/$name")" = "$(readlink -f -- "$found")" ] ||
            fail "/usr/share/kolmex/tex/$name does not lead to the texmf tree's $name"
    done
else
    echo "-- kpsewhich is not installed; the texmf tree is not looked up"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of $(basename -- "$deb") FAILED"
    exit 1
fi
echo "$(basename -- "$deb"): every check passed"
