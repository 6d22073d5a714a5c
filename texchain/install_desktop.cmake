# Run at install time (install(CODE) in CMakeLists.txt): writes the desktop
# entry with the absolute paths of the launcher and of the icon under the
# prefix actually installed into (cmake --install --prefix ...).
# Expects km_bindir, km_datadir and km_template.
foreach(dir bindir datadir)
  if(IS_ABSOLUTE "${km_${dir}}")
    set(${dir} "${km_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${km_${dir}}")
  endif()
endforeach()

# The Exec key quotes its argument; inside the quotes ", `, $ and \ take a
# backslash, and the value's own escaping doubles every backslash; % is
# doubled for the field codes.
set(launcher "${bindir}/kolmex-start")
string(REPLACE "\\" "\\\\\\\\" escaped "${launcher}")
string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" escaped "${escaped}")
string(REPLACE "%" "%%" escaped "${escaped}")
set(KOLMEX_EXEC "\"${escaped}\"")
set(KOLMEX_ICON "${datadir}/icons/hicolor/32x32/apps/kolmex.png")

set(entry "$ENV{DESTDIR}${datadir}/applications/kolmex.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${km_template}" "${entry}" @ONLY)
