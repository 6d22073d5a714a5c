# Run by CPack on the staged package, before the .deb is made: compresses the
# man pages and the changelog in /usr/share/doc/kolmex as Debian wants them
# (gzip -9n: no name, no time stamp, so the package is reproducible).
set(km_stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${km_stage}")
  message(FATAL_ERROR "PackageCompress.cmake: no staging directory '${km_stage}'")
endif()
file(GLOB_RECURSE km_pages LIST_DIRECTORIES false "${km_stage}/*/share/man/*")
file(GLOB_RECURSE km_changelogs LIST_DIRECTORIES false "${km_stage}/*/share/doc/*/changelog")
foreach(file IN LISTS km_pages km_changelogs)
  if(file MATCHES "\\.gz$" OR IS_SYMLINK "${file}")
    continue()
  endif()
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "PackageCompress.cmake: gzip ${file} failed (${result})")
  endif()
endforeach()
