// The word buffer's letters, worked out at compile time from the rows of
// the letter table: numbers, written forms and ligatures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "letters.hpp"
#include "tavrelin_harness.hpp"

namespace {

using tavrelin::Joining;
using tavrelin::letter_count;
using tavrelin::LetterId;
using tavrelin::letters;
using tavrelin::no_letter;

// The index into Letter::forms for a letter joined before and after.
std::size_t joins(bool before, bool after) { return 2 * std::size_t{before} + std::size_t{after}; }

// Searches the table in order and returns the index of the first letter whose code matches. A code
// that is not found gives no_letter, which can still index the table, so callers assert on the
// result before they use it.
LetterId letter_with_code(std::string_view code)
{
    for (std::size_t i = 0; i < letter_count; ++i) {
        if (letters[i].code.view() == code) return static_cast<LetterId>(i);
    }
    return no_letter;
}

TEST(Letters, every_row_has_the_letter_of_its_code)
{
    std::set<std::string> codes;
    for (const tavrelin::LetterRow& row : tavrelin::letter_rows) {
        codes.emplace(row.code);
        const LetterId id = letter_with_code(row.code);
        ASSERT_NE(id, no_letter) << row.spelling;
        EXPECT_EQ(letters[id].joining, row.joining) << row.spelling;
        // The scanner's rules look a letter up from its spelling.
        const auto* text = reinterpret_cast<const unsigned char*>(row.spelling.data());
        EXPECT_EQ(tavrelin::letter_of_text(text, row.spelling.size()), id) << row.spelling;
    }
    // One letter for each code and one ligature for each of the five alifs.
    EXPECT_EQ(letter_count, codes.size() + 5);
    EXPECT_EQ(letters[tavrelin::lam].code.view(), "l");
    const auto* quote_a = reinterpret_cast<const unsigned char*>("\"A");
    EXPECT_EQ(tavrelin::letter_of_text(quote_a, 2), letter_with_code("AA"));
}

// The Arabic letters typed with -utf8: each character of the table stands
// for the first row that names it; other characters for no letter.
TEST(Letters, each_arabic_character_reads_as_the_first_row_naming_it)
{
    std::set<char32_t> seen;
    for (const tavrelin::LetterRow& row : tavrelin::letter_rows) {
        ASSERT_GE(row.unicode, 0x0600u) << row.spelling;
        ASSERT_LE(row.unicode, 0x06FFu) << row.spelling;
        if (!seen.insert(row.unicode).second) continue;
        EXPECT_EQ(tavrelin::letter_of_unicode(row.unicode), letter_with_code(row.code))
            << row.spelling;
    }
    for (const char32_t other : {0x0600u, 0x0620u, 0x0660u, 0x00CFu, 0x0041u})
        EXPECT_EQ(tavrelin::letter_of_unicode(other), no_letter) << static_cast<unsigned>(other);
    // Where two spellings stand for one character, the first wins.
    EXPECT_EQ(tavrelin::letter_of_unicode(0x0629), letter_with_code("\"h"));
    EXPECT_EQ(tavrelin::letter_of_unicode(0x064A), letter_with_code("I"));
}

TEST(Letters, codes_that_are_no_spelling_have_no_letter)
{
    const auto* text = reinterpret_cast<const unsigned char*>("ao");
    EXPECT_EQ(tavrelin::letter_of_text(text, 1), no_letter);
    EXPECT_EQ(tavrelin::letter_of_text(text, 2), no_letter);
    EXPECT_EQ(tavrelin::letter_of_text(reinterpret_cast<const unsigned char*>("abc"), 3),
              no_letter);
    // A number past the table's letters is written as nothing.
    EXPECT_TRUE(letters[no_letter].forms[0][joins(true, false)].empty());
}

// A letter of one character followed by any byte that is no part of its
// spelling: a high byte is written ahead of the word, and the letter stays
// itself (its spelling's letter is looked up with the byte after it).
TEST(Letters, a_single_character_letter_is_itself_before_any_high_byte)
{
    for (const tavrelin::LetterRow& row : tavrelin::letter_rows) {
        if (row.spelling.size() != 1) continue;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            if (byte == 0xCF || byte == 0xF5) continue;  // the escapes
            const std::string high(1, static_cast<char>(byte));
            std::string input = "\xCF";
            input.append(row.spelling);
            input += high;
            input += "\xCF";
            std::string expected = "\\arab{";
            expected += high;
            expected.append(row.code);
            expected += "0}";
            EXPECT_EQ(tavrelin_test::filter(input).out, expected)
                << row.spelling << " before byte " << byte;
        }
    }
}

// The four written forms expected for one code. They map to the indices of joins(): isolated 0,
// initial 1, final 2 and medial 3.
struct FormCase {
    const char* code;
    bool urdu;
    const char* isolated;
    const char* initial;
    const char* medial;
    const char* final_form;
};

class WrittenForms : public testing::TestWithParam<FormCase> {};

// One form of a letter goes without a digit: for "b" it is the medial one, for "A" the final one.
TEST_P(WrittenForms, digit_unless_the_default_of_the_class)
{
    const FormCase& c = GetParam();
    const LetterId id = letter_with_code(c.code);
    ASSERT_NE(id, no_letter);
    // The second set of forms is the Urdu one. Among these cases it shows in the final "h", which
    // is "h3" without it and "h/3" with it.
    const auto& forms = letters[id].forms[c.urdu ? 1 : 0];
    EXPECT_EQ(forms[joins(false, false)].view(), c.isolated);
    EXPECT_EQ(forms[joins(false, true)].view(), c.initial);
    EXPECT_EQ(forms[joins(true, true)].view(), c.medial);
    EXPECT_EQ(forms[joins(true, false)].view(), c.final_form);
}

INSTANTIATE_TEST_SUITE_P(letters, WrittenForms,
                         testing::Values(FormCase{"b", false, "b0", "b1", "b", "b3"},
                                         FormCase{"A", false, "A0", "A1", "A2", "A"},
                                         FormCase{"h", false, "h0", "h1", "h", "h3"},
                                         FormCase{"h", true, "h0", "h1", "h", "h/3"},
                                         FormCase{"I/", false, "I/0", "I/1", "I/", "I/3"},
                                         FormCase{"lA", false, "lA0", "lA1", "lA2", "lA"},
                                         FormCase{"lAA", true, "lAA0", "lAA1", "lAA2", "lAA"},
                                         // The hamza joins neither side.
                                         FormCase{"x", false, "x0", "x0", "x0", "x0"}));

// Covers both directions, so a ligature given to a wrong letter fails as surely as a missing one.
TEST(Letters, each_alif_has_its_ligature_and_no_other_letter_has_one)
{
    for (std::size_t i = 0; i < letter_count; ++i) {
        const std::string_view code = letters[i].code.view();
        const bool alif =
            code == "A" || code == "'a" || code == "'i" || code == "'A" || code == "AA";
        if (!alif) {
            EXPECT_EQ(letters[i].ligature, no_letter) << code;
            continue;
        }
        ASSERT_NE(letters[i].ligature, no_letter) << code;
        // The ligature field is itself an index into the same table, hence the assertion before it
        // is followed.
        const tavrelin::Letter& ligature = letters[letters[i].ligature];
        // The ligature's code is "l" before the alif's own: "AA" leads to "lAA".
        std::string expected = "l";
        expected.append(code);
        EXPECT_EQ(ligature.code.view(), expected);
        EXPECT_EQ(ligature.joining, Joining::right);
    }
}

}  // namespace
