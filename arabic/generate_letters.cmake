# Writes the scanner's letter rules from the letter table.
# cmake -DTABLE=letters.txt -DOUTPUT=letters.re -P generate_letters.cmake
#
# For each joining class and spelling length: one rule for the spellings
# whose code is the spelling itself (the code is the matched text), and the
# same after a hyphen (never doubled); then two rules for each spelling with
# another code. All the spellings of one rule share one action, so the
# scanner goes to the same place for most letters, and each action knows
# the length of its code, which the word buffer then stores without a loop.
#
# A letter read mid-line in Arabic mode, with no reference known to be
# blocked, is followed by a token in the same condition: the action goes on
# to that condition's start at once.
file(STRINGS "${TABLE}" rows)
set(conditions "<arabic_bol, arabic, arabic_no_cite, arabic_no_braces>")
set(next "if (cond == yycarabic) { tok = cur; goto yyc_arabic; } continue;")
set(lengths "")
set(other_right "")
set(other_dual "")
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
  if(spelling STREQUAL code)
    string(LENGTH "${spelling}" length)
    list(APPEND lengths ${length})
    list(APPEND same_${joining}_${length} "\"${quoted_spelling}\"")
  else()
    string(APPEND other_${joining}
      "${conditions} \"${quoted_spelling}\" { s.word.store_letter(\"${quoted_code}\", Joining::${joining}, false); ${next} }\n"
      "${conditions} \"-${quoted_spelling}\" { s.word.store_letter(\"${quoted_code}\", Joining::${joining}, true); ${next} }\n")
  endif()
endforeach()
list(REMOVE_DUPLICATES lengths)
list(SORT lengths COMPARE NATURAL)
set(rules "// Generated from letters.txt.\n")
foreach(joining right dual)
  foreach(length IN LISTS lengths)
    if(NOT DEFINED same_${joining}_${length})
      continue()
    endif()
    list(JOIN same_${joining}_${length} " | " spellings)
    set(name "${joining}_joining_letter_of_${length}")
    string(APPEND rules
      "${name} = ${spellings};\n"
      "${conditions} ${name} { s.word.store_letter(text_of(tok, tok + ${length}), Joining::${joining}, false); ${next} }\n"
      "${conditions} \"-\" ${name} { s.word.store_letter(text_of(tok + 1, tok + 1 + ${length}), Joining::${joining}, true); ${next} }\n")
  endforeach()
  string(APPEND rules "${other_${joining}}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${rules}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
