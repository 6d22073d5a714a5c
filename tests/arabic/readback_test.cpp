// Every word reads back: the built program writes words made of every pair
// of letters of the table, every letter with every vowel, and every letter
// before a digit; a reader that takes the longest letter code it knows,
// then a form digit, the vowel marks and the elongation, as the macros that
// typeset the output do, must find in each word the letters, forms and
// vowels that the word buffer reports in its debug lines (-d), and after
// the word the text that followed it in the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "letters.hpp"
#include "tavrelin_harness.hpp"

namespace {

using tavrelin::letter_count;
using tavrelin::letters;

struct ReadLetter {
    std::string code;
    int form = -1;
    std::string vowel;
    bool elongated = false;
};

bool operator==(const ReadLetter& a, const ReadLetter& b)
{
    return a.code == b.code && a.form == b.form && a.vowel == b.vowel && a.elongated == b.elongated;
}

std::ostream& operator<<(std::ostream& os, const ReadLetter& l)
{
    return os << l.code << "/" << l.form << "/" << l.vowel << (l.elongated ? "/kesh" : "");
}

// The codes a reader knows, with the form a code without a digit has.
struct Code {
    std::string text;
    int default_form;  // -1: the code is always written with its digit
};

std::vector<Code> known_codes()
{
    std::vector<Code> codes;
    for (std::size_t i = 0; i < letter_count; ++i) {
        const tavrelin::Letter& l = letters[i];
        const int form = l.joining == tavrelin::Joining::right  ? 3
                         : l.joining == tavrelin::Joining::dual ? 2
                                                                : -1;
        codes.push_back({std::string(l.code.view()), form});
        if (i < letter_count &&
            tavrelin::takes_urdu_slash(static_cast<tavrelin::LetterId>(i), 3, true))
            codes.push_back({std::string(l.code.view()) + "/", -1});
    }
    return codes;
}

// Reads the letters of one word from `text`, as far as they go; `rest`
// gets what follows the word.
std::vector<ReadLetter> read_word(std::string_view text, std::string_view& rest)
{
    static const std::vector<Code> codes = known_codes();
    static const std::string_view vowel_chars = "aiuN|=+/";
    static const std::string_view elongation = "\\kesh{}";
    std::vector<ReadLetter> word;
    std::size_t at = 0;
    for (;;) {
        const Code* longest = nullptr;
        for (const Code& c : codes) {
            if (text.substr(at, c.text.size()) == c.text &&
                (longest == nullptr || c.text.size() > longest->text.size()))
                longest = &c;
        }
        if (longest == nullptr) break;
        ReadLetter l;
        l.code = longest->text;
        at += longest->text.size();
        if (at < text.size() && text[at] >= '0' && text[at] <= '3') {
            l.form = text[at] - '0';
            ++at;
        } else {
            l.form = longest->default_form;
        }
        while (at < text.size() && vowel_chars.find(text[at]) != std::string_view::npos)
            l.vowel += text[at++];
        if (text.substr(at, elongation.size()) == elongation) {
            l.elongated = true;
            at += elongation.size();
        }
        word.push_back(l);
    }
    rest = text.substr(at);
    return word;
}

// The letters the word buffer reports in one debug line, "%%DEBUG>
// buffer[i]: consonant 'c', vowel 'v', form 'f', keshideh k".
std::optional<ReadLetter> debug_letter(std::string_view line)
{
    // Codes hold quote marks: each field ends where the next one's name
    // begins.
    const auto between = [&](std::string_view from,
                             std::string_view to) -> std::optional<std::string> {
        const std::size_t start = line.find(from);
        if (start == std::string_view::npos) return std::nullopt;
        const std::size_t end = line.find(to, start + from.size());
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(line.substr(start + from.size(), end - start - from.size()));
    };
    const auto code = between("consonant '", "', vowel '");
    const auto vowel = between("', vowel '", "', form '");
    const auto form = between("', form '", "', keshideh ");
    const auto kesh = between("', keshideh ", "\n");
    if (!code || !vowel || !form || !kesh) return std::nullopt;
    return ReadLetter{*code, std::stoi(*form), *vowel, *kesh == "1"};
}

// One word of the input and the text written after it.
struct Word {
    std::string input;
    std::string after;  // what follows the word, copied
};

std::vector<std::string> spellings()
{
    std::vector<std::string> all;
    for (const tavrelin::LetterRow& row : tavrelin::letter_rows) all.emplace_back(row.spelling);
    return all;
}

std::vector<Word> all_words()
{
    const std::vector<std::string> s = spellings();
    const std::vector<std::string> vowels = {"a", "i", "u", "aN", "iN", "uN", "a|", "a|N", "<>"};
    std::vector<Word> words;
    for (const std::string& x : s) {
        // Every pair, kept apart by the hyphen so that the same letter
        // twice is not merged, and both again before a digit.
        for (const std::string& y : s) {
            words.push_back({x + "-" + y, ""});
            words.push_back({x + "-" + y + "-b", ""});
            words.push_back({x + "-" + y, "1"});
        }
        // Every letter with every vowel, alone, before a letter, doubled.
        for (const std::string& v : vowels) {
            words.push_back({x + v, ""});
            words.push_back({x + v + "t", ""});
            words.push_back({x + x + v, ""});
        }
        // Alone and after a letter, before each digit that is a form.
        for (const char* digit : {"0", "1", "2", "3", "9"}) {
            words.push_back({x, digit});
            words.push_back({"b" + x, digit});
        }
        // After each lam-alif ligature.
        for (const char* alif : {"A", "'a", "'i", "'A", "\"A"}) {
            words.push_back({std::string("l") + alif + "-" + x, ""});
            words.push_back({std::string("bl") + alif + "-" + x, "0"});
        }
    }
    return words;
}

// Runs the program with -d on the words, one per line, in a passage opened
// by `open`, and reads every word back.
void check_words(const std::string& prefix, const std::string& open, const std::string& close)
{
    const std::vector<Word> words = all_words();
    std::string input = prefix + open + "\n";
    for (const Word& w : words) input += w.input + w.after + "\n";
    input += close;
    const auto r = tavrelin_test::run_program(input, {"-d"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The output, line by line: the debug lines of a word, then the word
    // and what followed it.
    std::vector<std::string_view> lines;
    std::string_view out = r.out;
    for (std::size_t from = 0; from < out.size();) {
        const std::size_t end = out.find('\n', from);
        lines.push_back(out.substr(from, end == std::string_view::npos ? end : end - from));
        if (end == std::string_view::npos) break;
        from = end + 1;
    }
    // After the prefix's lines (directives leave them empty) and the
    // opening line.
    std::size_t line = static_cast<std::size_t>(std::count(prefix.begin(), prefix.end(), '\n')) + 1;
    for (const Word& w : words) {
        std::vector<ReadLetter> expected;
        while (line < lines.size() && lines[line].starts_with("%%DEBUG>")) {
            const auto l = debug_letter(std::string(lines[line]) + "\n");
            ASSERT_TRUE(l) << lines[line];
            expected.push_back(*l);
            ++line;
        }
        ASSERT_LT(line, lines.size()) << w.input;
        std::string_view rest;
        const std::vector<ReadLetter> read = read_word(lines[line], rest);
        EXPECT_EQ(read, expected) << prefix << open << w.input << w.after << " written as "
                                  << lines[line];
        EXPECT_EQ(rest, w.after) << w.input << " written as " << lines[line];
        ++line;
    }
}

TEST(Readback, every_pair_of_letters_inline) { check_words("", "\xCF", "\xCF"); }

TEST(Readback, every_pair_of_letters_in_a_paragraph_with_elongations)
{
    check_words("", "\xCF\xCF", "\xCF\xCF");
}

TEST(Readback, every_pair_of_letters_in_urdu_mode)
{
    check_words("#URDU_MODE\n", "\xCF\xCF", "\xCF\xCF");
}

// A word of more than 36 letters is written as two: the last letter of the
// first is followed by the first of the next, with nothing between them.
TEST(Readback, a_word_split_after_its_36th_letter)
{
    const std::vector<std::string> s = spellings();
    std::string input = "\xCF\n";
    std::vector<std::vector<std::string>> expected_codes;
    const auto code_of = [](const std::string& spelling) {
        for (const tavrelin::LetterRow& row : tavrelin::letter_rows)
            if (row.spelling == spelling) return std::string(row.code);
        return std::string("?");
    };
    for (const std::string& x : s) {
        for (const std::string& y : s) {
            std::string word = "b";
            std::vector<std::string> codes = {"b"};
            for (int i = 0; i < 34; ++i) {
                word += "-b";
                codes.push_back("b");
            }
            word += "-" + x + "-" + y;
            codes.push_back(code_of(x));
            codes.push_back(code_of(y));
            input += word + "\n";
            expected_codes.push_back(codes);
        }
    }
    input += "\xCF";
    const auto r = tavrelin_test::run_program(input);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string_view out = r.out;
    out.remove_prefix(std::string_view("\\arab{\n").size());
    for (const auto& codes : expected_codes) {
        const std::size_t end = out.find('\n');
        ASSERT_NE(end, std::string_view::npos);
        std::string_view rest;
        std::vector<std::string> read;
        for (const ReadLetter& l : read_word(out.substr(0, end), rest)) read.push_back(l.code);
        EXPECT_EQ(read, codes) << out.substr(0, end);
        EXPECT_EQ(rest, "");
        out.remove_prefix(end + 1);
    }
}

// The cases found by reading Arabic words, as their output.
TEST(Readback, named_pairs)
{
    struct Case {
        const char* word;
        const char* out;
    };
    for (const Case& c : {
             Case{"Imt-hnAn", "I1mt2hnAn0"}, Case{"mud-hish", "m1ud3h1ish3"}, Case{"s-hm", "s1hm3"},
             Case{"bs-h", "b1s2h3"}, Case{"bk-h", "b1k2h3"}, Case{"bd-h", "b1d3h0"},
             Case{"bz-h", "b1z3h0"}, Case{"bg-h", "b1g2h3"}, Case{"bA-A", "b1A3A0"},
             Case{"blA-A", "b1lA3A0"}, Case{"kitAb", "k1itAb0"},  // nothing ambiguous: as before
         }) {
        EXPECT_EQ(tavrelin_test::filter(tavrelin_test::arab(c.word)).out,
                  std::string("\\arab{") + c.out + "}")
            << c.word;
    }
}

}  // namespace
