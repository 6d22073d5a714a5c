#include "modes.hpp"

#include "errors.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace tavrelin {

void ScanState::stop(std::string_view message)
{
    err_.write(message);
    err_.flush();
    throw RunStop{1};
}

void ScanState::push_mode(int m)
{
    if (mode_depth_ == max_depth) stop("ERROR: The stack of states is full!! I quit...");
    // Entry 0 stays latin_text, the base, so pushed modes take entries 1 to 32 and the array needs
    // max_depth + 1 places.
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
    // The mode returned to comes from the stack; m only selects what is written. With Latin text,
    // Arabic and an insertion open, leaving the insertion gives Arabic again.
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
    // Must be set before the push, since push_mode reads it to choose between \arabpar and \arab.
    config.paragraph_mode = paragraph;
    push_mode(arabic);
}

void ScanState::close_arabic()
{
    word.end_word("}");
    pop_mode(arabic);
}

void ScanState::open_latin_insertion()
{
    word.end_word("\\latin{");
    push_mode(latin_insertion);
}

namespace {

// The length of the UTF-8 sequence that `lead` begins (1 for ASCII and for
// a byte that begins none).
std::size_t utf8_length(unsigned char lead)
{
    // The bytes 0xC0, 0xC1 and 0xF5 upwards begin no valid sequence, so they count as 1, as
    // continuation bytes do.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    return 1;
}

// The code of no character: a byte that begins no valid UTF-8 sequence.
constexpr char32_t no_character = 0x110000;

char32_t utf8_code(const unsigned char* p, std::size_t length)
{
    if (length == 1) return p[0];
    // The shift leaves just the lead byte's payload bits: 0x1F, 0x0F or 0x07 for length 2, 3 or 4.
    // For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code = p[0] & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) code = code << 6 | (p[i] & 0x3Fu);
    return code;
}

// Arabic script: what each character of it is read as.
constexpr char32_t tatweel = 0x0640;
constexpr char32_t shadda = 0x0651;

// The vowel code of a vowel sign; empty for another character.
constexpr std::string_view vowel_of(char32_t c)
{
    switch (c) {
    case 0x064B:
        return "aN";
    case 0x064C:
        return "uN";
    case 0x064D:
        return "iN";
    case 0x064E:
        return "a";
    case 0x064F:
        return "u";
    case 0x0650:
        return "i";
    case 0x0652:
        return "=";
    case 0x0670:
        return "a|";
    default:
        return {};
    }
}

// The punctuation mark of the transliteration for an Arabic one; 0 for
// another character.
constexpr char punctuation_of(char32_t c)
{
    return c == 0x060C ? ',' : c == 0x061B ? ';' : c == 0x061F ? '?' : 0;
}

constexpr bool is_digit(char32_t c) { return c >= 0x0660 && c <= 0x0669; }

constexpr bool is_mark(char32_t c) { return c == tatweel || c == shadda || !vowel_of(c).empty(); }

// The code of the two-byte UTF-8 sequence at `p`.
char32_t code_at(const unsigned char* p) { return utf8_code(p, 2); }

}  // namespace

bool ScanState::takes_script(InputChar c) const
{
    if (c.code < script_first || c.code > script_last) return false;
    if (letter_of_unicode(c.code) != no_letter) return true;
    return current_mode == arabic &&
           (is_mark(c.code) || is_digit(c.code) || punctuation_of(c.code) != 0);
}

void ScanState::read_script(InputChar c)
{
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    if (current_mode == arabic)
        script_text(p, p + c.bytes.size());
    else
        script_passage(p, p + c.bytes.size(), false);
}

void ScanState::script_passage(const unsigned char* p, const unsigned char* end, bool paragraph)
{
    open_arabic(paragraph);
    script_text(p, end);
    close_arabic();
}

