#include "word_buffer.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tavrelin {

namespace {

std::int16_t default_form(Joining joining)
{
    return joining == Joining::right ? form_final : form_medial;
}

void write_number(OutputBuffer& out, long value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.write(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// What an elongated letter is followed by. A constant, so that it is
// copied without a call for a length known only at run time.
constexpr std::string_view keshideh_macro = "\\kesh{}";

bool is_alif_code(std::string_view code)
{
    return code == "A" || code == "'a" || code == "'i" || code == "'A" || code == "AA";
}

// Appends `text` at `p`. All its `capacity` bytes are copied, which is one
// fixed-size move instead of a loop over a length that varies from letter
// to letter; the room claimed for the word leaves space for it.
char* put_code(char* p, const CodeText& text)
{
    std::memcpy(p, text.padded().data(), CodeText::capacity);
    return p + text.size();
}

char* put_text(char* p, std::string_view text)
{
    text.copy(p, text.size());
    return p + text.size();
}

}  // namespace

void WordBuffer::clear_word()
{
    entries_.fill(LetterEntry{});
    count_ = 0;
    may_double_ = false;
    has_lam_ = false;
}

void WordBuffer::remove_entry(std::size_t k)
{
    std::move(entries_.begin() + static_cast<std::ptrdiff_t>(k) + 1,
              entries_.begin() + static_cast<std::ptrdiff_t>(count_),
              entries_.begin() + static_cast<std::ptrdiff_t>(k));
    --count_;
}

// A letter without a vowel followed by the same letter (not written with a
// hyphen) becomes one letter with the doubling sign before the second
// one's vowel. A merged letter is not compared again with the next one.
void WordBuffer::merge_doubled_letters()
{
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        LetterEntry& e = entries_[i];
        const LetterEntry& next = entries_[i + 1];
        if (e.vowel.empty() && !next.no_doubling && next.consonant == e.consonant) {
            e.vowel.assign("+");
            e.vowel.append(next.vowel.view());
            remove_entry(i + 1);
        }
    }
}

// A letter joined to the one before it and to the one after it is medial,
// joined only to the one after it initial, only to the one before it final,
// to neither isolated. A letter is joined to the one before it when that one
// is dual-joining, and, when it is dual-joining itself, to the one after it.
void WordBuffer::give_forms()
{
    // By whether the letter is joined to the one before it, then to the one
    // after it. A table rather than tests: the joins follow the text.
    static constexpr std::int16_t form_of[2][2] = {{form_isolated, form_initial},
                                                   {form_final, form_medial}};
    // The first letter has none before it; the last, none after it.
    bool joined_before = false;
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        LetterEntry& e = entries_[i];
        const bool dual = e.joining == Joining::dual;
        e.form = form_of[joined_before][dual];
        joined_before = dual;
    }
    if (count_ > 0) entries_[count_ - 1].form = form_of[joined_before][0];
}

void WordBuffer::mark_urdu_letters()
{
    for (std::size_t i = 0; i < count_; ++i) {
        LetterEntry& e = entries_[i];
        if (e.consonant == "h" && e.form == form_final) e.consonant.append("/");
    }
}

// A lam followed by an alif becomes one right-joining ligature letter that
// keeps the vowels of both, joined by "/" when the lam had one.
void WordBuffer::join_lam_alif()
{
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        LetterEntry& lam = entries_[i];
        const LetterEntry& alif = entries_[i + 1];
        if (!(lam.consonant == "l") || !is_alif_code(alif.consonant.view())) continue;
        lam.consonant.append(alif.consonant.view());
        lam.form = lam.form == form_initial ? form_isolated : form_final;
        lam.joining = Joining::right;
        if (!lam.vowel.empty()) lam.vowel.append("/");
        lam.vowel.append(alif.vowel.view());
        remove_entry(i + 1);
    }
}

// In a paragraph with keshideh mode on, a letter joined to the next one,
// which is joined to it in turn, is elongated, in words of three letters
// and more.
void WordBuffer::mark_keshidehs()
{
    if (!settings_.keshideh_mode || !settings_.paragraph_mode) return;
    if (count_ <= 2) return;
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        const std::int16_t form = entries_[i].form;
        const std::int16_t next = entries_[i + 1].form;
        const bool joins_next = form == form_initial || form == form_medial;
        const bool next_joins_back = next == form_medial || next == form_final;
        entries_[i].keshideh = joins_next && next_joins_back;
    }
}

// One TeX comment line per entry: "%%DEBUG> buffer[i]: ...".
void WordBuffer::write_debug_lines()
{
    for (std::size_t i = 0; i < count_; ++i) {
        const LetterEntry& e = entries_[i];
        out_.write("%%DEBUG> buffer[");
        write_number(out_, static_cast<long>(i));
        out_.write("]: consonant '");
        out_.write(e.consonant.view());
        out_.write("', vowel '");
        out_.write(e.vowel.view());
        out_.write("', form '");
        write_number(out_, e.form);
        out_.write("', keshideh ");
        out_.put(e.keshideh ? '1' : '0');
        out_.put('\n');
    }
}

// A letter whose form is the default of its class is written without the
// form digit. The word goes straight into the output buffer's room.
void WordBuffer::write_letters()
{
    constexpr std::size_t entry_room =
        CodeText::capacity + 1 + CodeText::capacity + keshideh_macro.size();
    char* p = out_.claim(count_ * entry_room);
    for (std::size_t i = 0; i < count_; ++i) {
        const LetterEntry& e = entries_[i];
        p = put_code(p, e.consonant);
        if (e.form != default_form(e.joining)) *p++ = static_cast<char>('0' + e.form);
        p = put_code(p, e.vowel);
        if (e.keshideh) p = put_text(p, keshideh_macro);
    }
    out_.commit(p);
}

void WordBuffer::write_word()
{
    if (may_double_) merge_doubled_letters();
    give_forms();
    if (settings_.urdu_mode) mark_urdu_letters();
    if (has_lam_) join_lam_alif();
    mark_keshidehs();
    if (settings_.debug_mode) write_debug_lines();
    write_letters();
    // store_letter() sets every field of an entry it takes, so only the
    // count needs resetting here.
    count_ = 0;
    may_double_ = false;
    has_lam_ = false;
}

}  // namespace tavrelin
