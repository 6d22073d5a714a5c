/*
 * Builds DVI and TFM files byte by byte and runs the converter on them, either in this process or
 * as a child program. DviWriter keeps the offset of the last bop, the number of pages and the
 * held-back font definitions while it appends, so the calls have to come in file order: pre,
 * pages, post, post_post. convert writes the bytes to a directory, calls run_args and reads the
 * outputs back, and run_args copies the converter's state out through a callback. run_pelkar goes
 * through pelkar_job, which fixes the environment of the child.
 */
#include "test_support.hpp"

#include <filesystem>

#include "run.hpp"

namespace pelkar_test {

std::string read_file(const std::string& path)
{
    if (!std::filesystem::exists(path)) return {};
    return test_support::read_file(path);
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

std::string data_dir() { return PELKAR_TEST_DATA; }
std::string tfm_dir() { return std::string(PELKAR_TEST_DATA) + "/tfm/"; }

DviWriter& DviWriter::u8(int b)
{
    // The mask lets the wider writers pass shifted values without trimming them: u16(0x1234) sends
    // 0x12 and then 0x1234, of which 0x34 is kept.
    bytes_.push_back(static_cast<char>(b & 0xFF));
    return *this;
}
DviWriter& DviWriter::u16(int v) { return u8(v >> 8).u8(v); }
DviWriter& DviWriter::u24(int v) { return u8(v >> 16).u8(v >> 8).u8(v); }
// The 64-bit parameter takes both negative values and unsigned check sums above 2147483647; either
// is reduced modulo 2^32.
DviWriter& DviWriter::s32(std::int64_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    return u8(static_cast<int>(u >> 24))
        .u8(static_cast<int>(u >> 16))
        .u8(static_cast<int>(u >> 8))
        .u8(static_cast<int>(u));
}
DviWriter& DviWriter::text(const std::string& s)
{
    bytes_ += s;
    return *this;
}

DviWriter& DviWriter::pre(std::int32_t n, std::int32_t d, std::int32_t m,
                          const std::string& comment)
{
    // Kept so that post can repeat the same values.
    num = n;
    den = d;
    mag = m;
    return u8(247).u8(2).s32(n).s32(d).s32(m).u8(static_cast<int>(comment.size())).text(comment);
}

DviWriter& DviWriter::bop(std::array<std::int32_t, 10> counts)
{
    // Taken before the opcode is written, because pointers refer to the bop byte itself. last_bop_
    // may change only after the old value has been written as this page's back-pointer.
    std::int64_t here = static_cast<std::int64_t>(bytes_.size());
    u8(139);
    for (std::int32_t c : counts) s32(c);
    s32(last_bop_);
    last_bop_ = here;
    ++pages_;
    return *this;
}

DviWriter& DviWriter::fnt_def(std::int32_t k, const std::string& name, std::int32_t q,
                              std::int32_t d, std::uint32_t check_sum)
{
    DviWriter w;
    if (k >= 0 && k < 256)
        w.u8(243).u8(k);
    else
        w.u8(246).s32(k);
    w.s32(check_sum).s32(q).s32(d).u8(0).u8(static_cast<int>(name.size())).text(name);
    bytes_ += w.bytes();
    return *this;
}

DviWriter& DviWriter::post_font(std::int32_t k, const std::string& name, std::int32_t q,
                                std::int32_t d, std::uint32_t check_sum)
{
    // Lets fnt_def encode the definition, then moves those bytes to font_defs_ and cuts the stream
    // back. It has to be called before post, which copies what has been collected.
    std::size_t before = bytes_.size();
    fnt_def(k, name, q, d, check_sum);
    font_defs_ += bytes_.substr(before);
    bytes_.resize(before);
    return *this;
}

DviWriter& DviWriter::post(std::int32_t maxv, std::int32_t maxh, int maxstackdepth, int totalpages)
{
    // post_post writes this offset, so post must come first; otherwise the pointer would be -1.
    post_at_ = static_cast<std::int64_t>(bytes_.size());
    u8(248).s32(last_bop_).s32(num).s32(den).s32(mag).s32(maxv).s32(maxh);
    u16(maxstackdepth).u16(totalpages < 0 ? pages_ : totalpages);
    bytes_ += font_defs_;
    return *this;
}

DviWriter& DviWriter::post_post(int signature_count)
{
    u8(249).s32(post_at_).u8(2);
    for (int i = 0; i < signature_count; ++i) u8(223);
    return *this;
}

std::string make_tfm(const TfmLayout& t)
{
    int chars = t.last >= t.first ? t.last - t.first + 1 : 0;
    int nw = static_cast<int>(t.widths.size());
    // The length in words: six for the twelve halfwords below, then header, characters and tables.
    // The default layout gives 6 + 2 + 96 + 2 + 3 = 109 words, or 436 bytes.
    int lf = 6 + t.lh + chars + nw + 3;  // heights, depths, italics: one zero word each
    DviWriter w;
    w.u16(lf).u16(t.lh);
    w.u16(t.first).u16(t.last);
    w.u16(nw).u16(1);
    w.u16(1).u16(1);
    w.u16(0).u16(0);
    w.u16(0).u16(0);
    for (int i = 0; i < t.lh; ++i) {
        if (i == 0)
            w.s32(t.check_sum);
        else if (i == 1)
            w.s32(t.design_size);
        else
            w.s32(0);
    }
    for (int c = 0; c < chars; ++c) {
        // A width_index that is not empty needs an entry for each character from first to last.
        int index = t.width_index.empty() ? 1 : t.width_index[static_cast<std::size_t>(c)];
        w.u8(index).u8(0).u8(0).u8(0);
    }
    for (std::int32_t width : t.widths) w.s32(width);
    w.s32(0).s32(0).s32(0);
    return w.bytes();
}

bool ScriptConsole::read_line(std::string& line, std::size_t limit)
{
    if (next_ >= input_.size()) return false;
    // Whatever exceeds the limit is dropped, not kept for the next call.
    line = input_[next_++].substr(0, limit);
    return true;
}

namespace {

pelkar::EnvLookup lookup_in(std::map<std::string, std::string> env)
{
    // The map is moved into the lambda, so the lookup stays valid after this function returns. An
    // unset name gives nullopt, distinct from one set to an empty string.
    return [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

RunResult run_args(std::vector<std::string> args, std::map<std::string, std::string> env,
                   std::vector<std::string> input)
{
    ScriptConsole terminal(std::move(input));
    RunResult r;
    // Copies what the tests look at, since the references are only good during the call. If the
    // converter never calls this, state stays empty.
    auto keep_state = [&r](const pelkar::DviFile& dvi, const pelkar::FontTable& fonts,
                           const pelkar::PageState& page) {
        RunState s;
        s.conv = dvi.conv;
        s.font_count = fonts.font_count;
        auto used = static_cast<std::ptrdiff_t>(fonts.widths_used);
        s.tfm_widths.assign(fonts.tfm_widths.begin(), fonts.tfm_widths.begin() + used);
        s.pixel_widths.assign(fonts.pixel_widths.begin(), fonts.pixel_widths.begin() + used);
        s.page = page;
        s.directories_listed = fonts.search.directories_listed;
        r.state = s;
    };
    r.exit_code = pelkar::run_converter(args, lookup_in(std::move(env)), terminal, keep_state);
    r.terminal = terminal.output;
    r.errors = terminal.errors;
    return r;
}

RunResult convert(const TempDir& dir, const std::string& dvi_bytes,
                  std::vector<std::string> options, std::map<std::string, std::string> env)
{
    write_file(dir / "in.dvi", dvi_bytes);
    // Tests may use one directory for several runs, and an output left by an earlier run would
    // pass for this one's.
    std::filesystem::remove(dir / "out.doc");
    std::filesystem::remove(dir / "out.msg");
    if (env.empty()) env["TeXfonts"] = tfm_dir();
    options.push_back(dir / "in.dvi");
    options.push_back(dir / "out.doc");
    options.push_back(dir / "out.msg");
    RunResult r = run_args(options, env);
    r.msg = read_file(dir / "out.msg");
    r.doc = read_file(dir / "out.doc");
    return r;
}

test_support::ChildJob pelkar_job(const std::vector<std::string>& args, const std::string& cwd,
                                  const std::map<std::string, std::string>& env)
{
    test_support::ChildJob job;
    job.program = PELKAR_BINARY;
    job.args = args;
    job.cwd = cwd;
    job.clear_env = true;
    job.env = env;
    // Set after env is copied, so these two entries replace any the caller gave under the same
    // names.
    job.env["PATH"] = "/usr/bin:/bin";
    // In the sanitizer build: kpathsea's own leaks are not the program's.
    job.env["LSAN_OPTIONS"] = "print_suppressions=0:suppressions=" PELKAR_LSAN_SUPPRESSIONS;
    return job;
}

ProcessResult run_pelkar(const std::vector<std::string>& args, const std::string& stdin_text,
                         const std::string& cwd, const std::map<std::string, std::string>& env,
                         long file_size_limit)
{
    test_support::ChildJob job = pelkar_job(args, cwd, env);
    job.stdin_text = stdin_text;
    // A negative limit means none, while 0 is a real limit.
    if (file_size_limit >= 0) job.file_size_limit = static_cast<rlim_t>(file_size_limit);
    test_support::ChildResult child = test_support::run_child(job);
    ProcessResult r;
    r.exit_code = child.exit_code;
    r.out = child.out;
    r.err = child.err;
    return r;
}

std::vector<std::string> crlf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text that ends in CR LF gives no empty last element, but blank lines inside are kept, and a
    // last line without an end is returned too.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace pelkar_test
