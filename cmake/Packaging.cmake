# The Debian package of the suite, built by CPack in a configured build tree:
#   cpack --preset release        (or: cd build/release && cpack -G DEB)
# writes kolmex_<version>_<arch>.deb there. It holds everything
# `cmake --install` puts under /usr, with the man pages and the changelog
# compressed as Debian wants them (PackageCompress.cmake), and
# /usr/share/doc/kolmex/ with the copyright file, the README and the
# changelog.

# The copyright file in Debian's machine-readable form, made from LICENSE so
# that the two cannot differ.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" km_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" km_copyright_line "${km_license}")
set(km_copyright_holder "${CMAKE_MATCH_1}")
string(FIND "${km_license}" "Permission is hereby granted" km_terms_start)
if(km_copyright_holder STREQUAL "" OR km_terms_start LESS 0)
  message(FATAL_ERROR "LICENSE does not hold the MIT licence with its copyright line")
endif()
string(SUBSTRING "${km_license}" ${km_terms_start} -1 km_terms)
string(STRIP "${km_terms}" km_terms)
# A licence text continues the field: each line indented, blank lines " .".
string(REGEX REPLACE "\n" "\n " km_terms "${km_terms}")
string(REGEX REPLACE "\n \n" "\n .\n" km_terms "${km_terms}")
string(REGEX REPLACE "\n \n" "\n .\n" km_terms "${km_terms}")
set(km_copyright_file "${PROJECT_BINARY_DIR}/package/copyright")
file(WRITE "${km_copyright_file}"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${km_copyright_holder}
License: Expat
Comment: the MIT licence, as in the file LICENSE of the sources.

License: Expat
 ${km_terms}
")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/LICENSE")

install(FILES "${km_copyright_file}" "${PROJECT_SOURCE_DIR}/README.md"
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${PROJECT_SOURCE_DIR}/CHANGELOG.md" DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME changelog)

# The TeX Live packages (and the rest of the run set) that the scripts and
# the programs need at run time, which dpkg-shlibdeps cannot see: the run
# set of setup/, one package a line, "#" starting a comment. Packages that
# the package only recommends are left out of Depends.
set(km_run_set "${PROJECT_SOURCE_DIR}/setup/packages-run.txt")
# PDF viewers for Voir/Imp (kolmex-view opens the first one found) and the
# EC fonts in Type 1, which dvipdfmx embeds as outlines instead of bitmaps.
set(km_recommends xterm "zathura | evince | okular | mupdf" cm-super-minimal)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${km_run_set}")
file(STRINGS "${km_run_set}" km_run_lines)
set(km_depends "")
foreach(line IN LISTS km_run_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line IN_LIST km_recommends OR line IN_LIST km_depends)
    continue()
  endif()
  list(APPEND km_depends "${line}")
endforeach()
list(JOIN km_depends ", " km_depends_text)
list(JOIN km_recommends ", " km_recommends_text)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kolmex developers")
set(CPACK_PACKAGE_CONTACT "The Kolmex developers <kolmex@kolmex.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TeX work-bench with DVI-to-text and Arabic transliteration tools")
set(CPACK_PACKAGE_DESCRIPTION
"Kolmex is a small work-bench for TeX and LaTeX documents, Arabic passages
included: a dialog-based front-end (texts in French) that edits, composes
with plain TeX or LaTeX (or their TeX--XeT variants), views, converts and
cleans up a document through TeX Live, and three console tools: pelkar,
which renders the pages of a DVI file as plain text; tavrelin, which turns
Arabic in a Latin transliteration into letter codes for TeX; and eolconv,
which rewrites a text file with DOS, Macintosh or UNIX line ends.")
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageCompress.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION tex)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${km_depends_text}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${km_recommends_text}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktop, icon, AppStream and TeX file databases are refreshed by the
# triggers of desktop-file-utils, the icon cache, appstream and tex-common
# on the directories the package installs into; no maintainer scripts.

include(CPack)
