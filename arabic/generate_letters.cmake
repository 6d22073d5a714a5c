# Writes the data of the letter table, read from letters.txt (its header
# describes the columns):
# cmake -DTABLE=letters.txt -DOUTPUT=letters.re -DROWS=letter_rows.inc
#       -P generate_letters.cmake
#
# ROWS gets one row of data per spelling, in the order of letters.txt: the
# initializer of the table in letters.hpp, from which the word buffer's
# letters are worked out when the program is compiled. OUTPUT gets the
# scanner's definition of a spelling, `letter_spelling`, one alternative per
# row, and `script_letter_utf8`, the UTF-8 form of each Arabic letter that
# the table names; the rules that store a letter, and their actions, are in
# rules.re.
file(STRINGS "${TABLE}" rows)
set(spellings "")
set(characters "")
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
  # The character in UTF-8: two bytes, for the letters of the Arabic block.
  math(EXPR value "0x${unicode}")
  if(value LESS 0x80 OR value GREATER 0x7FF)
    message(FATAL_ERROR "${TABLE}: U+${unicode} is not a two-byte character: ${row}")
  endif()
  math(EXPR lead "0xC0 | (${value} >> 6)" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR tail "0x80 | (${value} & 0x3F)" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${lead}" 2 -1 lead)
  string(SUBSTRING "${tail}" 2 -1 tail)
  list(APPEND characters "\"\\x${lead}\\x${tail}\"")
endforeach()
list(JOIN spellings " | " alternatives)
list(REMOVE_DUPLICATES characters)
list(JOIN characters " | " character_alternatives)
string(CONCAT rules "// Generated from letters.txt.\nletter_spelling = ${alternatives};\n"
  "// The Arabic letters of the table in UTF-8.\nscript_letter_utf8 = ${character_alternatives};\n")
foreach(pair "OUTPUT;rules" "ROWS;table")
  list(GET pair 0 file_var)
  list(GET pair 1 text_var)
  file(WRITE "${${file_var}}.tmp" "${${text_var}}")
  file(COPY_FILE "${${file_var}}.tmp" "${${file_var}}" ONLY_IF_DIFFERENT)
endforeach()