void ScanState::script_text(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        if (*p < 0x80) {
            // A space, a tab or a line feed between the letters.
            const char c = static_cast<char>(*p);
            word.end_word({&c, 1});
            out.put(c);
            ++p;
            continue;
        }
        const char32_t code = code_at(p);
        p += 2;
        if (const LetterId letter = letter_of_unicode(code); letter != no_letter) {
            // Two equal letters typed one after the other are two letters;
            // only the shadda doubles one.
            word.store_letter(letter, true);
        } else if (const std::string_view vowel = vowel_of(code); !vowel.empty()) {
            // A superscript alif and a fathatan make the one vowel "a|N".
            if (vowel == "aN" && word.last_vowel() == "a|")
                word.set_vowel("a|N");
            else
                word.set_vowel(vowel);
        } else if (code == shadda) {
            word.double_last();
        } else if (const char mark = punctuation_of(code); mark != 0) {
            word.end_word({&mark, 1});
            out.put(mark);
        } else if (is_digit(code)) {
            std::string digits(1, static_cast<char>('0' + (code - 0x0660)));
            while (p < end && *p >= 0x80 && is_digit(code_at(p))) {
                digits += static_cast<char>('0' + (code_at(p) - 0x0660));
                p += 2;
            }
            if (digits.size() == 1) {
                word.end_word(digits);
                out.write(digits);
            } else {
                // As the number rule writes a number.
                word.end_word("\\beginL");
                out.write("\\beginL");
                out.write(digits);
                out.write("\\endL{}");
            }
        }
        // The tatweel draws out the letter before it: the elongations are
        // placed as for the transliteration, so it is dropped.
    }
}

