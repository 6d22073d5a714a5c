# Run at install time (install(CODE) in CMakeLists.txt): writes the desktop
# entry org.kolmex.Kolmex.desktop (named after the AppStream id) for the
# prefix actually installed into (cmake --install --prefix ...).
# Expects km_bindir, km_datadir and km_template.
foreach(dir bindir datadir)
  if(IS_ABSOLUTE "${km_${dir}}")
    set(${dir} "${km_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${km_${dir}}")
  endif()
endforeach()

# The launcher by its name alone where it lies in a directory of every
# session's PATH (the Debian package installs it in /usr/bin); anywhere else
# by its absolute path, as a prefix's bin directory need not be on PATH.
set(launcher "${bindir}/kolmex-start")
if(bindir STREQUAL "/usr/bin" OR bindir STREQUAL "/usr/local/bin")
  set(KOLMEX_EXEC "kolmex-start")
else()
  # The Exec key quotes its argument; inside the quotes ", `, $ and \ take a
  # backslash, and the value's own escaping doubles every backslash; % is
  # doubled for the field codes.
  string(REPLACE "\\" "\\\\\\\\" escaped "${launcher}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" escaped "${escaped}")
  string(REPLACE "%" "%%" escaped "${escaped}")
  set(KOLMEX_EXEC "\"${escaped}\"")
endif()

set(entry "$ENV{DESTDIR}${datadir}/applications/org.kolmex.Kolmex.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${km_template}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
