// The built program on generated inputs, against outputs recorded once:
// tokens of every kind placed across the input buffer's boundaries (its
// read size and its initial size, InputBuffer::read_size and initial_size)
// at every offset inside them, inputs that end inside such a token, and longer
// mixed documents. The recorded file
// holds, for each case, a hash of standard output, of standard error, and
// of their UTF-8 forms, and the exit status. With -utf8 the program must
// give on the UTF-8 form of an input the UTF-8 form of what it gives on the
// input itself.
//
// To record the file anew with a given program:
//   TAVRELIN_RECORD_WITH=path/to/tavrelin tavrelin_tests --gtest_filter='comparison.*'
// which writes it to the source tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "input_buffer.hpp"
#include "latin1.hpp"
#include "tavrelin_harness.hpp"

namespace {

using tavrelin_test::utf8_of_latin1;

// Both sizes come from the program's own header, so the cases move with them. They are also part
// of the case names: after a change of either, the recorded file no longer matches and has to be
// recorded anew.
constexpr std::size_t read_size = tavrelin::InputBuffer::read_size;
constexpr std::size_t initial_size = tavrelin::InputBuffer::initial_size;

struct Case {
    std::string group;  // the token's name and where it lies, or "random"
    // Key of the case in the recorded file. It has to be unique and free of spaces, since
    // read_fixture takes it as the first word of a line.
    std::string name;
    std::string input;
    std::vector<std::string> args;
};

struct Recorded {
    // The two utf8 hashes are of the plain run's output converted to UTF-8, not of the output of a
    // run with -utf8.
    std::uint64_t out = 0, err = 0, utf8_out = 0, utf8_err = 0;
    int status = 0;
};

// 64-bit FNV-1a; the multiplication wraps modulo 2^64 by design, and empty output hashes to the
// starting value.
std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        // Without the cast, a byte such as 0xCF would be sign-extended where char is signed, and
        // the hashes would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// A token, and the text it follows: Latin text ending in a line feed, or an
// open Arabic passage.
struct Token {
    const char* name;
    std::string text;
    bool arabic;
};

const std::vector<Token>& tokens()
{
    // Some literals are split after a hex escape because the escape takes every hex digit that
    // follows: "\xA7b" would be read as one character, not as 0xA7 and "b". A changed text or name
    // here changes the cases and calls for a new recording.
    static const std::vector<Token> list{
        {"comment_line", "% a comment \xCF with escapes \xF5\n", false},
        {"define_arabic",
         "#DEFINE ARABIC   \xA7 rest \xA7"
         "b\xA7\n",
         false},
        {"define_latin",
         "#DEFINE LATIN \xA8\n\xCF"
         "b\xA8x\xA8\xCF\n",
         false},
        {"define_other", "#DEFINE FOO bar baz\n", false},
        {"define_space_only", "#DEFINE \nswallowed line\n", false},
        {"urdu_mode",
         "#URDU_MODE\n\xCF"
         "bh\xCF\n",
         false},
        {"no_keshideh", "#NO_KESHIDEH_MODE\n", false},
        {"arabpar_pair",
         "\xCF\xCF"
         "kitAb\xCF\xCF",
         false},
        {"high_then_escape",
         "\xE9\xCF"
         "b\xCF",
         false},
        {"latin_run", "plain latin text of a line", false},
        {"label", "\\label{sec:one}", true},
        {"label_unclosed", "\\label{sec:one \\label{x", true},
        {"ref", "\\ref{s:1}\\pageref{p}", true},
        {"cite_brackets", "\\cite[p. 2]{ibn}", true},
        {"cite_brackets_unclosed", "\\cite[p. 2]x\\cite[q]{y", true},
        {"begin_env", "\\begin{table}\\end{table*}", true},
        {"control_word", "\\textbf\\\\", true},
        {"number", "12.345 -7,5 +5 1,2,3", true},
        {"word", "kitAb", true},
        {"long_spellings", "a|N dh -\"A 'i sh <> ||a", true},
        {"math", "$x+1 \xCF % $ not closed\n y$", true},
        {"display_math", "$$y$$", true},
        {"latin_insertion", "\xF5latin words\xF5", true},
        {"latin_pair", "b\xF5\xF5t", true},
        {"close_pair", "b\xCF\xCF", true},
        {"long_word", std::string(40, 'b') + "a" + std::string(37, 't'), true},
    };
    return list;
}

// Padding of `size` bytes: Latin text ending in a line feed, or an Arabic
// passage opened at the start and filled with words and spaces.
std::string padding(std::size_t size, bool arabic)
{
    std::string text = arabic ? "\xCF" : "";
    const std::string filler = arabic ? "kalb " : "words ";
    while (text.size() + filler.size() < size) text += filler;
    // The strict < in the loop leaves room for the closing byte. For 20 bytes of Latin text, three
    // fillers give 18, one 'x' makes 19 and the line feed 20. The size must be at least 1, or 2
    // for Arabic, whose text starts with one byte already; below that the unsigned subtraction
    // wraps.
    text.append(size - text.size() - 1, arabic ? ' ' : 'x');
    text += arabic ? ' ' : '\n';
    return text;
}

// Documents of random fragments, some tens of KiB each.
std::string random_document(unsigned seed)
{
    static const std::vector<std::string> fragments{"the text ",
                                                    "\xCF",
                                                    "\xCF\xCF",
                                                    "\xF5",
                                                    "\xE9",
                                                    "\n",
                                                    "kitAb ",
                                                    "yawm ",
                                                    "salAm",
                                                    "bb",
                                                    "b-b",
                                                    "l'a",
                                                    "12",
                                                    "3.5",
                                                    "$x$",
                                                    "$$",
                                                    "\\label{a}",
                                                    "\\label{",
                                                    "\\cite[x]{y}",
                                                    "\\ref{",
                                                    "}",
                                                    "%",
                                                    "% comment\n",
                                                    "#URDU_MODE\n",
                                                    "#KESHIDEH_MODE\n",
                                                    "#DEFINE ",
                                                    "||",
                                                    "a|N",
                                                    "<>",
                                                    "\\begin{x}",
                                                    "'",
                                                    "\"A",
                                                    "-",
                                                    " ",
                                                    ",",
                                                    std::string(1, '\0'),
                                                    "\xFF"};
    // A linear congruential generator written out here, so that a seed gives the same document on
    // every platform, as the recorded hashes require. Overflow wraps and is part of the method.
    std::uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
    std::string text;
    // Between 20000 and 49999 bytes: seed 1 gives 20977, seed 31 gives 20000 + 30287 % 30000 =
    // 20287. The last fragment may carry the text a little past that.
    const std::size_t size = 20000 + seed * 977 % 30000;
    while (text.size() < size) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift drops the low bits, which repeat with short periods in such a generator. The
        // index depends on the number of fragments, so adding one changes the random documents.
        text += fragments[(state >> 33) % fragments.size()];
    }
    return text;
}

