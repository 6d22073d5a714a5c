# Writes the data of the letter table, read from letters.txt (its header
# describes the columns):
# cmake -DTABLE=letters.txt -DOUTPUT=letters.re -DROWS=letter_rows.inc
#       -P generate_letters.cmake
#
# ROWS gets one row of data per spelling, in the order of letters.txt: the
# initializer of the table in letters.hpp, from which the word buffer's
# letters are worked out when the program is compiled. OUTPUT gets the
# scanner's definition of a spelling, `letter_spelling`, one alternative per
# row; the rule that stores a letter, and its action, are in rules.re.
file(STRINGS "${TABLE}" rows)
set(spellings "")
set(table "// Generated from letters.txt: spelling, code, joining, unicode, role.\n")
foreach(row IN LISTS rows)
  if(row MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT row MATCHES
     "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+(right|dual|none)[ \t]+U\\+([0-9A-F][0-9A-F][0-9A-F][0-9A-F])[ \t]+(-|alif|lam|urdu_heh)[ \t]*$")
    message(FATAL_ERROR "${TABLE}: not a letter row: ${row}")
  endif()
  set(spelling "${CMAKE_MATCH_1}")
  set(code "${CMAKE_MATCH_2}")
  set(joining "${CMAKE_MATCH_3}")
  set(unicode "${CMAKE_MATCH_4}")
  set(role "${CMAKE_MATCH_5}")
  if(role STREQUAL "-")
    set(role "plain")
  endif()
  # Both re2c and C++ string literals escape the double quote the same way.
  string(REPLACE "\"" "\\\"" quoted_spelling "${spelling}")
  string(REPLACE "\"" "\\\"" quoted_code "${code}")
  string(APPEND table
    "{\"${quoted_spelling}\", \"${quoted_code}\", Joining::${joining}, 0x${unicode}, LetterRole::${role}},\n")
  list(APPEND spellings "\"${quoted_spelling}\"")
endforeach()
list(JOIN spellings " | " alternatives)
set(rules "// Generated from letters.txt.\nletter_spelling = ${alternatives};\n")
foreach(pair "OUTPUT;rules" "ROWS;table")
  list(GET pair 0 file_var)
  list(GET pair 1 text_var)
  file(WRITE "${${file_var}}.tmp" "${${text_var}}")
  file(COPY_FILE "${${file_var}}.tmp" "${${file_var}}" ONLY_IF_DIFFERENT)
endforeach()
