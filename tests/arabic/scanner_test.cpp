// The scanner's modes, directives and escapes, by running the built program:
// exact standard output, standard error and exit status for each input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "child_process.hpp"
#include "input_buffer.hpp"
#include "tavrelin_harness.hpp"
#include "temp_dir.hpp"

namespace {

using tavrelin_test::run_program;

// One run of the program: what goes in and what must come out. The last three members have
// defaults, so a case that succeeds silently without options gives only name, input and output.
// The texts are std::string because some of them hold NUL bytes.
struct ScanCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its suite.
    const char* name;
    std::string input;
    std::string out;
    std::vector<std::string> args = {};
    std::string err = "";
    int status = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScanCase. Without it a failure would print the bytes of the structure.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ProgramRun : public testing::TestWithParam<ScanCase> {};

// Compares all three results even when the first one differs, since the error text often explains
// a wrong output.
TEST_P(ProgramRun, writes_exactly)
{
    const ScanCase& c = GetParam();
    const auto r = run_program(c.input, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
}

// Names each case after its name member in place of GoogleTest's running number, so that one case
// can be picked by a filter.
std::string case_name(const testing::TestParamInfo<ScanCase>& info) { return info.param.name; }

// Built from a count and a character: a literal "\0" converted to a string would stop at the NUL
// and be empty.
const std::string nul(1, '\0');

// A directive that is recognised disappears but leaves its line feed, hence the outputs that begin
// with "\n". Its effect shows in the word after it: a final h becomes "h/3" after #URDU_MODE and
// stays "h3" when the directive stands in mid-line. In a paragraph opened by two escapes, "kitAb"
// gets \kesh{} between letters until #NO_KESHIDEH_MODE, and then comes out as "k1itAb0". Once
// ARABIC is defined as \xA7, \xCF is plain text.
INSTANTIATE_TEST_SUITE_P(
    directives, ProgramRun,
    testing::Values(ScanCase{"urdu_at_line_start",
                             "#URDU_MODE\n\xCF"
                             "bh\xCF",
                             "\n\\arab{b1h/3}"},
                    ScanCase{"urdu_mid_line_is_text",
                             "x #URDU_MODE\n\xCF"
                             "bh\xCF",
                             "x #URDU_MODE\n\\arab{b1h3}"},
                    ScanCase{"directive_in_arabic_mode_ends_word_keeps_line_feed",
                             "\xCF\xCF"
                             "kitAb\n#NO_KESHIDEH_MODE\nkitAb\xCF\xCF",
                             "\\arabpar{k1i\\kesh{}t\\kesh{}Ab0\n\nk1itAb0}"},
                    ScanCase{"directive_in_latin_insertion",
                             "\xCF\xF5\n#URDU_MODE\n\xF5"
                             "bh\xCF",
                             "\\arab{\\latin{\n\n}b1h/3}"},
                    ScanCase{"define_arabic_rest_of_line_is_text",
                             "#DEFINE ARABIC  \xA7 x\n\xA7"
                             "bb\xA7\xCF",
                             " x\n\\arab{b0+}\xCF"},
                    ScanCase{"define_arabic_without_character_is_copied",
                             "#DEFINE ARABIC   \n#DEFINE ARABIC\n\xCF"
                             "b\xCF",
                             "#DEFINE ARABIC   \n#DEFINE ARABIC\n\\arab{b0}"},
                    ScanCase{"define_latin_at_line_end",
                             "#DEFINE LATIN \xA8\n\xCF"
                             "b\xA8x\xA8"
                             "b\xCF",
                             "\n\\arab{b0\\latin{x}b0}"},
                    // With more text after the character the whole line is dropped and the
                    // Latin escape stays; the unknown byte comes out ahead of the word.
                    ScanCase{"define_latin_with_more_text_is_dropped",
                             "#DEFINE LATIN \xA8 more\n\xCF"
                             "b\xA8\xCF",
                             "\n\\arab{\xA8"
                             "b0}"},
                    ScanCase{"define_other_is_dropped", "#DEFINE FOO bar\nx", "\nx"},
                    ScanCase{"define_space_only_swallows_next_line", "#DEFINE \nnext line\nthird",
                             "\nthird"},
                    ScanCase{"comment_line_protects_escapes",
                             "% \xCF"
                             "b\n\xCF\n% \xCF kitAb\nb\xCF",
                             "% \xCF"
                             "b\n\\arab{\n% \xCF kitAb\nb0}"},
                    ScanCase{"percent_mid_line_does_not_protect",
                             "x % \xCF"
                             "b % kitAb\xCF",
                             "x % \\arab{b0 % k1itAb0}"}),
    case_name);

// In Latin text one Arabic escape opens \arab{ and two open \arabpar{; inside Arabic a pair closes
// the group just once. A word is held back until something ends it, and a high byte without a
// meaning does not end it. Such bytes therefore come out ahead of the word: b, \xF5\xF5, t gives
// the two bytes and then "b1t3", with the letters still joined. A dollar sign does end the word,
// so "b0" stands before it.
INSTANTIATE_TEST_SUITE_P(
    escapes, ProgramRun,
    testing::Values(ScanCase{"three_arabic_escapes",
                             "\xCF\xCF\xCF"
                             "x",
                             "\\arabpar{}x"},
                    ScanCase{"other_high_byte_then_two_escapes", "\xE9\xCF\xCF", "\xE9\\arab{}"},
                    ScanCase{"doubled_other_high_bytes_are_copied", "\xE9\xE9\xE9", "\xE9\xE9\xE9"},
                    ScanCase{"escape_then_other_high_byte",
                             "\xCF\xE9"
                             "b\xCF",
                             "\\arab{\xE9"
                             "b0}"},
                    ScanCase{"byte_ff_in_every_mode",
                             "\xFF\x0C\xFF\xFF\xCF"
                             "b\xFF\xFF\xFF$\xFF$\xF5\xFF\xF5\xCF",
                             "\xFF\x0C\xFF\xFF\\arab{\xFF\xFF\xFF"
                             "b0$\xFF$\\latin{\xFF}}"},
                    ScanCase{"latin_escape_means_nothing_in_latin_text",
                             "a\xF5"
                             "b\xF5\xF5",
                             "a\xF5"
                             "b\xF5\xF5"},
                    ScanCase{"latin_pair_in_arabic_mode_is_copied_and_keeps_the_word",
                             "\xCF"
                             "b\xF5\xF5t\xCF",
                             "\\arab{\xF5\xF5"
                             "b1t3}"},
                    ScanCase{"latin_insertion",
                             "\xCF"
                             "kitAb \xF5"
                             "word\xF5 b\xCF",
                             "\\arab{k1itAb0 \\latin{word} b0}"},
                    ScanCase{"latin_pair_closes_insertion", "\xCF\xF5x\xF5\xF5\xCF",
                             "\\arab{\\latin{x}}"},
                    ScanCase{"arabic_pair_in_insertion_opens_paragraph",
                             "\xCF\xF5\xCF\xCF"
                             "b\xCF\xF5\xCF",
                             "\\arab{\\latin{\\arabpar{b0}}}"},
                    ScanCase{"same_escapes_act_as_arabic",
                             "\xCF"
                             "b\xCFx",
                             "\\arab{b0}x",
                             {"-latin", "\xCF"}},
                    ScanCase{"arabic_escape_from_option",
                             "\xA4"
                             "b\xA4\xCF",
                             "\\arab{b0}\xCF",
                             {"-arabic", "\xA4"}},
                    ScanCase{"escape_below_0x80_never_switches", "@b@", "@b@", {"-arabic", "@"}},
                    ScanCase{"doubled_escape_closes_once",
                             "\xCF"
                             "b\xCF\xCF"
                             "x",
                             "\\arab{b0}x"}),
    case_name);

// Numbers show the finest rules. A lone digit is written bare, while a longer number is wrapped in
// \beginL and \endL{}. A number takes at most one comma or point here: "1,2,3" is split into a
// wrapped "1,2" and a bare ",3". A minus sign goes inside the wrapping, as in "-12". Inside math
// even \xCF and a percent sign are copied, and "\begin{table*}" is not copied as a whole because
// of the star, so its t becomes "t1".
INSTANTIATE_TEST_SUITE_P(
    arabic_mode, ProgramRun,
    testing::Values(
        ScanCase{"math_is_copied_with_its_comments", "\xCF$x\xCF% $ y\n$b\xCF",
                 "\\arab{$x\xCF% $ y\n$b0}"},
        ScanCase{"display_math",
                 "\xCF"
                 "b$$ab$$b\xCF",
                 "\\arab{b0$$ab$$b0}"},
        ScanCase{"begin_with_letters_is_copied", "\xCF\\begin{table}b\xCF",
                 "\\arab{\\begin{table}b0}"},
        ScanCase{"begin_with_star_is_transliterated", "\xCF\\begin{table*}\xCF",
                 "\\arab{\\begin{t1able*}}"},
        ScanCase{"references_are_copied", "\xCF\\ref{s:1}\\cite[p. 2]{ibn}\\label{x}b\\\\t\xCF",
                 "\\arab{\\ref{s:1}\\cite[p. 2]{ibn}\\label{x}b0\\\\t}"},
        ScanCase{"numbers",
                 "\xCF"
                 "7 12 1,2,3 +5 -12 .5 b3.25\xCF",
                 "\\arab{7 \\beginL12\\endL{} \\beginL1,2\\endL{},3 +5 \\beginL-12\\endL{} .5 "
                 "b0\\beginL3.25\\endL{}}"},
        ScanCase{"nul_bytes_are_ordinary",
                 "a" + nul +
                     "\xCF"
                     "b" +
                     nul + "b\xCF",
                 "a" + nul + "\\arab{b0" + nul + "b0}"},
        ScanCase{"open_modes_are_not_closed_at_end",
                 "\xCF"
                 "b \xF5x",
                 "\\arab{b0 \\latin{x"},
        ScanCase{"empty_input", "", ""}),
    case_name);

// The input ends inside a token that could have grown longer: the longest
// match so far decides, and nothing more is written than for that text.
INSTANTIATE_TEST_SUITE_P(
    end_of_input, ProgramRun,
    testing::Values(ScanCase{"directive_prefix", "#U", "#U"},
                    ScanCase{"define_prefix", "#DEFINE ARA", "#DEFINE ARA"},
                    ScanCase{"define_without_character", "#DEFINE ARABIC ", "#DEFINE ARABIC "},
                    ScanCase{"directive_prefix_in_arabic_mode", "\xCF\n#NO_KESH",
                             "\\arab{\n#NO_KE0S1H3"},
                    ScanCase{"unclosed_label", "\xCF\\label{x", "\\arab{\\label{x0"},
                    ScanCase{"cite_without_braces", "\xCF\\cite[x]", "\\arab{\\cite[x0]"},
                    ScanCase{"vowel_with_bar",
                             "\xCF"
                             "a|",
                             "\\arab{"},
                    ScanCase{"one_digit",
                             "\xCF"
                             "1",
                             "\\arab{1"},
                    ScanCase{"two_digits",
                             "\xCF"
                             "12",
                             "\\arab{\\beginL12\\endL{}"},
                    ScanCase{"dollar", "\xCF$", "\\arab{$"},
                    ScanCase{"display_math_open", "\xCF$$x", "\\arab{$$x"},
                    ScanCase{"last_word",
                             "\xCF"
                             "kitA",
                             "\\arab{k1itA"},
                    ScanCase{"escape_pair", "\xCF\xCF", "\\arabpar{"},
                    ScanCase{"other_high_byte", "\xE9", "\xE9"}),
    case_name);

// Alternates the two escapes so that each byte opens one more level: a second \xCF straight after
// the first would make a pair, and \xF5 has no effect outside Arabic mode. A count of 3 gives
// \xCF\xF5\xCF.
std::string openings(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += i % 2 == 0 ? "\xCF" : "\xF5";
    return text;
}

// The output that openings() with the same count must produce, one opening for each byte and no
// closing braces.
std::string opened(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += i % 2 == 0 ? "\\arab{" : "\\latin{";
    return text;
}

// The largest depth that works. The groups stay open at the end of the input, which is not an
// error.
TEST(mode_stack, thirty_two_openings_are_accepted)
{
    const auto r = run_program(openings(32) + "x");
    EXPECT_EQ(r.out, opened(32) + "x");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The word and the space keep the first two openings apart from the rest. The first \xCF is
// written out by hand, so substr(1) drops it from the 32, and the \xCF after them is the 33rd.
TEST(mode_stack, thirty_third_opening_ends_the_run_with_failure)
{
    const auto r = run_program("a\xCF"
                               "b " +
                               openings(32).substr(1) +
                               "\xCF"
                               "rest");
    // Skips the six characters of the first "\arab{", already written ahead of "b0". What was
    // produced before the failure is still delivered, and nothing of "rest" follows it.
    EXPECT_EQ(r.out, "a\\arab{b0 " + opened(32).substr(6));
    EXPECT_EQ(r.err, "ERROR: The stack of states is full!! I quit...");
    EXPECT_EQ(r.status, 1);
}

TEST(scanner_failure, unreadable_input_is_fatal)
{
    // A directory as standard input: open succeeds, read fails (EISDIR).
    const auto r = tavrelin_test::run_program_with({"/", "", 0});
    EXPECT_EQ(r.out, "");
    // Nothing but this message is written, and the status tells a caller that the empty output is
    // no result.
    EXPECT_EQ(r.err, "input in flex scanner failed\n");
    EXPECT_EQ(r.status, 1);
}

// The output itself is lost, so only the message and the status can be checked. Without them a
// full disk would look like success.
TEST(scanner_failure, failed_output_write_is_reported)
{
    // /dev/full refuses every write with ENOSPC.
    const auto r = tavrelin_test::run_program_on(std::string(200000, 'x'), {"", "/dev/full", 0});
    EXPECT_EQ(r.err, "\n Cannot write the output: I quit...\n");
    EXPECT_EQ(r.status, 1);
}

TEST(scanner, very_long_token_passes_whole_in_linear_time)
{
    // 16 MiB in one comment line, one token, many times the input buffer's
    // room. Refilling a read's worth at a time and rescanning the token
    // after each refill would take minutes (the test's timeout catches
    // that); it is written as it is read.
    std::string comment = "%";
    // The shift gives 16777216 bytes, all on one line.
    comment.append(16u << 20, 'x');
    comment += '\n';
    const auto r = run_program(comment + "\xCF"
                                         "b\xCF");
    // Compares inside EXPECT_TRUE so that a failure reports a size and does not print two strings
    // of 16 MiB.
    EXPECT_TRUE(r.out == comment + "\\arab{b0}")
        << "output of " << r.out.size() << " bytes differs";
    EXPECT_EQ(r.status, 0);
}

TEST(scanner, unclosed_references_are_not_tried_again_over_the_line)
{
    // Each unclosed reference fails to match for want of its closing brace
    // (or bracket) on the line; trying every one of them again up to the
    // line end would take minutes here (the test's timeout catches that).
    for (const std::string unit :
         {"\\label{", "\\ref{", "\\pageref{", "\\cite{", "\\cite[x]{", "\\cite[x"}) {
        // The line stays within the longest token the program holds: each
        // reference is tried up to the line end.
        std::string line;
        while (line.size() + std::string_view(unit).size() < tavrelin::InputBuffer::max_token_size)
            line += unit;
        // The letter x of "\\cite[x" is a word of its own: "x0".
        std::string expected;
        for (const char c : line) expected += c == 'x' ? std::string("x0") : std::string(1, c);
        const auto r = run_program("\xCF" + line + "\nb\xCF");
        EXPECT_TRUE(r.out == "\\arab{" + expected + "\nb0}") << unit << ": output differs";
        EXPECT_EQ(r.status, 0);
    }
}

// The failed attempts on the first line must not affect the second. There c, y and z are copied
// untouched, while on the first line the x is a word and becomes "x0". The lone vowel a after the
// first brace is written as nothing.
TEST(scanner, reference_closed_after_unclosed_ones_is_still_copied_whole)
{
    const auto r = run_program("\xCF\\label{a \\cite[x] b\n\\label{c}\\cite[y]{z}ba\xCF");
    EXPECT_EQ(r.out, "\\arab{\\label{ \\cite[x0] b0\n\\label{c}\\cite[y]{z}b0a}");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_can_be_limited = false;  // the sanitizer reserves terabytes
#else
// The tests that run the program under a 64 MiB limit read this and skip themselves when it is
// false.
constexpr bool address_space_can_be_limited = true;
#endif

// Shows that a token which is copied unchanged does not have to fit in memory, in contrast to a
// reference.
TEST(scanner, copied_tokens_need_no_room_of_their_own)
{
    if (!address_space_can_be_limited) GTEST_SKIP() << "address space cannot be limited here";
    // 64 MiB of comment line and 64 MiB of plain text run in an address
    // space of 64 MiB: they are written as they are read.
    const test_support::TempDir dir("tavrelin-test");
    // The comment line and the text line are each as large as the whole limit, so holding either
    // of them in full would fail.
    std::string comment = "%";
    comment.append(64u << 20, 'c');
    comment += '\n';
    const std::string text = std::string(64u << 20, 't') + "\n";
    // The Arabic word at the end proves that the filter still works after both long lines.
    test_support::write_file(dir / "in", comment + text +
                                             "\xCF"
                                             "b\xCF");
    // The last value is the limit on the address space in bytes; elsewhere in these tests it is 0.
    const auto r = tavrelin_test::run_program_with(
        {(dir / "in").string(), (dir / "out").string(), 64ul << 20});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Compared as a truth value, because printing a difference would dump 128 MiB.
    EXPECT_TRUE(test_support::read_file(dir / "out") == comment + text + "\\arab{b0}");
}

// The counterpart of the test above: here the program has to give up, and must do so with a
// message and status 1, not with a crash.
TEST(scanner, token_beyond_the_memory_ends_with_the_overflow_message)
{
    if (!address_space_can_be_limited) GTEST_SKIP() << "address space cannot be limited here";
    // A reference is written only once it is whole, so it grows the buffer.
    const std::string input = "\xCF\\label{" + std::string(96u << 20, 'x') + "}\xCF";
    const auto r = tavrelin_test::run_program_on(input, {"", "/dev/null", 64ul << 20});
    EXPECT_EQ(r.err, "fatal error - scanner input buffer overflow\n");
    EXPECT_EQ(r.status, 1);
}

// A token the scanner must hold whole may take max_token_size bytes, and
// the byte after it; one byte more ends the run, however the token grows.
TEST(scanner, token_longer_than_the_limit_ends_with_the_overflow_message)
{
    constexpr std::size_t limit = tavrelin::InputBuffer::max_token_size;
    struct LongToken {
        const char* name;
        std::string text;  // the token, in an Arabic passage
    };
    for (const LongToken& t : {
             LongToken{"number", std::string(limit + 1, '7')},
             LongToken{"control word", "\\" + std::string(limit, 'w')},
             LongToken{"unclosed reference", "\\ref{" + std::string(limit, 'r')},
             LongToken{"reference", "\\label{" + std::string(limit, 'r') + "}"},
         }) {
        const auto r = run_program("\xCF" + t.text + "\xCF");
        EXPECT_EQ(r.err, "fatal error - scanner input buffer overflow\n") << t.name;
        EXPECT_EQ(r.status, 1) << t.name;
    }
    // At the limit, and a directive line longer than it at a line start.
    const std::string number(limit, '7');
    const auto r = run_program("\xCF" + number + "\xCF");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == "\\arab{\\beginL" + number + "\\endL{}}");
    const auto directive = run_program("#DEFINE X" + std::string(2 * limit, 'd') + "\nx");
    EXPECT_EQ(directive.err, "fatal error - scanner input buffer overflow\n");
    EXPECT_EQ(directive.status, 1);
}

// The peak resident memory of the built program, in KiB, run on the file
// `input` with its output thrown away; -1 when it could not be run. The
// program is traced so that its own high-water mark can be read when it is
// about to exit: the figure a parent gets from wait4() also counts the
// memory of the test process it was forked from.
long peak_memory_kib(const std::filesystem::path& input, const std::vector<std::string>& args)
{
    std::vector<char*> argv = {const_cast<char*>(TAVRELIN_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(127);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
        execv(TAVRELIN_PROGRAM, argv.data());
        _exit(127);
    }
    long kib = -1;
    int status = 0;
    // Stopped at the exec; then at the exit, with its memory still there.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        long signal = 0;
        if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
            std::ifstream file("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(file, line);)
                if (line.starts_with("VmHWM:")) kib = std::stol(line.substr(6));
        } else {
            signal = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return kib;
}

TEST(scanner, peak_memory_stays_under_8_mib)
{
    if (!address_space_can_be_limited) GTEST_SKIP() << "the sanitizer's memory is counted";
    constexpr std::size_t limit = tavrelin::InputBuffer::max_token_size;
    const test_support::TempDir dir("tavrelin-test");
    std::string arabic_text;
    while (arabic_text.size() < (16u << 20)) arabic_text += "kitAb 12 \\ref{a} sh-hAda ";
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"unclosed reference", "\xCF\\ref{" + std::string(32u << 20, 'r')},
        {"number at the limit", "\xCF" + std::string(limit, '7') + "\xCF"},
        {"long number", "\xCF" + std::string(32u << 20, '7')},
        {"directive line", "#DEFINE X" + std::string(32u << 20, 'd')},
        {"plain text", std::string(32u << 20, 't')},
        {"comment line", "%" + std::string(32u << 20, 'c')},
        {"arabic text", "\xCF\xCF" + arabic_text + "\xCF\xCF"},
    };
    for (const auto& c : cases) {
        test_support::write_file(dir / "in", c.input);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"-utf8"}}) {
            const long kib = peak_memory_kib(dir / "in", args);
            ASSERT_GT(kib, 0) << c.name;
            EXPECT_LT(kib, 8 * 1024) << c.name << (args.empty() ? "" : " -utf8");
        }
    }
}