// Builds the whole list afresh on each call, with the same content each time; recording and
// checking both rely on that.
std::vector<Case> cases()
{
    std::vector<Case> list;
    for (const Token& t : tokens())
        for (const std::size_t boundary : {read_size, initial_size})
            for (std::size_t k = 0; k <= t.text.size(); ++k) {
                // k is the number of token bytes before the boundary. With "kitAb" and k = 2, "ki"
                // ends the stretch before it and "tAb" starts the next; k = 0 starts the token on
                // the boundary and k = 5 ends it there.
                Case c;
                c.group = std::string(t.name) + "_" + std::to_string(boundary);
                c.name = std::string(t.name) + "_at_" + std::to_string(boundary) + "_minus_" +
                         std::to_string(k);
                // The text after the token lets a wrong state left behind by it show in the
                // output.
                c.input = padding(boundary - k, t.arabic) + t.text + " kalb 12 end\xCF\n";
                list.push_back(c);
            }
    // The input ends inside the token, just past the first read.
    for (const Token& t : tokens())
        for (std::size_t j = 1; j < t.text.size(); ++j) {
            Case c;
            c.group = std::string(t.name) + "_cut";
            c.name = std::string(t.name) + "_cut_after_" + std::to_string(j);
            // Three bytes of the token fit below read_size: a cut after 5 leaves two beyond it,
            // while a cut after 1 to 3 stays within it. The loop stops one short of the full
            // length, so the token is never whole.
            c.input = padding(read_size - 3, t.arabic) + t.text.substr(0, j);
            list.push_back(c);
        }
    for (unsigned seed = 1; seed <= 60; ++seed) {
        Case c{"random", "random_" + std::to_string(seed), random_document(seed), {}};
        // Seeds 3, 6, up to 60 run with -d, which makes 20 of the 60 documents; the token cases
        // run without arguments.
        if (seed % 3 == 0) c.args = {"-d"};
        list.push_back(c);
    }
    return list;
}

const std::string fixture_path = TAVRELIN_FIXTURE_DIR "/comparison.txt";

// A file that cannot be opened gives an empty table rather than an error here; the tests then fail
// on the missing names. Of two lines with the same name, the later one counts.
std::map<std::string, Recorded> read_fixture()
{
    std::map<std::string, Recorded> table;
    std::ifstream in(fixture_path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        Recorded r;
        // The hashes are written in hex and the status in decimal, hence the switch back: without
        // std::dec a status of 10 would be read as 16.
        fields >> name >> std::hex >> r.out >> r.err >> r.utf8_out >> r.utf8_err >> std::dec >>
            r.status;
        table[name] = r;
    }
    return table;
}

