// "-utf8": escapes written as UTF-8 characters, characters from U+0100 up
// copied whole, bytes that are no UTF-8 copied unchanged; run in-process.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tavrelin_harness.hpp"

namespace {

using tavrelin_test::filter;

// U+00CF (the default Arabic escape) and U+00F5 (the Latin escape) in UTF-8.
const std::string A = "\xC3\x8F";
const std::string L = "\xC3\xB5";
// Three bytes for one character above U+00FF. The cases below use it where such a character must
// come through as text, and also as an escape argument that the program refuses.
const std::string euro = "\xE2\x82\xAC";
// In Latin text this letter alone is enough to open a passage, so one case expects it to come out
// as "\arab{A0}" ahead of the passage opened by the escape.
const std::string alef = "\xD8\xA7";         // an Arabic letter, U+0627
// The character sits in the Arabic block without being a letter, so it must open no passage and
// stay as it is beside the euro sign.
const std::string number_sign = "\xD8\x80";  // U+0600, of no letter

// The message starts with a newline and ends without one. Tests compare it with the whole of err,
// so a second message, or a newline after it, would fail them.
std::string unknown(const std::string& arg) { return "\n Unknown option '" + arg + "': try '-h'"; }

// Cases are filled by position, and the last two members may be left out. A case that gives its
// own args replaces the default list, so it has to name "-utf8" again, and one that expects a
// message must give args first.
struct Utf8Case {
    const char* name;
    std::string input;
    std::string out;
    std::vector<std::string> args = {"-utf8"};
    std::string err = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Utf8Case. Without it a failure would show the case as something other than its name.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8 : public testing::TestWithParam<Utf8Case> {};

// Status 0 is expected of the cases with a refused escape argument too: the program reports the
// argument in err, keeps the default escape and still filters the input.
TEST_P(Utf8, filters_exactly)
{
    const Utf8Case& c = GetParam();
    const auto r = filter(c.input, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
}

// GoogleTest makes this the last part of the test's name, so case names must be unique within the
// suite and use only letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; }

// A character copied inside a passage comes out before the word being gathered and does not end
// it: b, euro, t gives the euro sign, then "b1t3". A directive vanishes but its newline stays,
// hence the leading "\n" in the outputs. After a refused byte the rest is text: of E2 82 only E2
// goes with the directive, and 82 is written before the newline. Literals are split after an
// escape such as "\xCF" because a following b would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    escapes, Utf8,
    testing::Values(
        Utf8Case{"escape_opens_and_closes", "x " + A + "kitAb" + A + " y", "x \\arab{k1itAb0} y"},
        Utf8Case{"paragraph_and_insertion", A + A + "kitAb " + L + "word" + L + A + A,
                 "\\arabpar{k1i\\kesh{}t\\kesh{}Ab0 \\latin{word}}"},
        Utf8Case{"latin1_escape_bytes_are_not_utf8",
                 "\xCF"
                 "b\xCF",
                 "\xCF"
                 "b\xCF"},
        Utf8Case{"accented_letters_stay_text", "caf\xC3\xA9 \xC3\xA0 \xC3\xA7" + A + "b" + A,
                 "caf\xC3\xA9 \xC3\xA0 \xC3\xA7\\arab{b0}"},
        Utf8Case{"wide_characters_are_copied_whole", euro + number_sign + A + "b" + euro + "t" + A,
                 euro + number_sign + "\\arab{" + euro + "b1t3}"},
        // An Arabic letter of the table is a passage of its own.
        Utf8Case{"arabic_letter_before_an_escape", euro + alef + A + "b" + euro + "t" + A,
                 euro + "\\arab{A0}\\arab{" + euro + "b1t3}"},
        Utf8Case{"other_character_then_two_escapes", "\xC3\xA9" + A + A, "\xC3\xA9\\arab{}"},
        Utf8Case{"invalid_bytes_are_copied_and_open_nothing",
                 "\xC3 \x8F \xFF\xCF" + A + "b\xC3" + A,
                 "\xC3 \x8F \xFF\xCF\\arab{\xC3"
                 "b0}"},
        Utf8Case{"truncated_sequence_at_the_end", "x\xE2\x82", "x\xE2\x82"},
        Utf8Case{"escape_from_option",
                 "\xC2\xA4"
                 "b\xC2\xA4" +
                     A,
                 "\\arab{b0}" + A,
                 {"-arabic", "\xC2\xA4", "-utf8"}},
        Utf8Case{"option_before_utf8_is_read_as_utf8",
                 A + "b" + A + L + "x" + L,
                 "\\arab{b0}" + L + "x" + L,
                 {"-latin", "\xC2\xA7", "-utf8"}},
        Utf8Case{"wide_escape_argument_is_unknown",
                 A + "b" + A,
                 "\\arab{b0}",
                 {"-utf8", "-arabic", euro},
                 unknown(euro)},
        Utf8Case{"invalid_escape_argument_is_unknown",
                 A + "b" + A,
                 "\\arab{b0}",
                 {"-utf8", "-arabic", "\xC3"},
                 unknown("\xC3")},
        Utf8Case{"ascii_escape_argument_never_switches",
                 "@b@" + A + "b" + A,
                 "@b@\\arab{b0}",
                 {"-utf8", "-latin", "@"}},
        Utf8Case{"define_sets_a_utf8_escape",
                 "#DEFINE ARABIC \xC2\xA7\n\xC2\xA7"
                 "b\xC2\xA7",
                 "\n\\arab{b0}"},
        Utf8Case{"define_with_wide_character_keeps_the_escape",
                 "#DEFINE ARABIC " + euro + "\n" + A + "b" + A, "\n\\arab{b0}"},
        // A byte of no valid sequence ends the directive and leaves the
        // escape as it was; bytes after it are text.
        Utf8Case{"define_with_a_byte_of_no_sequence_keeps_the_escape",
                 "#DEFINE ARABIC \xFF\n" + A + "b" + A, "\n\\arab{b0}"},
        Utf8Case{"define_with_a_cut_sequence_keeps_the_escape",
                 "#DEFINE ARABIC \xC3\n" + A + "b" + A, "\n\\arab{b0}"},
        Utf8Case{"define_with_a_cut_three_byte_sequence_keeps_the_escape",
                 "#DEFINE ARABIC \xE2\x82\n" + A + "b" + A, "\x82\n\\arab{b0}"},
        Utf8Case{"define_with_an_overlong_sequence_keeps_the_escape",
                 "#DEFINE ARABIC \xC0\x80\n" + A + "b" + A, "\x80\n\\arab{b0}"},
        Utf8Case{"define_latin_with_a_byte_of_no_sequence_keeps_the_escape",
                 "#DEFINE LATIN  \xFF\n" + A + "b " + L + "w" + L + A, "\n\\arab{b0 \\latin{w}}"},
        Utf8Case{"define_latin_with_more_after_the_byte_is_dropped",
                 "#DEFINE LATIN \xFFx\n" + A + "b" + A, "\n\\arab{b0}"},
        Utf8Case{"debug_lines",
                 A + "b" + A,
                 "\\arab{%%DEBUG> buffer[0]: consonant 'b', vowel '', "
                 "form '0', keshideh 0\nb0}",
                 {"-d", "-utf8"}}),
    case_name);

// Help goes to err with status 0, and shows the escapes in force: the Arabic one as changed by the
// option before "-h", the Latin one still the default.
TEST(utf8_help, escapes_are_shown_in_utf8)
{
    const auto r = filter("", {"-utf8", "-arabic", "\xC2\xA4", "-h"});
    // Searching for single lines leaves the rest of the help text free to change. The leading
    // newline and spaces tie the match to the start of a line, so a stray byte before the escape
    // would fail it.
    EXPECT_NE(r.err.find("\n           \xC2\xA4 ---> Arabic mode escape char"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\n           " + L + " ---> Latin insertion mode escape char"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 0);
}

// Without -utf8 nothing changes: the same bytes are Latin-1 characters.
TEST(utf8_off, bytes_mode_reads_each_byte)
{
    // The default escape is here the single byte CF. The input holds C3 8F and no CF, so no
    // passage opens.
    const auto r = filter(A + "b" + A);
    EXPECT_EQ(r.out, "\xC3\x8F"
                     "b\xC3\x8F");
}

// Arabic typed in Arabic script, with -utf8: in an Arabic passage, the
// same output as its transliteration.
struct ScriptCase {
    const char* script;
    const char* transliteration;
};

// These cases have no name function, so GoogleTest numbers them by their place in the list.
class ArabicScript : public testing::TestWithParam<ScriptCase> {};

// Two runs are compared with each other, so this test fixes no output by itself. For words such as
// "kitAb" the word buffer tests state what the transliteration gives.
TEST_P(ArabicScript, reads_as_its_transliteration)
{
    const ScriptCase& c = GetParam();
    // The same string opens and closes the passage: one escape for an inline passage, two for a
    // paragraph, where words are also elongated.
    for (const std::string& open : {A, A + A}) {
        const auto script = filter(open + c.script + open, {"-utf8"});
        const auto transliteration = filter(open + c.transliteration + open, {"-utf8"});
        EXPECT_EQ(script.out, transliteration.out) << c.transliteration;
        EXPECT_EQ(script.err, "");
    }
}

// Hyphens in the transliteration keep apart what would be read together: "md-hsh" has d and h, not
// the letter dh, and "b-bb-b" doubles only the middle b. The script needs no such mark, since
// equal letters merge there only through a shadda.
INSTANTIATE_TEST_SUITE_P(
    words, ArabicScript,
    testing::Values(ScriptCase{"كِتاب", "kitAb"}, ScriptCase{"سَلام", "salAm"},
                    ScriptCase{"يمتهنان", "Imt-hnAn"},  // yeh as the long i
                    ScriptCase{"مدهش", "md-hsh"}, ScriptCase{"شيء", "shIx"},
                    ScriptCase{"بريء ملء عبء دفء", "brIx mlx `bx dfx"},
                    ScriptCase{"مَدْرَسَةٌ", "mad<>rasa\"huN"},  // teh marbuta as "h
                    ScriptCase{"لا بلا", "lA blA"}, ScriptCase{"لأ لإ لآ لى", "l'a l'i l'A l\"A"},
                    ScriptCase{"بّ", "bb"}, ScriptCase{"بَّ", "bba"},
                    ScriptCase{"بَّ", "bba"},  // the vowel before the shadda
                    ScriptCase{"ببّب", "b-bb-b"}, ScriptCase{"مُحَمَّدٌ", "muHammaduN"},
                    ScriptCase{"بًا بٌ بٍ بْ", "baNA buN biN b<>"}, ScriptCase{"هٰذا", "ha|dhA"},
                    ScriptCase{"بٰ", "ba|"},
                    ScriptCase{"بًٰ", "ba|N"},  // superscript alif and fathatan
                    ScriptCase{"بـت", "bt"},  // the tatweel is dropped
                    ScriptCase{"پ چ ژ گ ڤ", "p ch zh g v"},
                    ScriptCase{"ٹ ڈ ڑ ں ے ە", "'t 'd 'r 'n E e"},
                    ScriptCase{"ؤ ئ ع غ ظ", "'u 'y ` gh Z"},
                    ScriptCase{"كتاب، كتاب؛ كتاب؟", "ktAb, ktAb; ktAb?"},
                    ScriptCase{"١٢ ٣ كتاب٤٥", "12 3 ktAb45"}, ScriptCase{"ب\nت", "b\nt"},
                    ScriptCase{"مدد أتسبب", "md-d 'atsb-b"}));  // equal letters, no shadda

struct PassageCase {
    const char* name;
    std::string input;
    std::string out;
};

void PrintTo(const PassageCase& c, std::ostream* os) { *os << c.name; }

class ScriptPassage : public testing::TestWithParam<PassageCase> {};

// Input has no escape unless a case adds one, so the filter must find where each passage begins
// and ends from the letters alone.
TEST_P(ScriptPassage, is_found_in_latin_text)
{
    const PassageCase& c = GetParam();
    const auto r = filter(c.input, {"-utf8"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

std::string passage_name(const testing::TestParamInfo<PassageCase>& info)
{
    return info.param.name;
}

// A paragraph wholly in Arabic script, bounded by blank lines or the ends of the input, becomes
// "\arabpar"; one that shares its paragraph with Latin text becomes "\arab", even on a line of its
// own. A passage starts at a letter, so marks before it stay outside. Digits are taken in only
// when another letter follows, and are then wrapped in "\beginL" and "\endL". Inside an open
// Arabic passage the script simply continues it, while a Latin insertion gets a nested "\arab".
INSTANTIATE_TEST_SUITE_P(
    latin_text, ScriptPassage,
    testing::Values(
        PassageCase{"inline", "a كتاب b", "a \\arab{k1tAb0} b"},
        PassageCase{"words_punctuation_and_digits_between", "a كتاب، ١٢ قلم؟ b",
                    "a \\arab{k1tAb0, \\beginL12\\endL{} q1lm3?} b"},
        PassageCase{"digits_after_the_last_letter_stay_outside", "كتاب ١٢ x",
                    "\\arab{k1tAb0} ١٢ x"},
        PassageCase{"a_line_of_its_own_inside_a_paragraph", "Text\nكتاب\nmore",
                    "Text\n\\arab{k1tAb0}\nmore"},
        PassageCase{"whole_paragraph", "Text.\n\nكتاب قلم\nبيت\n\nMore.",
                    "Text.\n\n\\arabpar{k1\\kesh{}t\\kesh{}Ab0 "
                    "q1\\kesh{}l\\kesh{}m3\nb1\\kesh{}I\\kesh{}t3}"
                    "\n\nMore."},
        PassageCase{"whole_input", "كتاب\n", "\\arabpar{k1\\kesh{}t\\kesh{}Ab0}\n"},
        PassageCase{"paragraph_at_the_end", "x\n\nكتاب", "x\n\n\\arabpar{k1\\kesh{}t\\kesh{}Ab0}"},
        PassageCase{"not_at_the_paragraph_start", "x\nكتاب\n\ny", "x\n\\arab{k1tAb0}\n\ny"},
        PassageCase{"lone_letter_before_another_wide_character", "بئ€", "\\arab{b1'y3}€"},
        PassageCase{"letter_then_euro", "ب€", "\\arab{b0}€"},
        PassageCase{"punctuation_alone_stays_text", "a ، ١٢ b", "a ، ١٢ b"},
        PassageCase{"marks_before_a_letter_stay_text", "a َّب b", "a َّ\\arab{b0} b"},
        PassageCase{"escapes_keep_working", A + "kitAb" + A + " كتاب",
                    "\\arab{k1itAb0} \\arab{k1tAb0}"},
        PassageCase{"inside_an_arabic_passage", A + "kitAb كتاب" + A, "\\arab{k1itAb0 k1tAb0}"},
        PassageCase{"in_a_latin_insertion", A + "b " + L + "w بت" + L + A,
                    "\\arab{b0 \\latin{w \\arab{b1t3}}}"},
        PassageCase{"in_math_copied", A + "$ب$" + A, "\\arab{$ب$}"}),
    passage_name);

// Without -utf8 the same bytes are Latin-1 characters, copied.
TEST(utf8_off, arabic_script_bytes_are_copied)
{
    // The letters are encoded with lead bytes D8 and D9, and none of their bytes is the escape CF,
    // so the text passes through unchanged.
    const std::string text = "a كتاب b";
    EXPECT_EQ(filter(text).out, text);
}

}  // namespace
