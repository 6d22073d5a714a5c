# Writes the scanner's letter rules from the letter table.
# cmake -DTABLE=letters.txt -DOUTPUT=letters.re -P generate_letters.cmake
#
# For each joining class: one rule for the spellings whose code is the
# spelling itself (the code is the matched text), the same after a hyphen
# (never doubled), and two rules for each spelling with another code. All
# the spellings of one rule share one action, so the scanner goes to the
# same place for most letters.
file(STRINGS "${TABLE}" rows)
set(conditions "<arabic_bol, arabic, arabic_no_cite, arabic_no_braces>")
set(same_right "")
set(same_dual "")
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
    list(APPEND same_${joining} "\"${quoted_spelling}\"")
  else()
    string(APPEND other_${joining}
      "${conditions} \"${quoted_spelling}\" { s.word.store_letter(\"${quoted_code}\", Joining::${joining}, false); if (cond == yycarabic) { tok = cur; goto yyc_arabic; } continue; }\n"
      "${conditions} \"-${quoted_spelling}\" { s.word.store_letter(\"${quoted_code}\", Joining::${joining}, true); if (cond == yycarabic) { tok = cur; goto yyc_arabic; } continue; }\n")
  endif()
endforeach()
set(rules "// Generated from letters.txt.\n")
foreach(joining right dual)
  list(JOIN same_${joining} " | " spellings)
  string(APPEND rules
    "${joining}_joining_letter = ${spellings};\n"
    "${conditions} ${joining}_joining_letter { s.word.store_letter(text_of(tok, cur), Joining::${joining}, false); if (cond == yycarabic) { tok = cur; goto yyc_arabic; } continue; }\n"
    "${conditions} \"-\" ${joining}_joining_letter { s.word.store_letter(text_of(tok + 1, cur), Joining::${joining}, true); if (cond == yycarabic) { tok = cur; goto yyc_arabic; } continue; }\n"
    "${other_${joining}}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${rules}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
