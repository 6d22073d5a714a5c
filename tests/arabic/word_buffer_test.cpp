// The word buffer through the whole filter: a word in an inline passage or
// a paragraph, with the default settings unless a directive changes them.
#include <gtest/gtest.h>

#include <string>

#include "tavrelin_harness.hpp"

namespace {

using tavrelin_test::arab;
using tavrelin_test::arabpar;
using tavrelin_test::filter;

struct word_case {
    const char* word;
    const char* inline_out;     // inside "\arab{...}"
    const char* paragraph_out;  // inside "\arabpar{...}"
};

class worked_example : public testing::TestWithParam<word_case> {};

TEST_P(worked_example, inline_and_paragraph)
{
    const word_case& c = GetParam();
    EXPECT_EQ(filter(arab(c.word)).out, std::string("\\arab{") + c.inline_out + "}");
    EXPECT_EQ(filter(arabpar(c.word)).out, std::string("\\arabpar{") + c.paragraph_out + "}");
}

INSTANTIATE_TEST_SUITE_P(words, worked_example,
                         testing::Values(word_case{"kitAb", "k1itAb0", "k1i\\kesh{}t\\kesh{}Ab0"},
                                         word_case{"kalb", "k1alb3", "k1a\\kesh{}l\\kesh{}b3"},
                                         word_case{"salAm", "s1alAm0", "s1a\\kesh{}lAm0"},
                                         word_case{"bb", "b0+", "b0+"},
                                         word_case{"b-b", "b1b3", "b1b3"},
                                         word_case{"blA", "b1lA", "b1lA"},
                                         word_case{"yawm", "I/1aUm0", "I/1a\\kesh{}Um0"}));

struct text_case {
    const char* input;
    const char* output;
};

class arabic_word : public testing::TestWithParam<text_case> {};

TEST_P(arabic_word, rewrites_exactly)
{
    EXPECT_EQ(filter(GetParam().input).out, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(doubling, arabic_word,
                         testing::Values(text_case{"\xCF"
                                                   "bba\xCF",
                                                   "\\arab{b0+a}"},
                                         text_case{"\xCF"
                                                   "bbb\xCF",
                                                   "\\arab{b1+b3}"},
                                         text_case{"\xCF"
                                                   "bab\xCF",
                                                   "\\arab{b1ab3}"},  // a vowel between: no merge
                                         text_case{
                                             "\xCF"
                                             "tt-t\xCF",
                                             "\\arab{t1+t3}"},  // the mark stays with its letter
                                         text_case{"\xCF"
                                                   "-b-b\xCF",
                                                   "\\arab{b1b3}"},
                                         text_case{"\xCF"
                                                   "dhdh\xCF",
                                                   "\\arab{dh0+}"}));

INSTANTIATE_TEST_SUITE_P(
    lam_alif, arabic_word,
    testing::Values(text_case{"\xCFlA\xCF", "\\arab{lA0}"},
                    text_case{"\xCF-lA\xCF", "\\arab{lA0}"},      // hyphenated lam still joins
                    text_case{"\xCFlaAi\xCF", "\\arab{lA0a/i}"},  // both vowels kept
                    text_case{"\xCFlA'i\xCF", "\\arab{lA0'i0}"},  // only one alif per lam
                    text_case{"\xCF"
                              "bl'a\xCF",
                              "\\arab{b1l'a}"},
                    text_case{"\xCF"
                              "bl\"Au\xCF",
                              "\\arab{b1lAAu}"},
                    text_case{"\xCFl'ib\xCF", "\\arab{l'i0b0}"},
                    text_case{"\xCFllA\xCF", "\\arab{lA0+/}"}));  // doubling comes first

INSTANTIATE_TEST_SUITE_P(
    vowels_and_forms, arabic_word,
    testing::Values(text_case{"\xCF"
                              "ab\xCF",
                              "\\arab{b0}"},  // a vowel before any letter is dropped
                    text_case{"\xCF"
                              "bai\xCF",
                              "\\arab{b0i}"},  // the second vowel replaces the first
                    text_case{"\xCF"
                              "b<>\xCF",
                              "\\arab{b0=}"},
                    text_case{"\xCF"
                              "ba|N\xCF",
                              "\\arab{b0a|N}"},
                    text_case{"\xCF"
                              "A\xCF",
                              "\\arab{A0}"},
                    text_case{"\xCF"
                              "b\xCF",
                              "\\arab{b0}"},
                    text_case{"\xCF"
                              "bA\xCF",
                              "\\arab{b1A}"},
                    text_case{"\xCF"
                              "Ab\xCF",
                              "\\arab{A0b0}"},
                    text_case{"\xCF"
                              "dAr\xCF",
                              "\\arab{d0A0r0}"},
                    text_case{"\xCF"
                              "wy\"t\xCF",
                              "\\arab{U0I/1\"t}"},
                    text_case{"\xCF"
                              "b||a\xCF",
                              "\\arab{b0||a}"},  // "||" and a vowel end the word, copied
                    text_case{"\xCF"
                              "b,t\xCF",
                              "\\arab{b0,t0}"},
                    text_case{"\xCF"
                              "cob\xCF",
                              "\\arab{cob0}"}));  // c and o are not letters

INSTANTIATE_TEST_SUITE_P(urdu_mode, arabic_word,
                         testing::Values(text_case{"#URDU_MODE\n\xCF"
                                                   "bh h hb\xCF",
                                                   "\n\\arab{b1h/3 h0 h1b3}"},
                                         text_case{"#URDU_MODE\n#ARABIC_MODE\n\xCF"
                                                   "bh\xCF",
                                                   "\n\n\\arab{b1h3}"}));

INSTANTIATE_TEST_SUITE_P(
    keshideh, arabic_word,
    testing::Values(text_case{"\xCF\xCF"
                              "bt kitAb\xCF\xCF",
                              "\\arabpar{b1t3 k1i\\kesh{}t\\kesh{}Ab0}"},
                    text_case{"#NO_KESHIDEH_MODE\n\xCF\xCF"
                              "kitAb\xCF\xCF",
                              "\n\\arabpar{k1itAb0}"},
                    text_case{"#NO_KESHIDEH_MODE\n#KESHIDEH_MODE\n\xCF\xCF"
                              "bbt\xCF\xCF",
                              "\n\n\\arabpar{b1+t3}"},
                    text_case{"\xCF\xCF"
                              "btk\xCF\xCF",
                              "\\arabpar{b1\\kesh{}t\\kesh{}k3}"},
                    // A nested inline passage leaves paragraph_mode off for the rest of the
                    // outer paragraph: closing a mode does not restore it.
                    text_case{"\xCF\xCF"
                              "kitAb \xF5 \xCF"
                              "b\xCF \xF5 kitAb\xCF\xCF",
                              "\\arabpar{k1i\\kesh{}t\\kesh{}Ab0 \\latin{ \\arab{b0} } k1itAb0}"}));

TEST(word_buffer, debug_lines_come_before_the_word)
{
    const auto r = filter(arabpar("kAbb"), {"-d"});
    EXPECT_EQ(r.out, "\\arabpar{"
                     "%%DEBUG> buffer[0]: consonant 'k', vowel '', form '1', keshideh 1\n"
                     "%%DEBUG> buffer[1]: consonant 'A', vowel '', form '3', keshideh 0\n"
                     "%%DEBUG> buffer[2]: consonant 'b', vowel '+', form '0', keshideh 0\n"
                     "k1\\kesh{}Ab0+}");
    EXPECT_EQ(r.err, "");
}

TEST(word_buffer, no_debug_line_for_an_empty_buffer)
{
    EXPECT_EQ(filter(arab(" a , "), {"-d"}).out, "\\arab{  , }");
}

TEST(word_buffer, thirty_seventh_letter_starts_a_new_word)
{
    std::string word;
    for (int i = 0; i < 18; ++i) word += "bt";
    std::string first = "b1";
    for (int i = 0; i < 17; ++i) first += "tb";
    first += "t3";
    EXPECT_EQ(filter(arab(word)).out, "\\arab{" + first + "}");
    EXPECT_EQ(filter(arab(word + "ba")).out, "\\arab{" + first + "b0a}");
}

TEST(word_buffer, last_word_at_end_of_input_is_written)
{
    EXPECT_EQ(filter("x \xCFkitAb").out, "x \\arab{k1itAb0");
}

}  // namespace
