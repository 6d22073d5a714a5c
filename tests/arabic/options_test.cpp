// The command line: option words, the help text and its exit, unknown
// arguments; run as the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavrelin_harness.hpp"

namespace {

using tavrelin_test::run_program;

// Builds the whole message that -h writes, so the tests compare it byte for byte. Both escapes go
// in as raw single bytes, while the doubled backslashes keep \x80 and \xFF as readable text in the
// option lines.
std::string help_text(char arabic, char latin)
{
    // The joined literals must become a std::string before the first +: adding a char to a bare
    // literal would move a pointer instead of appending the byte.
    return std::string(
               "\n This is Tavrelin, version 1.0 (1995-05-04)"
               "\n Syntax: tavrelin [options] < input-file > output-file"
               "\n Options are: "
               "\n           -h ---> is the help option you just asked"
               "\n           -arabic <char between \\x80 and \\xFF> ---> Arabic mode escape char"
               "\n           -latin <char between \\x80 and \\xFF> ---> Latin insertion mode "
               "escape char"
               "\n           -d ---> debugging option"
               "\n Default values are:"
               "\n           ") +
           arabic + " ---> Arabic mode escape char\n           " + latin +
           " ---> Latin insertion mode escape char"
           "\n Input/output data use standard streams (stdin/stdout)\n";
}

// The message starts with a line feed and ends without one, so several reports run together in the
// order of their arguments.
std::string unknown(const std::string& arg) { return "\n Unknown option '" + arg + "': try '-h'"; }

TEST(options, help_shows_the_defaults_and_reads_no_input)
{
    // The literal is split after \xCF because b is also a hex digit and would be taken into the
    // escape. The input holds a complete passage, so reading it would leave something on standard
    // output.
    const auto r = run_program("\xCF"
                               "b\xCF",
                               {"-h"});
    EXPECT_EQ(r.err, help_text('\xCF', '\xF5'));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

TEST(options, escapes_given_before_help_show_in_it)
{
    // Only the first character of the argument counts; "-latin" after "-h"
    // is never examined.
    const auto r = run_program("x", {"-arabic", "\xA4more", "-h", "-latin", "\xA5", "-bogus"});
    // Only the Arabic escape differs from the defaults. An exact match also shows that -bogus,
    // which comes after -h, is not reported.
    EXPECT_EQ(r.err, help_text('\xA4', '\xF5'));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

TEST(options, value_after_arabic_is_not_an_option)
{
    // "-h" is consumed as the escape value: no help, the input is filtered
    // and the Arabic escape is now '-', which never switches a mode.
    const auto r = run_program("\xCF"
                               "b\xCF",
                               {"-arabic", "-h"});
    // With the escape changed, byte 0xCF opens no passage, so the input comes out unchanged.
    EXPECT_EQ(r.out, "\xCF"
                     "b\xCF");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(options, stray_arguments_are_reported_and_input_still_filtered)
{
    const auto r = run_program("\xCF"
                               "b\xCF",
                               {"-x", "foo.tex"});
    EXPECT_EQ(r.err, unknown("-x") + unknown("foo.tex"));
    // Neither stray argument alters the escapes: 0xCF still opens the passage, and foo.tex is not
    // opened as input.
    EXPECT_EQ(r.out, "\\arab{b0}");
    EXPECT_EQ(r.status, 0);
}

TEST(options, near_misses_are_unknown)
{
    const auto r = run_program("\xA4"
                               "b\xA4",
                               {"-Arabic", "\xA4", "-arabic=\xA4", "-help", "-D", "-d2"});
    // Option words match whole and in their exact case. Since -Arabic is not recognised, it takes
    // no value, and the byte 0xA4 after it is reported as an argument of its own.
    EXPECT_EQ(r.err, unknown("-Arabic") + unknown("\xA4") + unknown("-arabic=\xA4") +
                         unknown("-help") + unknown("-D") + unknown("-d2"));
    // None of these arguments set the escape to 0xA4, so both of those bytes are copied as text.
    EXPECT_EQ(r.out, "\xA4"
                     "b\xA4");
    EXPECT_EQ(r.status, 0);
}

// An escape option with no value after it is reported like an unknown word. The input uses both
// escapes, so losing either default would change the output: 0xCF opens \arab{, b gives b0, and
// the 0xF5 pair wraps x in \latin{x}.
TEST(options, escape_option_as_last_argument_keeps_the_escape)
{
    for (const char* option : {"-arabic", "-latin"}) {
        const auto r = run_program("\xCF"
                                   "b\xF5x\xF5\xCF",
                                   {option});
        EXPECT_EQ(r.err, unknown(option));
        EXPECT_EQ(r.out, "\\arab{b0\\latin{x}}");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(options, debug_option)
{
    const auto r = run_program("\xCF"
                               "b\xCF",
                               {"-d"});
    // The debug line goes to standard output inside the passage, just ahead of the word it
    // describes.
    EXPECT_EQ(r.out,
              "\\arab{%%DEBUG> buffer[0]: consonant 'b', vowel '', form '0', keshideh 0\nb0}");
    EXPECT_EQ(r.status, 0);
}

TEST(options, no_arguments_use_the_defaults)
{
    const auto r = run_program("\xF5\xCF"
                               "b\xCF");
    // Outside a passage the Latin escape switches nothing and is copied.
    EXPECT_EQ(r.out, "\xF5\\arab{b0}");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(options, long_options_answer_on_standard_output)
{
    const std::string help_extra = "           -utf8 ---> input, escapes and output in UTF-8\n"
                                   "                      (Arabic script is read as its "
                                   "transliteration,\n"
                                   "                      and a run of it outside a passage is a "
                                   "passage)\n"
                                   "           --help ---> this help text, on standard output\n"
                                   "           --version ---> the version of the program\n";
    struct LongCase {
        std::vector<std::string> args;
        std::string out;
    };
    // The first argument alone decides: --version followed by both help options prints just the
    // version, and -arabic x after --help leaves the default escapes in the text.
    for (const LongCase& c :
         {LongCase{{"--version"}, "tavrelin (Kolmex) 1.5.0\n"},
          LongCase{{"--version", "-h", "--help"}, "tavrelin (Kolmex) 1.5.0\n"},
          LongCase{{"--help"}, help_text('\xCF', '\xF5') + help_extra},
          LongCase{{"--help", "-arabic", "x"}, help_text('\xCF', '\xF5') + help_extra}}) {
        const auto r = run_program("\xCF"
                                   "b\xCF",
                                   c.args);
        // Labels a failure with the first argument, so each case needs at least one.
        EXPECT_EQ(r.out, c.out) << c.args.front();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(options, long_options_only_as_first_argument)
{
    const auto r = run_program("\xCF"
                               "b\xCF",
                               {"-d", "--version", "--help"});
    // Once -d comes first, both long options are plain unknown words, and the run goes on to
    // filter its input with debugging on.
    EXPECT_EQ(r.err, unknown("--version") + unknown("--help"));
    EXPECT_EQ(r.out,
              "\\arab{%%DEBUG> buffer[0]: consonant 'b', vowel '', form '0', keshideh 0\nb0}");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
