// The rules for Arabic script, in the UTF-8 scanner only (included from
// rules.re, before all its rules; the scanner for bytes has none): the
// letters of the letter table, the vowels and signs (U+064B to U+0652,
// U+0670, the tatweel U+0640), the Arabic comma, semicolon and question
// mark, and the Arabic-Indic digits.
script_mark = "\xD9" [\x80\x8B-\x92\xB0];
script_punct = "\xD8" [\x8C\x9B\x9F];
script_digit = "\xD9" [\xA0-\xA9];
script_letter = script_letter_utf8;

// Latin text and Latin insertions: a run of Arabic script that begins
// with a letter, with
// the spaces, Arabic punctuation, Arabic-Indic digits and single
// line feeds between its letters, and the punctuation that ends
// it, is an Arabic passage of its own; a paragraph when it is a
// whole one (an empty line or the input's start before it, an
// empty line or the input's end after it). Each of these rules
// wins over the escape rules on a tie: a lone Arabic letter
// followed by another high character is taken by them, and goes
// to the same place.
script_char = script_letter | script_mark;
script_gap_char = [ \t] | script_punct | script_digit;
script_gap = script_gap_char* ("\n" script_gap_char*)?;
script_run = script_letter (script_gap script_char)* script_punct*;
<latin_text_bol, latin_text, insertion_bol, insertion> script_run {
    const bool paragraph = tok[-1] == '\n' && tok[-2] == '\n' && input.at_end() &&
                           (cur == lim || (cur + 1 == lim && *cur == '\n'));
    s.script_passage(tok, cur, paragraph);
    continue;
}
<latin_text_bol, latin_text, insertion_bol, insertion> script_run "\n\n" {
    s.script_passage(tok, cur - 2, tok[-1] == '\n' && tok[-2] == '\n');
    s.out.write("\n\n");
    continue;
}

// Arabic mode: Arabic script, read as the letters and vowels of
// the transliteration; before the escapes, which would take two
// characters on a tie.
<arabic_bol, arabic, arabic_no_cite, arabic_no_braces> (script_char | script_punct | script_digit)+ {
    s.script_text(tok, cur);
    continue;
}

