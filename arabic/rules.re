// The rules of the transliteration scanner, in their order of priority. At
// each place the scanner takes, among the rules of the current condition,
// the one that matches the longest text; on a tie, the earlier one.
//
// Conditions are the four modes, each in two forms: at a line start (the
// input's first byte, or right after a line feed), where the directives are
// allowed besides the mode's own rules, and mid-line. Arabic mode mid-line
// has two more forms, for the rest of a line where a reference (\ref{...}
// and the like) was tried and cannot match any more.
//
// This file is made into two scanners: one reads bytes, where a high
// character is a byte from 0x80 up; the other reads UTF-8 ("-utf8"), where
// a high character is the whole UTF-8 sequence of a character from U+0080
// up. Everything else is matched byte by byte in both.
#include <cstddef>
#include <cstdint>

#include "input_buffer.hpp"
#include "modes.hpp"
#include "scanner.hpp"

namespace tavrelin {

namespace {

/*!conditions:re2c*/

// The condition of the next token, from the mode, the line start and what
// is known of the rest of the line. Arabic mode comes first: there tokens
// are shortest.
YYCONDTYPE condition_at(ScanState& s, bool line_start, const InputBuffer& input,
                        const unsigned char* cur)
{
    if (s.current_mode == arabic) {
        if (line_start) return yycarabic_bol;
        if (s.references_blocked()) {
            const std::uint64_t offset = input.offset(cur);
            if (s.braces_blocked(offset)) return yycarabic_no_braces;
            if (s.cite_blocked(offset)) return yycarabic_no_cite;
            s.unblock_references();
        }
        return yycarabic;
    }
    if (s.current_mode == arabic_math) return line_start ? yycmath_bol : yycmath;
    if (s.current_mode == latin_insertion) return line_start ? yycinsertion_bol : yycinsertion;
    return line_start ? yyclatin_text_bol : yyclatin_text;
}

// Whether the token begun at `tok` in `cond` can only be one whose action
// copies it: a run of text, a math run, or a comment line. Such a token is
// written as it is read when it reaches the end of the buffer, so that it
// needs no room of its own however long it grows. In each of these cases
// the rule is known from the first byte, and every longer text the token
// may grow to is matched by the same rule, so nothing of it is read again.
bool copy_only(YYCONDTYPE cond, const unsigned char* tok)
{
    switch (cond) {
    case yyclatin_text:
    case yycinsertion:
        return *tok > '\n' && *tok < 0x80;
    case yycmath:
        return *tok != '$';
    case yyclatin_text_bol:
    case yycinsertion_bol:
        // A comment line, or a run that cannot begin a directive.
        return *tok != 0 && *tok < 0x80 && *tok != '\n' && *tok != '#';
    case yycmath_bol:
        return *tok != '$' && *tok != '#';
    case yycarabic_bol:
        return *tok == '%';
    default:
        return false;
    }
}

void copy(ScanState& s, const unsigned char* tok, const unsigned char* cur)
{
    // Most tokens copied in Arabic mode are single characters.
    if (cur - tok == 1)
        s.out.put(static_cast<char>(*tok));
    else
        s.out.write(reinterpret_cast<const char*>(tok), static_cast<std::size_t>(cur - tok));
}

// The action for a letter: the spelling in [text, end) is a letter of the
// table, stored in the word.
[[gnu::always_inline]] inline void store_spelled_letter(ScanState& s, const unsigned char* text,
                                                      const unsigned char* end,
                                                      bool no_doubling)
{
    s.word.store_letter(letter_of_text(text, static_cast<std::size_t>(end - text)), no_doubling);
}

std::string_view text_of(const unsigned char* tok, const unsigned char* cur)
{
    return {reinterpret_cast<const char*>(tok), static_cast<std::size_t>(cur - tok)};
}

}  // namespace

void TAVRELIN_SCAN_FUNCTION(ScanState& s, InputBuffer& input)
{
    const unsigned char* cur = input.start();
    const unsigned char* lim = cur;
    const unsigned char* mar = cur;
    const unsigned char* tok = cur;
    bool copying = false;
    // Set by each refill before it is read; kept out of the token loop,
    // where clearing it for every token cost about a tenth of the
    // scanner's own instructions.
    InputBuffer::Refilled refilled;
    for (;;) {
        tok = cur;
        // The byte in front of the token is always kept in the buffer.
        YYCONDTYPE cond = condition_at(s, cur[-1] == '\n', input, cur);
        copying = false;
        /*!re2c
        re2c:api:style = free-form;
        re2c:define:YYCTYPE = "unsigned char";
        re2c:define:YYCURSOR = cur;
        re2c:define:YYMARKER = mar;
        re2c:define:YYLIMIT = lim;
        re2c:define:YYGETCONDITION = "cond";
        re2c:define:YYSETCONDITION = "cond = @@;";
        // The positions go to the refill and come back by value, so that
        // the scanner keeps its own in registers. A token found copy-only
        // at its first refill (once its first byte is read) stays so after
        // its start has moved on.
        re2c:define:YYFILL = "(copying = copying || (cur > tok && copy_only(cond, tok)), refilled = input.refill({tok, cur, mar, lim}, copying ? &s.out : nullptr), tok = refilled.at.tok, cur = refilled.at.cur, mar = refilled.at.mar, lim = refilled.at.lim, refilled.more)";
        re2c:eof = 0;
        re2c:indent:top = 2;
        // Each condition starts at the label "yyc_" and its name. A letter,
        // a vowel or another character but the line feed, read mid-line in
        // Arabic mode with no reference known to be blocked, leaves the
        // next token in that same condition: its action goes on to that
        // label at once ("tok = cur; goto yyc_arabic;") instead of through
        // the loop top, which works the condition out again for every
        // token.
        re2c:cond:prefix = "yyc_";

        // high: one high character, as the encoding defines it.
        high_bytes = [\x80-\xFF];
        utf8_tail = [\x80-\xBF];
        high_utf8 = [\xC2-\xDF] utf8_tail
                  | "\xE0" [\xA0-\xBF] utf8_tail
                  | [\xE1-\xEC\xEE\xEF] utf8_tail utf8_tail
                  | "\xED" [\x80-\x9F] utf8_tail
                  | "\xF0" [\x90-\xBF] utf8_tail utf8_tail
                  | [\xF1-\xF3] utf8_tail utf8_tail utf8_tail
                  | "\xF4" [\x80-\x8F] utf8_tail utf8_tail;
        // letters.re, generated from the letter table, defines
        // letter_spelling, every spelling of the table, and
        // script_letter_utf8, its Arabic letters in UTF-8. high.re, made
        // for each scanner, defines `high` and, for UTF-8, brings the rules
        // of Arabic script (script.re), which come before all others.
        !include "letters.re";
        !include "high.re";

        low = [\x00-\x7F];
        // A run of text holds the low characters above the line feed: one
        // range, which its loop tests with one comparison for each byte,
        // and without the byte 0, the buffer's end marker, for which it
        // would check the end of the buffer at every byte. A tab or another
        // control character below the line feed is copied on its own.
        run_char = [\x0B-\x7F];
        rest_of_line = [^\n]*;
        // With -utf8, a byte that begins no valid UTF-8 sequence (a cut or
        // overlong one, a byte that is never in one) still ends a "#DEFINE"
        // directive, as a character that leaves the escape as it was; a
        // valid sequence is longer, so it wins.
        directive_char = [\x00-\x09\x0B-\x1F\x21-\x7F] | high | [\x80-\xFF];
        // The vowels by length: an action that knows the length of its
        // text has the word buffer store it without a loop.
        vowel_of_1 = "a" | "i" | "u";
        vowel_of_2 = "aN" | "iN" | "uN" | "a|";
        vowel_of_3 = "a|N";
        vowel = vowel_of_1 | vowel_of_2 | vowel_of_3;
        in_braces = [^}\n]*;
        in_brackets = [^\]\n]*;
        math_text = [^$%\n];

        // Directives, in every mode, at a line start only.
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "#DEFINE ARABIC" " "* directive_char {
            s.define_escape(s.config.arabic_escape, s.char_before(cur));
            continue;
        }
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "#DEFINE LATIN" " "* directive_char {
            s.define_escape(s.config.latin_escape, s.char_before(cur));
            continue;
        }
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "%" rest_of_line {
            // A comment line.
            copy(s, tok, cur);
            continue;
        }
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "#DEFINE "
            ([^A] | "A" [^R] | "AR" [^A] | "ARA" [^B] | "ARAB" [^I] | "ARABI" [^C]) rest_of_line {
            // Any other definition line: dropped.
            continue;
        }
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "#URDU_MODE" { s.config.urdu_mode = true; continue; }
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "#ARABIC_MODE" { s.config.urdu_mode = false; continue; }
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "#KESHIDEH_MODE" { s.config.keshideh_mode = true; continue; }
        <latin_text_bol, arabic_bol, math_bol, insertion_bol> "#NO_KESHIDEH_MODE" { s.config.keshideh_mode = false; continue; }

        // Latin text and Latin insertions: the escapes (whose actions
        // depend on the mode), and the copy of everything else. A run of
        // other characters is copied as one token; at a line start it
        // begins with no character that may begin a directive.
        <latin_text_bol, latin_text, insertion_bol, insertion> high high {
            const InputChar c1 = s.char_at(tok);
            if (s.escape_pair(c1, s.char_at(tok + c1.bytes.size()))) cur = tok + c1.bytes.size();
            continue;
        }
        <latin_text_bol, latin_text, insertion_bol, insertion> high {
            s.escape_single(s.char_at(tok));
            continue;
        }
        <latin_text, insertion> run_char+ { copy(s, tok, cur); continue; }
        <latin_text_bol, insertion_bol> [\x01-\x09\x0B-\x22\x24\x26-\x7F] run_char* { copy(s, tok, cur); continue; }
        <latin_text_bol, latin_text, insertion_bol, insertion> low { s.out.put(static_cast<char>(*tok)); continue; }

        // Arabic mode: the escapes.
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> high high {
            const InputChar c1 = s.char_at(tok);
            if (s.escape_pair(c1, s.char_at(tok + c1.bytes.size()))) cur = tok + c1.bytes.size();
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> high {
            s.escape_single(s.char_at(tok));
            continue;
        }

        // Arabic mode: the letters, every spelling of the table; after a
        // hyphen, never merged with the same letter before it.
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> letter_spelling {
            store_spelled_letter(s, tok, cur, false);
            if (cond == yycarabic) { tok = cur; goto yyc_arabic; }
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> "-" letter_spelling {
            store_spelled_letter(s, tok + 1, cur, true);
            if (cond == yycarabic) { tok = cur; goto yyc_arabic; }
            continue;
        }

        // Arabic mode: vowels, and the double bar, which ends the word.
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> "||" vowel? {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> vowel_of_1 {
            s.word.set_vowel(text_of(tok, tok + 1));
            if (cond == yycarabic) { tok = cur; goto yyc_arabic; }
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> vowel_of_2 {
            s.word.set_vowel(text_of(tok, tok + 2));
            if (cond == yycarabic) { tok = cur; goto yyc_arabic; }
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> vowel_of_3 {
            s.word.set_vowel(text_of(tok, tok + 3));
            if (cond == yycarabic) { tok = cur; goto yyc_arabic; }
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> "<>" {
            s.word.set_vowel("=");
            if (cond == yycarabic) { tok = cur; goto yyc_arabic; }
            continue;
        }

        // Arabic mode: TeX material, copied after the word before it.
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> "\\begin{" [A-Za-z]* "}" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> "\\end{" [A-Za-z]* "}" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite> "\\ref{" in_braces "}" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite> "\\pageref{" in_braces "}" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite> "\\label{" in_braces "}" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite> "\\cite{" in_braces "}" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic> "\\cite[" in_brackets "]{" in_braces "}" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> "\\" [A-Za-z]* {
            // Any other control word, or a lone backslash.
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            s.note_unmatched_reference(text_of(tok + 1, cur), cur, lim, input.offset(cur));
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> "$" | "$$" {
            s.word.end_word(text_of(tok, cur));
            copy(s, tok, cur);
            s.enter_math();
            continue;
        }

        // Arabic math mode: copied up to the closing dollar sign, but for
        // comments, in which a dollar sign does not close it.
        <math_bol, math> "%" rest_of_line { copy(s, tok, cur); continue; }
        <math> math_text+ { copy(s, tok, cur); continue; }
        <math_bol> [^$%\n#] math_text* { copy(s, tok, cur); continue; }
        <math_bol, math> [^$] { copy(s, tok, cur); continue; }
        <math_bol, math> "$" | "$$" {
            copy(s, tok, cur);
            s.leave_math();
            continue;
        }

        // Arabic mode: the rest.
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> [-+.]? [0-9]+ [-+.,/]? [0-9]+ {
            // A number of two digits or more.
            s.word.end_word("\\beginL");
            s.out.write("\\beginL");
            copy(s, tok, cur);
            s.out.write("\\endL{}");
            continue;
        }
        <arabic_bol, arabic, arabic_no_cite, arabic_no_braces> low {
            // Any other character, line feed included: one byte, put as
            // it is (the most frequent token after the letters). But for
            // a line feed, the next token is in the same condition.
            s.word.end_word(text_of(tok, cur));
            s.out.put(static_cast<char>(*tok));
            if (cond == yycarabic && *tok != '\n') { tok = cur; goto yyc_arabic; }
            continue;
        }

        // End of input: the last word of a passage that ends the input is
        // written; modes still open stay open.
        <*> $ {
            s.word.end_word({});
            return;
        }

        // With -utf8, a byte that begins no valid UTF-8 sequence: copied, as
        // a high character that is never an escape. Without it every byte
        // is matched above.
        <*> * { copy(s, tok, cur); continue; }
        */
    }
}

}  // namespace tavrelin
