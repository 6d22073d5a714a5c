# Writes the scanner's letter rules from the letter table.
# cmake -DTABLE=letters.txt -DOUTPUT=letters.re -P generate_letters.cmake
#
# Each row "spelling code joining" gives two rules of Arabic mode: the
# spelling, and the spelling after a hyphen (never doubled), both storing
# the code with its joining class.
file(STRINGS "${TABLE}" rows)
set(conditions "<arabic_bol, arabic, arabic_no_cite, arabic_no_braces>")
set(rules "/* Generated from letters.txt: the letters, and the letters after a hyphen. */\n")
foreach(row IN LISTS rows)
  if(row MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT row MATCHES "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+(right|dual)[ \t]*$")
    message(FATAL_ERROR "${TABLE}: not a letter row: ${row}")
  endif()
  set(spelling "${CMAKE_MATCH_1}")
  set(code "${CMAKE_MATCH_2}")
  set(joining "${CMAKE_MATCH_3}")
  # Both re2c and C++ string literals escape the double quote the same way.
  string(REPLACE "\"" "\\\"" spelling "${spelling}")
  string(REPLACE "\"" "\\\"" code "${code}")
  string(APPEND rules
    "${conditions} \"${spelling}\" { s.word.store_letter(\"${code}\", Joining::${joining}, false); continue; }\n"
    "${conditions} \"-${spelling}\" { s.word.store_letter(\"${code}\", Joining::${joining}, true); continue; }\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${rules}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
