// The word buffer through the whole filter: a word in an inline passage or
// a paragraph, with the default settings unless a directive changes them.
#include <gtest/gtest.h>

#include <string>

#include "tavrelin_harness.hpp"

namespace {

using tavrelin_test::arab;
using tavrelin_test::arabpar;
using tavrelin_test::filter;

// One word with its expected output in both kinds of passage. The expected strings leave out the
// wrapper, which the test adds.
struct WordCase {
    const char* word;
    const char* inline_out;     // inside "\arab{...}"
    const char* paragraph_out;  // inside "\arabpar{...}"
};

class WorkedExample : public testing::TestWithParam<WordCase> {};

// The same letters go through both modes, so a row shows what the paragraph adds: "\kesh{}"
// between joined letters, with the forms unchanged.
TEST_P(WorkedExample, inline_and_paragraph)
{
    const WordCase& c = GetParam();
    EXPECT_EQ(filter(arab(c.word)).out, std::string("\\arab{") + c.inline_out + "}");
    EXPECT_EQ(filter(arabpar(c.word)).out, std::string("\\arabpar{") + c.paragraph_out + "}");
}

// The elongation follows the vowel of the letter it extends: kitAb gets one after "k1i" and one
// after "t", but none after A, because A does not join the b that follows and that b takes the
// isolated form 0. The hyphen in "b-b" keeps the letters from merging into "b0+". Words of two
// written letters, such as "b-b" and "blA" with its merged lA, get no elongation.
INSTANTIATE_TEST_SUITE_P(words, WorkedExample,
                         testing::Values(WordCase{"kitAb", "k1itAb0", "k1i\\kesh{}t\\kesh{}Ab0"},
                                         WordCase{"kalb", "k1alb3", "k1a\\kesh{}l\\kesh{}b3"},
                                         WordCase{"salAm", "s1alAm0", "s1a\\kesh{}lAm0"},
                                         WordCase{"bb", "b0+", "b0+"},
                                         WordCase{"b-b", "b1b3", "b1b3"},
                                         WordCase{"blA", "b1lA", "b1lA"},
                                         WordCase{"yawm", "I/1aUm0", "I/1a\\kesh{}Um0"}));

// A complete input, escapes and directives included, with the complete output expected for it.
struct TextCase {
    const char* input;
    const char* output;
};

class ArabicWord : public testing::TestWithParam<TextCase> {};

TEST_P(ArabicWord, rewrites_exactly) { EXPECT_EQ(filter(GetParam().input).out, GetParam().output); }

// Merging goes in pairs from the left: in "bbb" the first two become "b+" and the third stays a
// letter of its own, hence b1+ and b3. "dhdh" shows that a letter spelled with two characters is
// doubled as a unit.
INSTANTIATE_TEST_SUITE_P(doubling, ArabicWord,
                         testing::Values(TextCase{"\xCF"
                                                  "bba\xCF",
                                                  "\\arab{b0+a}"},
                                         TextCase{"\xCF"
                                                  "bbb\xCF",
                                                  "\\arab{b1+b3}"},
                                         TextCase{"\xCF"
                                                  "bab\xCF",
                                                  "\\arab{b1ab3}"},  // a vowel between: no merge
                                         TextCase{
                                             "\xCF"
                                             "tt-t\xCF",
                                             "\\arab{t1+t3}"},  // the mark stays with its letter
                                         TextCase{"\xCF"
                                                  "-b-b\xCF",
                                                  "\\arab{b1b3}"},
                                         TextCase{"\xCF"
                                                  "dhdh\xCF",
                                                  "\\arab{dh0+}"}));

// A lam and the alif after it become one letter with a single form. Alone it is written lA0; after
// a joining b it has no digit, as in "b1lA". In "llA" the two lams first become one lam marked
// "+", which then takes the alif, and "/" separates the lam's mark from the alif's empty vowel
// place: "lA0+/". In "lA'i" the second alif finds no lam left, so it stands alone as "'i0".
INSTANTIATE_TEST_SUITE_P(
    lam_alif, ArabicWord,
    testing::Values(TextCase{"\xCFlA\xCF", "\\arab{lA0}"},
                    TextCase{"\xCF-lA\xCF", "\\arab{lA0}"},      // hyphenated lam still joins
                    TextCase{"\xCFlaAi\xCF", "\\arab{lA0a/i}"},  // both vowels kept
                    TextCase{"\xCFlA'i\xCF", "\\arab{lA0'i0}"},  // only one alif per lam
                    TextCase{"\xCF"
                             "bl'a\xCF",
                             "\\arab{b1l'a}"},
                    TextCase{"\xCF"
                             "bl\"Au\xCF",
                             "\\arab{b1lAAu}"},
                    TextCase{"\xCFl'ib\xCF", "\\arab{l'i0b0}"},
                    TextCase{"\xCFllA\xCF", "\\arab{lA0+/}"}));  // doubling comes first

// The digit shows how a letter joins: 0 isolated, 1 initial, 3 final, and none for a medial
// letter. A joined A has no digit either, so "bA" gives "b1A". None of d, A and r joins the letter
// after it, so "dAr" is three isolated letters. A comma ends the word, which leaves b and t
// isolated on either side of it.
INSTANTIATE_TEST_SUITE_P(
    vowels_and_forms, ArabicWord,
    testing::Values(TextCase{"\xCF"
                             "ab\xCF",
                             "\\arab{b0}"},  // a vowel before any letter is dropped
                    TextCase{"\xCF"
                             "bai\xCF",
                             "\\arab{b0i}"},  // the second vowel replaces the first
                    TextCase{"\xCF"
                             "b<>\xCF",
                             "\\arab{b0=}"},
                    TextCase{"\xCF"
                             "ba|N\xCF",
                             "\\arab{b0a|N}"},
                    TextCase{"\xCF"
                             "A\xCF",
                             "\\arab{A0}"},
                    TextCase{"\xCF"
                             "b\xCF",
                             "\\arab{b0}"},
                    TextCase{"\xCF"
                             "bA\xCF",
                             "\\arab{b1A}"},
                    TextCase{"\xCF"
                             "Ab\xCF",
                             "\\arab{A0b0}"},
                    TextCase{"\xCF"
                             "dAr\xCF",
                             "\\arab{d0A0r0}"},
                    TextCase{"\xCF"
                             "wy\"t\xCF",
                             "\\arab{U0I/1\"t}"},
                    TextCase{"\xCF"
                             "b||a\xCF",
                             "\\arab{b0||a}"},  // "||" and a vowel end the word, copied
                    TextCase{"\xCF"
                             "b,t\xCF",
                             "\\arab{b0,t0}"},
                    TextCase{"\xCF"
                             "cob\xCF",
                             "\\arab{cob0}"}));  // c and o are not letters

// The hamza joins neither side: the letter before it takes its form at a
// word's end, the hamza is isolated, the letter after it begins anew.
INSTANTIATE_TEST_SUITE_P(
    hamza, ArabicWord,
    testing::Values(TextCase{"\xCF"
                             "shIx\xCF",
                             "\\arab{sh1I3x0}"},
                    TextCase{"\xCF"
                             "brIx\xCF",
                             "\\arab{b1rI0x0}"},  // r joins only before it: I stands alone
                    TextCase{"\xCF"
                             "malx\xCF",
                             "\\arab{m1al3x0}"},
                    TextCase{"\xCF"
                             "`abx\xCF",
                             "\\arab{`1ab3x0}"},
                    TextCase{"\xCF"
                             "dafx\xCF",
                             "\\arab{d0af0x0}"},
                    TextCase{"\xCF"
                             "x\xCF",
                             "\\arab{x0}"},
                    TextCase{"\xCF"
                             "bxb\xCF",
                             "\\arab{b0x0b0}"},  // the letter after it starts anew
                    TextCase{"\xCF"
                             "bxbt\xCF",
                             "\\arab{b0x0b1t3}"},
                    TextCase{"\xCF"
                             "sAxl\xCF",
                             "\\arab{s1Ax0l0}"},
                    TextCase{"\xCF"
                             "bxx\xCF",
                             "\\arab{b0x0+}"},
                    TextCase{"\xCF\xCF"
                             "bbtx\xCF\xCF",
                             "\\arabpar{b1+\\kesh{}t3x0}"}));  // no elongation before it

// In Urdu mode only the final h gets the slash: "bh" ends in "h/3", while the lone h and the
// initial h keep "h0" and "h1". A later ARABIC_MODE line turns this off again. Each directive line
// leaves its newline in the output.
INSTANTIATE_TEST_SUITE_P(urdu_mode, ArabicWord,
                         testing::Values(TextCase{"#URDU_MODE\n\xCF"
                                                  "bh h hb\xCF",
                                                  "\n\\arab{b1h/3 h0 h1b3}"},
                                         TextCase{"#URDU_MODE\n#ARABIC_MODE\n\xCF"
                                                  "bh\xCF",
                                                  "\n\n\\arab{b1h3}"}));

// Elongation needs both paragraph mode and the keshideh setting. "bt" has only two letters and
// gets none, "btk" with three gets two. "bbt" also gets none, since the doubled b counts as one
// letter here: "b1+t3".
INSTANTIATE_TEST_SUITE_P(
    keshideh, ArabicWord,
    testing::Values(TextCase{"\xCF\xCF"
                             "bt kitAb\xCF\xCF",
                             "\\arabpar{b1t3 k1i\\kesh{}t\\kesh{}Ab0}"},
                    TextCase{"#NO_KESHIDEH_MODE\n\xCF\xCF"
                             "kitAb\xCF\xCF",
                             "\n\\arabpar{k1itAb0}"},
                    TextCase{"#NO_KESHIDEH_MODE\n#KESHIDEH_MODE\n\xCF\xCF"
                             "bbt\xCF\xCF",
                             "\n\n\\arabpar{b1+t3}"},
                    TextCase{"\xCF\xCF"
                             "btk\xCF\xCF",
                             "\\arabpar{b1\\kesh{}t\\kesh{}k3}"},
                    // A nested inline passage leaves paragraph_mode off for the rest of the
                    // outer paragraph: closing a mode does not restore it.
                    TextCase{"\xCF\xCF"
                             "kitAb \xF5 \xCF"
                             "b\xCF \xF5 kitAb\xCF\xCF",
                             "\\arabpar{k1i\\kesh{}t\\kesh{}Ab0 \\latin{ \\arab{b0} } k1itAb0}"}));

// The four letters of "kAbb" give three lines, because the doubled b is merged before anything is
// printed. The A is listed with form 3 although the word itself writes it without a digit.
TEST(WordBuffer, debug_lines_come_before_the_word)
{
    const auto r = filter(arabpar("kAbb"), {"-d"});
    EXPECT_EQ(r.out, "\\arabpar{"
                     "%%DEBUG> buffer[0]: consonant 'k', vowel '', form '1', keshideh 1\n"
                     "%%DEBUG> buffer[1]: consonant 'A', vowel '', form '3', keshideh 0\n"
                     "%%DEBUG> buffer[2]: consonant 'b', vowel '+', form '0', keshideh 0\n"
                     "k1\\kesh{}Ab0+}");
    EXPECT_EQ(r.err, "");
}

// The debug lines show each letter as the word writes it, after the
// doubling and lam-alif steps, with its form, its Urdu "/" and its
// elongation.
TEST(WordBuffer, debug_lines_show_the_letters_as_written)
{
    // Seven letters are typed and five are listed: the two lams and the A become the single entry
    // "lA" with vowel "+/". The last h is final and shows the Urdu slash, the one after lA is
    // initial and does not.
    const auto r = filter("#URDU_MODE\n" + arabpar("bllAhbh"), {"-d"});
    EXPECT_EQ(r.out, "\n\\arabpar{"
                     "%%DEBUG> buffer[0]: consonant 'b', vowel '', form '1', keshideh 1\n"
                     "%%DEBUG> buffer[1]: consonant 'lA', vowel '+/', form '3', keshideh 0\n"
                     "%%DEBUG> buffer[2]: consonant 'h', vowel '', form '1', keshideh 1\n"
                     "%%DEBUG> buffer[3]: consonant 'b', vowel '', form '2', keshideh 1\n"
                     "%%DEBUG> buffer[4]: consonant 'h/', vowel '', form '3', keshideh 0\n"
                     "b1\\kesh{}lA+/h1\\kesh{}b\\kesh{}h/3}");
    EXPECT_EQ(r.err, "");
}

// The vowel is dropped because no letter comes before it, so the blanks and the comma find nothing
// to write and are copied on their own.
TEST(WordBuffer, no_debug_line_for_an_empty_buffer)
{
    EXPECT_EQ(filter(arab(" a , "), {"-d"}).out, "\\arab{  , }");
}

// The end of the input writes the pending word but not the closing brace, which only the closing
// escape produces.
TEST(WordBuffer, last_word_at_end_of_input_is_written)
{
    EXPECT_EQ(filter("x \xCFkitAb").out, "x \\arab{k1itAb0");
}

}  // namespace

namespace {

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A word holds 36 letters; the 37th first writes the word so far as a word
// of its own and starts a new one. Letters count as they are written: a
// doubled letter counts twice.
TEST(long_word, thirty_seventh_letter_starts_a_new_word)
{
    struct LongCase {
        std::string word;
        std::string out;
    };
    for (const LongCase& c : {
             LongCase{repeat("bt", 18), "b1" + repeat("tb", 17) + "t3"},
             LongCase{repeat("bt", 18) + "b", "b1" + repeat("tb", 17) + "t3" + "b0"},
             LongCase{repeat("bt", 18) + "ba", "b1" + repeat("tb", 17) + "t3" + "b0a"},
             LongCase{repeat("bt", 36) + "ba",
                      "b1" + repeat("tb", 17) + "t3" + "b1" + repeat("tb", 17) + "t3" + "b0a"},
             LongCase{repeat("b", 36) + "tt", "b1+" + repeat("b+", 16) + "b3+" + "t0+"},
         }) {
        EXPECT_EQ(filter(arab(c.word)).out, "\\arab{" + c.out + "}") << c.word;
    }
}

}  // namespace