// Runs the program once on a case. For the UTF-8 form both the input is converted and -utf8 is
// added after the case's own arguments.
test_support::ChildResult run(const std::string& program, const Case& c, bool utf8)
{
    test_support::ChildJob job;
    job.program = program;
    job.args = c.args;
    if (utf8) job.args.push_back("-utf8");
    job.stdin_text = utf8 ? utf8_of_latin1(c.input) : c.input;
    return test_support::run_child(job);
}

// Runs the recorder without -utf8 only and converts its output for the UTF-8 hashes, so the given
// program need not know that option. Opening the file empties it, so an interrupted recording
// leaves it incomplete.
void record_with(const char* recorder)
{
    std::ofstream out(fixture_path);
    out << "# case, then hashes (FNV-1a) of stdout, stderr, their UTF-8 forms; status\n";
    for (const Case& c : cases()) {
        const auto r = run(recorder, c, false);
        out << c.name << ' ' << std::hex << fnv1a(r.out) << ' ' << fnv1a(r.err) << ' '
            << fnv1a(utf8_of_latin1(r.out)) << ' ' << fnv1a(utf8_of_latin1(r.err)) << std::dec
            << ' ' << r.exit_code << '\n';
    }
}

// Doubles as the recorder: with the environment variable set it rewrites the file and skips the
// check. Otherwise equal counts, together with every case name being found, mean that the file has
// no leftover entries either.
TEST(comparison, every_case_is_recorded)
{
    if (const char* recorder = std::getenv("TAVRELIN_RECORD_WITH")) {
        record_with(recorder);
        GTEST_SKIP() << "recorded " << fixture_path << " with " << recorder;
    }
    const auto recorded = read_fixture();
    const auto all = cases();
    EXPECT_EQ(recorded.size(), all.size()) << "the recorded file does not match the cases";
    for (const Case& c : all) EXPECT_EQ(recorded.count(c.name), 1u) << c.name;
}

class ComparisonGroup : public testing::TestWithParam<std::string> {};

TEST_P(ComparisonGroup, outputs_are_the_recorded_ones)
{
    // The comparison would otherwise read a file that is being recorded in the same run, and test
    // the built program against it.
    if (std::getenv("TAVRELIN_RECORD_WITH") != nullptr) GTEST_SKIP() << "recording";
    const auto recorded = read_fixture();
    std::size_t ran = 0;
    for (const Case& c : cases()) {
        if (c.group != GetParam()) continue;
        ++ran;
        const auto it = recorded.find(c.name);
        // Ends the test here, since the entry is dereferenced next. The checks below are EXPECT,
        // so one differing case does not hide the others of its group.
        ASSERT_NE(it, recorded.end()) << c.name;
        const Recorded& want = it->second;
        const auto bytes = run(TAVRELIN_PROGRAM, c, false);
        EXPECT_EQ(fnv1a(bytes.out), want.out) << c.name;
        EXPECT_EQ(fnv1a(bytes.err), want.err) << c.name;
        EXPECT_EQ(bytes.exit_code, want.status) << c.name;
        const auto utf8 = run(TAVRELIN_PROGRAM, c, true);
        EXPECT_EQ(fnv1a(utf8.out), want.utf8_out) << c.name << " with -utf8";
        EXPECT_EQ(fnv1a(utf8.err), want.utf8_err) << c.name << " with -utf8";
        // Compared with the same recorded status as the plain run: -utf8 must not change the exit
        // status.
        EXPECT_EQ(utf8.exit_code, want.status) << c.name << " with -utf8";
    }
    // Without this, a group whose name matches no case would pass without running anything.
    EXPECT_GT(ran, 0u) << "no case in " << GetParam();
}

// Spells the names just as cases() does for Case::group. A new kind of case needs its group here
// too, or no parameterized test runs it.
std::vector<std::string> groups()
{
    std::vector<std::string> names;
    for (const Token& t : tokens()) {
        // The two sizes have to differ: equal ones would give duplicate test names, which
        // GoogleTest refuses, and duplicate keys in the recorded file.
        for (const std::size_t boundary : {read_size, initial_size})
            names.push_back(std::string(t.name) + "_" + std::to_string(boundary));
        names.push_back(std::string(t.name) + "_cut");
    }
    names.emplace_back("random");
    return names;
}

// The group serves as the test's name suffix, where GoogleTest accepts only letters, digits and
// underscores; token names have to keep to these.
std::string group_name(const testing::TestParamInfo<std::string>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(cases, ComparisonGroup, testing::ValuesIn(groups()), group_name);

}  // namespace