bool ScanState::escape_pair(InputChar c1, InputChar c2)
{
    // Arabic script is read on its own; the other character of the pair is
    // scanned again. Only -utf8 gives such codes.
    if (c1.code >= script_first || c2.code >= script_first) {
        if (takes_script(c1)) {
            read_script(c1);
            return true;
        }
        if (takes_script(c2)) {
            escape_single(c1);
            return true;
        }
    }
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
// decides. Characters written in Arabic mode do not end the pending word:
// they come out ahead of it.

bool ScanState::escape_pair_latin(InputChar c1, InputChar c2)
{
    // Take a as the Arabic escape and x as another high character: aa opens a paragraph, xx is
    // copied, ax opens Arabic and hands x back, and xa copies x and then opens Arabic. The Latin
    // escape has no special meaning here.
    const char32_t a = config.arabic_escape;
    if (c1.code == c2.code && c1.code == a) {
        open_arabic(true);
    } else if (c1.code == c2.code) {
        out.write(c1.bytes);
        out.write(c2.bytes);
    } else if (c1.code == a) {
        open_arabic(false);
        return true;
    } else {
        out.write(c1.bytes);
        if (c2.code == a)
            open_arabic(false);
        else
            out.write(c2.bytes);
    }
    return false;
}

bool ScanState::escape_pair_arabic(InputChar c1, InputChar c2)
{
    const char32_t a = config.arabic_escape;
    const char32_t l = config.latin_escape;
    if (c1.code == c2.code && c1.code == a) {
        close_arabic();
    } else if (c1.code == c2.code) {
        // A doubled Latin escape also ends up here and is copied as text; only a single one opens
        // an insertion.
        out.write(c1.bytes);
        out.write(c2.bytes);
    } else if (c1.code == a) {
        close_arabic();
        return true;
    } else if (c1.code == l) {
        open_latin_insertion();
        return true;
    } else {
        out.write(c1.bytes);
        if (c2.code == a)
            close_arabic();
        else if (c2.code == l)
            open_latin_insertion();
        else
            out.write(c2.bytes);
    }
    return false;
}

bool ScanState::escape_pair_insertion(InputChar c1, InputChar c2)
{
    const char32_t a = config.arabic_escape;
    const char32_t l = config.latin_escape;
    if (c1.code == c2.code && c1.code == a) {
        // Arabic opened here is nested: the insertion stays on the stack and is current again once
        // that Arabic closes.
        open_arabic(true);
    } else if (c1.code == c2.code && c1.code == l) {
        pop_mode(latin_insertion);
    } else if (c1.code == c2.code) {
        out.write(c1.bytes);
        out.write(c2.bytes);
    } else if (c1.code == a) {
        open_arabic(false);
        return true;
    } else if (c1.code == l) {
        pop_mode(latin_insertion);
        return true;
    } else {
        out.write(c1.bytes);
        if (c2.code == a)
            open_arabic(false);
        else if (c2.code == l)
            pop_mode(latin_insertion);
        else
            out.write(c2.bytes);
    }
    return false;
}

void ScanState::escape_single(InputChar ch)
{
    if (ch.code >= script_first && takes_script(ch)) {
        read_script(ch);
        return;
    }
    const char32_t a = config.arabic_escape;
    const char32_t l = config.latin_escape;
    switch (current_mode) {
    case arabic:
        if (ch.code == a)
            close_arabic();
        else if (ch.code == l)
            open_latin_insertion();
        else
            out.write(ch.bytes);
        break;
    case latin_insertion:
        if (ch.code == a)
            open_arabic(false);
        else if (ch.code == l)
            pop_mode(latin_insertion);
        else
            out.write(ch.bytes);
        break;
    default:
        if (ch.code == a)
            open_arabic(false);
        else
            out.write(ch.bytes);
        break;
    }
}

InputChar ScanState::char_at(const unsigned char* text) const
{
    // The returned bytes are a view into text, not a copy, so they must be used before the
    // scanner's buffer is refilled.
    const std::size_t length = config.utf8 ? utf8_length(text[0]) : 1;
    return {config.utf8 ? utf8_code(text, length) : text[0],
            {reinterpret_cast<const char*>(text), length}};
}

InputChar ScanState::char_before(const unsigned char* end) const
{
    const unsigned char* p = end - 1;
    if (!config.utf8 || *p < 0x80) return char_at(p);
    // The rules matched either a whole valid sequence or one byte of an
    // invalid one: the sequence's lead must begin exactly what is there.
    std::size_t tail = 0;
    while ((*p & 0xC0) == 0x80 && tail < 3) {
        --p;
        ++tail;
    }
    const std::size_t length = static_cast<std::size_t>(end - p);
    if (*p < 0xC2 || *p > 0xF4 || utf8_length(*p) != length)
        return {no_character, {reinterpret_cast<const char*>(end - 1), 1}};
    return char_at(p);
}

void ScanState::define_escape(unsigned char& escape, InputChar ch)
{
    // The escape is held in one byte but compared with whole codes, so U+00E9 is kept as 0xE9
    // whether it came as one byte or as a UTF-8 pair.
    if (ch.code <= 0xFF) escape = static_cast<unsigned char>(ch.code);
}

void ScanState::note_unmatched_reference(std::string_view name, const unsigned char* next,
                                         const unsigned char* lim, std::uint64_t next_offset)
{
    const auto offset_of = [&](const unsigned char* p) {
        // Nothing found means the text ran out first, so the block reaches to the largest offset.
        return p == nullptr ? std::numeric_limits<std::uint64_t>::max()
                            : next_offset + static_cast<std::uint64_t>(p - next);
    };
    // The first `c` or line feed in [p, lim), or nullptr. The scanner has
    // read that far already: the longer rule looked for it.
    const auto find = [&](const unsigned char* p, char c) -> const unsigned char* {
        for (; p < lim; ++p)
            if (*p == '\n' || *p == static_cast<unsigned char>(c)) return p;
        return nullptr;
    };
    const bool brace_name = name == "ref" || name == "pageref" || name == "label" || name == "cite";
    // The test for an existing block keeps a line with many unmatched references from being
    // searched again for each of them.
    if (next < lim && *next == '{' && brace_name && !braces_blocked(next_offset)) {
        // No closing brace before the line ends.
        no_braces_until_ = offset_of(find(next, '\n'));
        // references_blocked() looks at no_cite_until_ alone, so it must never be the smaller of
        // the two. A line feed at offset 140 raises both to at least 140.
        no_cite_until_ = std::max(no_cite_until_, no_braces_until_);
    } else if (next < lim && *next == '[' && name == "cite" && !cite_blocked(next_offset)) {
        const unsigned char* close = find(next + 1, ']');
        if (close != nullptr && *close == ']' && close + 1 < lim && close[1] == '{')
            // The bracket ends with "]{", but no closing brace follows on
            // the line: no \cite[...]{...} before the line ends.
            no_cite_until_ = std::max(no_cite_until_, offset_of(find(close + 2, '\n')));
        else
            // Every \cite[ before that bracket (or line end) stops there too.
            no_cite_until_ = std::max(no_cite_until_, offset_of(close));
    }
}

}  // namespace tavrelin
