#include "modes.hpp"

#include "errors.hpp"

#include <algorithm>

namespace tavrelin {

void ScanState::stop(std::string_view message)
{
    err_.write(message);
    err_.flush();
    throw RunStop{1};
}

void ScanState::fatal(std::string_view message)
{
    err_.write(message);
    err_.put('\n');
    err_.flush();
    throw RunStop{1};
}

void ScanState::push_mode(int m)
{
    if (mode_depth_ == max_depth) stop("ERROR: The stack of states is full!! I quit...");
    mode_stack_[static_cast<std::size_t>(++mode_depth_)] = m;
    current_mode = m;
    switch (m) {
    case arabic:
        out.write(config.paragraph_mode ? "\\arabpar{" : "\\arab{");
        break;
    case latin_insertion:
        out.write("\\latin{");
        break;
    case latin_text:
        err_.write("Tentative d'empiler le mode 0 : ERREUR !!!\n");
        err_.flush();
        break;
    default:
        break;
    }
}

void ScanState::pop_mode(int m)
{
    if (mode_depth_ == 0) stop("ERROR: The stack of states is empty!! I quit...");
    current_mode = mode_stack_[static_cast<std::size_t>(--mode_depth_)];
    switch (m) {
    case arabic:
    case latin_insertion:
        out.put('}');
        break;
    case latin_text:
        err_.write("Tentative de quitter le mode 0 : ERREUR !!!\n");
        err_.flush();
        break;
    default:
        break;
    }
}

void ScanState::open_arabic(bool paragraph)
{
    config.paragraph_mode = paragraph;
    push_mode(arabic);
}

void ScanState::close_arabic()
{
    word.end_word();
    pop_mode(arabic);
}

void ScanState::open_latin_insertion()
{
    word.end_word();
    push_mode(latin_insertion);
}

bool ScanState::escape_pair(unsigned char c1, unsigned char c2)
{
    switch (current_mode) {
    case arabic:
        return escape_pair_arabic(c1, c2);
    case latin_insertion:
        return escape_pair_insertion(c1, c2);
    default:
        return escape_pair_latin(c1, c2);
    }
}

// The checks of each table below are made in order; the first that applies
// decides. Bytes written in Arabic mode do not end the pending word: they
// come out ahead of it.

bool ScanState::escape_pair_latin(unsigned char c1, unsigned char c2)
{
    const unsigned char a = config.arabic_escape;
    if (c1 == c2 && c1 == a) {
        open_arabic(true);
    } else if (c1 == c2) {
        out.put(static_cast<char>(c1));
        out.put(static_cast<char>(c2));
    } else if (c1 == a) {
        open_arabic(false);
        return true;
    } else {
        out.put(static_cast<char>(c1));
        if (c2 == a)
            open_arabic(false);
        else
            out.put(static_cast<char>(c2));
    }
    return false;
}

bool ScanState::escape_pair_arabic(unsigned char c1, unsigned char c2)
{
    const unsigned char a = config.arabic_escape;
    const unsigned char l = config.latin_escape;
    if (c1 == c2 && c1 == a) {
        close_arabic();
    } else if (c1 == c2) {
        out.put(static_cast<char>(c1));
        out.put(static_cast<char>(c2));
    } else if (c1 == a) {
        close_arabic();
        return true;
    } else if (c1 == l) {
        open_latin_insertion();
        return true;
    } else {
        out.put(static_cast<char>(c1));
        if (c2 == a)
            close_arabic();
        else if (c2 == l)
            open_latin_insertion();
        else
            out.put(static_cast<char>(c2));
    }
    return false;
}

bool ScanState::escape_pair_insertion(unsigned char c1, unsigned char c2)
{
    const unsigned char a = config.arabic_escape;
    const unsigned char l = config.latin_escape;
    if (c1 == c2 && c1 == a) {
        open_arabic(true);
    } else if (c1 == c2 && c1 == l) {
        pop_mode(latin_insertion);
    } else if (c1 == c2) {
        out.put(static_cast<char>(c1));
        out.put(static_cast<char>(c2));
    } else if (c1 == a) {
        open_arabic(false);
        return true;
    } else if (c1 == l) {
        pop_mode(latin_insertion);
        return true;
    } else {
        out.put(static_cast<char>(c1));
        if (c2 == a)
            open_arabic(false);
        else if (c2 == l)
            pop_mode(latin_insertion);
        else
            out.put(static_cast<char>(c2));
    }
    return false;
}

void ScanState::escape_single(unsigned char ch)
{
    const unsigned char a = config.arabic_escape;
    const unsigned char l = config.latin_escape;
    switch (current_mode) {
    case arabic:
        if (ch == a)
            close_arabic();
        else if (ch == l)
            open_latin_insertion();
        else
            out.put(static_cast<char>(ch));
        break;
    case latin_insertion:
        if (ch == a)
            open_arabic(false);
        else if (ch == l)
            pop_mode(latin_insertion);
        else
            out.put(static_cast<char>(ch));
        break;
    default:
        if (ch == a)
            open_arabic(false);
        else
            out.put(static_cast<char>(ch));
        break;
    }
}

}  // namespace tavrelin

