// Helpers shared by the converter's tests: crafted DVI and TFM files,
// in-process runs, and runs of the real program through the suite's child
// runner.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "page_interpreter.hpp"
#include "report.hpp"
#include "temp_dir.hpp"

namespace pelkar_test {

// The file's bytes; empty when the file does not exist (an output the run
// did not write), where test_support::read_file throws.
std::string read_file(const std::string& path);
using test_support::write_file;
bool file_exists(const std::string& path);

// The committed fixtures.
std::string data_dir();
std::string tfm_dir();

// The suite's temporary directory, with its paths as strings, which these
// tests build names from.
class TempDir : public test_support::TempDir {
public:
    TempDir() : test_support::TempDir("pelkar-test") {}
    std::string path() const { return str(); }
    std::string operator/(const std::string& name) const { return str() + "/" + name; }
};

// Writes DVI bytes command by command.
class DviWriter {
public:
    DviWriter& u8(int b);
    DviWriter& u16(int v);
    DviWriter& u24(int v);
    DviWriter& s32(std::int64_t v);
    DviWriter& text(const std::string& s);

    // pre i[1] num[4] den[4] mag[4] k[1] x[k], with TeX's values by default.
    DviWriter& pre(std::int32_t num = 25400000, std::int32_t den = 473628672,
                   std::int32_t mag = 1000, const std::string& comment = "crafted");
    // bop c0..c9 p; the back-pointer links to the bop before (-1 for the first).
    DviWriter& bop(std::array<std::int32_t, 10> counts = {});
    DviWriter& bop(std::int32_t count0) { return bop(std::array<std::int32_t, 10>{count0}); }
    DviWriter& eop() { return u8(140); }
    DviWriter& nop() { return u8(138); }
    // fnt_def1 (or fnt_def4 for numbers beyond a byte) with an empty area,
    // here in the byte stream.
    DviWriter& fnt_def(std::int32_t k, const std::string& name, std::int32_t q = 655360,
                       std::int32_t d = 655360, std::uint32_t check_sum = 0);
    // The same definition, for the postamble.
    DviWriter& post_font(std::int32_t k, const std::string& name, std::int32_t q = 655360,
                         std::int32_t d = 655360, std::uint32_t check_sum = 0);
    DviWriter& fnt(int k) { return u8(171 + k); }  // fnt_num_k, k < 64
    DviWriter& set_char(int c) { return u8(c); }
    DviWriter& right4(std::int32_t q) { return u8(146).s32(q); }
    DviWriter& down4(std::int32_t q) { return u8(160).s32(q); }
    DviWriter& special(const std::string& s)
    {
        return u8(239).u8(static_cast<int>(s.size())).text(s);
    }

    // post p num den mag l u s t <font definitions> post_post q 2 223 x 4+.
    // The font definitions are those given to post_font; totalpages is the
    // number of bops unless given.
    DviWriter& post(std::int32_t maxv = 43725786, std::int32_t maxh = 30000000,
                    int maxstackdepth = 10, int totalpages = -1);
    DviWriter& post_post(int signature_count = 4);

    std::size_t size() const { return bytes_.size(); }
    std::int64_t last_bop() const { return last_bop_; }
    std::int64_t post_at() const { return post_at_; }
    const std::string& bytes() const { return bytes_; }
    std::string& bytes() { return bytes_; }

    // Whole file: pre, the given pages body, post, post_post.
    std::int32_t num = 25400000, den = 473628672, mag = 1000;

private:
    std::string bytes_;
    std::int64_t last_bop_ = -1;
    std::int64_t post_at_ = -1;
    int pages_ = 0;
    std::string font_defs_;
};

// Writes a small TFM file: characters first..last, each with the given
// width index, and the width table (fix_words, width[0] = 0).
struct TfmLayout {
    int first = 32, last = 127;
    std::vector<int> width_index;                 // per character; empty = all 1
    std::vector<std::int32_t> widths{0, 550496};  // at 10 pt: 344060 DVI units, one column
    std::uint32_t check_sum = 0;
    std::int32_t design_size = 10 << 20;  // fix_word, 10 pt
    int lh = 2;
};
std::string make_tfm(const TfmLayout& layout);

// A terminal with scripted input lines and recorded output.
class ScriptConsole final : public pelkar::Console {
public:
    explicit ScriptConsole(std::vector<std::string> input = {}) : input_(std::move(input)) {}
    void write(std::string_view text) override { output += text; }
    bool read_line(std::string& line, std::size_t limit) override;
    void error_line(std::string_view text) override { errors += std::string(text) + "\n"; }
    std::string output, errors;

private:
    std::vector<std::string> input_;
    std::size_t next_ = 0;
};

// What a run in this process left: its outputs, and the state of the
// objects it read the DVI file with (empty when it did not get so far).
struct RunState {
    pelkar::ConversionFactors conv;
    int font_count = 0;
    std::vector<std::int32_t> tfm_widths, pixel_widths;  // the entries in use
    pelkar::PageState page;
    std::size_t directories_listed = 0;
};
struct RunResult {
    int exit_code = -1;
    std::string msg, doc, terminal, errors;
    std::optional<RunState> state;
};

// Runs the converter in this process on dir/in.dvi (the DVI bytes given),
// writing dir/out.doc and dir/out.msg; `options` come before the names.
// TeXfonts is the fixture TFM folder when env is empty.
RunResult convert(const TempDir& dir, const std::string& dvi_bytes,
                  std::vector<std::string> options = {"-s*"},
                  std::map<std::string, std::string> env = {});

// Runs the converter in this process with exactly these arguments.
RunResult run_args(std::vector<std::string> args, std::map<std::string, std::string> env,
                   std::vector<std::string> input = {});

struct ProcessResult {
    int exit_code = -1;
    std::string out, err;
};

// Runs the built pelkar program in `cwd` with this stdin and environment
// (added to a minimal PATH-only environment).
ProcessResult run_pelkar(const std::vector<std::string>& args, const std::string& stdin_text,
                         const std::string& cwd, const std::map<std::string, std::string>& env = {},
                         long file_size_limit = -1);

// The child job run_pelkar uses, for tests that need more of it.
test_support::ChildJob pelkar_job(const std::vector<std::string>& args, const std::string& cwd,
                                  const std::map<std::string, std::string>& env = {});

// Lines of a CR LF text file, without their line ends.
std::vector<std::string> crlf_lines(const std::string& text);

}  // namespace pelkar_test