// The input comes to 82890 bytes, about ten reads of 8192, so refills fall at changing places
// within the lines. The running number makes a lost, repeated or swapped line show up in the
// comparison.
TEST(scanner, input_past_several_buffers_is_kept_whole)
{
    std::string input, expected;
    for (int i = 0; i < 4000; ++i) {
        input += "line " + std::to_string(i) +
                 " \xCF"
                 "kitAb 12\xCF\n";
        expected += "line " + std::to_string(i) + " \\arab{k1itAb0 \\beginL12\\endL{}}\n";
    }
    const auto r = run_program(input);
    // The whole text is compared, so a single byte lost where one read ends and the next begins is
    // enough to fail.
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

// Reads `file` until it holds `wanted` or `seconds` pass; returns what it
// holds then.
std::string wait_for_output(const std::filesystem::path& file, const std::string& wanted,
                            int seconds)
{
    std::string got;
    // Twenty rounds with a sleep of 50 ms make about one second, so a wait of 20 seconds is 400
    // rounds.
    for (int i = 0; i < seconds * 20; ++i) {
        got = test_support::read_file(file);
        // Stops as soon as the text appears anywhere in the file. After the last round the content
        // is returned as it is, and the caller's comparison shows what was missing.
        if (got.find(wanted) != std::string::npos) break;
        usleep(50000);
    }
    return got;
}

// Gives the program a pseudo-terminal as its input. The test holds the master side and types into
// it, and the program reads the other side as if a user sat there. A pipe or a file would not show
// whether a line is answered before the next one arrives.
TEST(scanner, terminal_input_is_answered_line_by_line)
{
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The other side can be opened only after both grantpt and unlockpt, so they come before the
    // child is started.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const test_support::TempDir dir("tavrelin-test");
    // Creates the file empty, so that there is something to read when the polling begins.
    test_support::write_file(dir / "out", "");

    test_support::ChildJob job = tavrelin_test::program_job();
    // The name of the terminal's other side, which the child opens as its standard input.
    job.stdin_path = ptsname(master);
    job.stdout_path = dir / "out";
    // Longer than the 20 seconds of polling below, so a program that does not answer is noticed by
    // the comparison before the child is stopped.
    job.timeout = std::chrono::seconds(30);
    test_support::RunningChild child(job);

    // The first line comes out whole, its line feed included, while the
    // program waits for the next line: no token of it needs more input.
    const std::string line = "x \xCF"
                             "kitAb\xCF y\n";
    // The line feed matters: a terminal in canonical mode hands over its input only when a line is
    // complete.
    ASSERT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const std::string first = wait_for_output(dir / "out", "x \\arab{k1itAb0} y\n", 20);
    // Checked before the end of input is sent; afterwards the output would be complete even if the
    // program had held the line back.
    EXPECT_EQ(first, "x \\arab{k1itAb0} y\n");

    const char eof = 4;  // end of input on a terminal in canonical mode
    // Sent right after a complete line, so the program's next read returns nothing. In the middle
    // of a line this character would only pass on what had been typed so far.
    ASSERT_EQ(write(master, &eof, 1), 1);
    const test_support::ChildResult r = child.wait();
    // Closed only once the child has ended, because closing the master earlier would hang up the
    // terminal the child reads from.
    close(master);
    // Reads the file again to make sure that the end of input added nothing and repeated nothing.
    EXPECT_EQ(test_support::read_file(dir / "out"), "x \\arab{k1itAb0} y\n");
    EXPECT_EQ(r.exit_code, 0);
    // Tells a normal exit from one forced by the 30 second limit.
    EXPECT_FALSE(r.timed_out);
}

}  // namespace