namespace tavrelin {

namespace {

// What a byte can begin in Arabic mode mid-line, besides a spelling.
enum class ByteKind : std::uint8_t {
    alone,  // nothing else: it is copied on its own (rule 43)
    stop,   // a token of its own rule: '\n' (line start after it), '\\',
            // '$', a digit (a number) and bytes 0x80-0xFF (escapes)
    sign,   // '-', '+' or '.': a number when a digit follows
    bar,    // '|': two of them begin their own rule
};

consteval std::array<ByteKind, 256> make_byte_kinds()
{
    std::array<ByteKind, 256> kinds{};
    for (std::size_t c = 0x80; c < 256; ++c) kinds[c] = ByteKind::stop;
    for (const char c : std::string_view("\n\\$0123456789"))
        kinds[static_cast<unsigned char>(c)] = ByteKind::stop;
    for (const char c : std::string_view("-+."))
        kinds[static_cast<unsigned char>(c)] = ByteKind::sign;
    kinds['|'] = ByteKind::bar;
    return kinds;
}

constexpr std::array<ByteKind, 256> byte_kinds = make_byte_kinds();

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Each step is what the longest-match rules would do at that place, which is
// never at a line start (no line feed is acted on here). A spelling there
// is the longest one: it is decided by at most four bytes from its start,
// all of them in the input read so far. Any other byte is copied alone
// after ending the word, as rule 43 does, unless it may begin the token of
// another rule: '|' before '|' (rule 27), a sign or point before a digit
// (a number), or a byte of kind `stop`. There the scanner takes over again,
// in the same state, as it does for the last two bytes of the buffered
// input, where the bytes that would decide a spelling or a number may not
// have been read yet.
std::size_t ScanState::arabic_run(std::string_view input, std::size_t first)
{
    const auto* text = reinterpret_cast<const unsigned char*>(input.data());

    // The first spelling, as the scanner matched it.
    const SpellingMatch m = spelling_at(text, first);
    if (m.length != first) fatal("fatal flex scanner internal error--no action found");
    word.store(m);
    return arabic_text(input, first);
}

std::size_t ScanState::arabic_text(std::string_view input, std::size_t p)
{
    const auto* text = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t size = input.size();
    // Spellings are read while 3 bytes are left after their start.
    const std::size_t end = size - std::min<std::size_t>(size, 2);
    while (p < end) {
        p = word.store_spellings(text, p, end);
        if (p >= end) break;
        const unsigned char c = text[p];
        const ByteKind kind = byte_kinds[c];
        if (kind == ByteKind::stop || (kind == ByteKind::sign && is_digit(text[p + 1])) ||
            (kind == ByteKind::bar && text[p + 1] == '|'))
            break;
        word.end_word();
        out.put(static_cast<char>(c));
        ++p;
    }
    return p;
}

}  // namespace tavrelin
