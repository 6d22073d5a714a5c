#include "test_support.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run.hpp"

namespace pelkar_test {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

std::string data_dir() { return PELKAR_TEST_DATA; }
std::string tfm_dir() { return std::string(PELKAR_TEST_DATA) + "/tfm/"; }

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelkar-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

DviWriter& DviWriter::u8(int b)
{
    bytes_.push_back(static_cast<char>(b & 0xFF));
    return *this;
}
DviWriter& DviWriter::u16(int v) { return u8(v >> 8).u8(v); }
DviWriter& DviWriter::u24(int v) { return u8(v >> 16).u8(v >> 8).u8(v); }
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
    num = n;
    den = d;
    mag = m;
    return u8(247).u8(2).s32(n).s32(d).s32(m).u8(static_cast<int>(comment.size())).text(comment);
}

DviWriter& DviWriter::bop(std::array<std::int32_t, 10> counts)
{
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
    std::size_t before = bytes_.size();
    fnt_def(k, name, q, d, check_sum);
    font_defs_ += bytes_.substr(before);
    bytes_.resize(before);
    return *this;
}

DviWriter& DviWriter::post(std::int32_t maxv, std::int32_t maxh, int maxstackdepth, int totalpages)
{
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
        int index = t.width_index.empty() ? 1 : t.width_index[static_cast<std::size_t>(c)];
        w.u8(index).u8(0).u8(0).u8(0);
    }
    for (std::int32_t width : t.widths) w.s32(width);
    w.s32(0).s32(0).s32(0);
    return w.bytes();
}

bool ScriptConsole::read_line(std::string& line)
{
    if (next_ >= input_.size()) return false;
    line = input_[next_++];
    return true;
}

namespace {

pelkar::EnvLookup lookup_in(std::map<std::string, std::string> env)
{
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
    r.exit_code = pelkar::run_converter(args, lookup_in(std::move(env)), terminal);
    r.terminal = terminal.output;
    r.errors = terminal.errors;
    return r;
}

RunResult convert(const TempDir& dir, const std::string& dvi_bytes,
                  std::vector<std::string> options, std::map<std::string, std::string> env)
{
    write_file(dir / "in.dvi", dvi_bytes);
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

ProcessResult run_pelkar(const std::vector<std::string>& args, const std::string& stdin_text,
                         const std::string& cwd, const std::map<std::string, std::string>& env,
                         long file_size_limit)
{
    TempDir io;
    write_file(io / "stdin", stdin_text);
    std::vector<std::string> envs = {"PATH=/usr/bin:/bin"};
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    std::string program = PELKAR_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> args_copy = args;
    for (std::string& a : args_copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string in = io / "stdin", out = io / "stdout", err = io / "stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd0 = ::open(in.c_str(), O_RDONLY);
        int fd1 = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fd2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd0 < 0 || fd1 < 0 || fd2 < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(fd0, 0);
        ::dup2(fd1, 1);
        ::dup2(fd2, 2);
        if (file_size_limit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG
            rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProcessResult r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

std::vector<std::string> crlf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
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
