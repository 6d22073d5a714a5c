# Writes the scanner's letter rules and the rows of the letter table from
# letters.txt.
# cmake -DTABLE=letters.txt -DOUTPUT=letters.re -DROWS=letter_rows.inc
#       -P generate_letters.cmake
#
# The rows go to ROWS as the initializer of the table in letters.hpp, in
# their order in letters.txt; the word buffer's letters are worked out from
# them when the program is compiled.
#
# For each spelling length of one or two characters: one rule for all the
# spellings of that length (the letter is looked up from the matched text),
# and the same after a hyphen (never doubled); then two rules for each
# longer spelling, which name the row of their letter. All the spellings of
# one rule share one action, so the scanner goes to the same place for most
# letters, whatever their joining class.
#
# A letter read mid-line in Arabic mode, with no reference known to be
# blocked, is followed by a token in the same condition: the action goes on
# to that condition's start at once.
file(STRINGS "${TABLE}" rows)
set(conditions "<arabic_bol, arabic, arabic_no_cite, arabic_no_braces>")
set(next "if (cond == yycarabic) { tok = cur; goto yyc_arabic; } continue;")
set(lengths "")
set(longer "")
set(table "// Generated from letters.txt: spelling, code, joining.\n")
set(row_number 0)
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
  string(REPLACE "\"" "\\\"" quoted_spelling "${spelling}")
  string(REPLACE "\"" "\\\"" quoted_code "${code}")
  string(APPEND table "{\"${quoted_spelling}\", \"${quoted_code}\", Joining::${joining}},\n")
  string(LENGTH "${spelling}" length)
  if(length LESS_EQUAL 2)
    list(APPEND lengths ${length})
    list(APPEND spellings_${length} "\"${quoted_spelling}\"")
  else()
    set(letter "letter_of_row<${row_number}>")
    string(APPEND longer
      "${conditions} \"${quoted_spelling}\" { s.word.store_letter(${letter}, false); ${next} }\n"
      "${conditions} \"-${quoted_spelling}\" { s.word.store_letter(${letter}, true); ${next} }\n")
  endif()
  math(EXPR row_number "${row_number} + 1")
endforeach()
list(REMOVE_DUPLICATES lengths)
list(SORT lengths COMPARE NATURAL)
set(rules "// Generated from letters.txt.\n")
foreach(length IN LISTS lengths)
  list(JOIN spellings_${length} " | " spellings)
  set(name "letter_of_${length}")
  string(APPEND rules
    "${name} = ${spellings};\n"
    "${conditions} ${name} { s.word.store_letter(letter_of_spelling<${length}>(tok), false); ${next} }\n"
    "${conditions} \"-\" ${name} { s.word.store_letter(letter_of_spelling<${length}>(tok + 1), true); ${next} }\n")
endforeach()
string(APPEND rules "${longer}")
foreach(pair "OUTPUT;rules" "ROWS;table")
  list(GET pair 0 file_var)
  list(GET pair 1 text_var)
  file(WRITE "${${file_var}}.tmp" "${${text_var}}")
  file(COPY_FILE "${${file_var}}.tmp" "${${file_var}}" ONLY_IF_DIFFERENT)
endforeach()
