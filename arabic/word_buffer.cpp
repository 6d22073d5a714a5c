#include "word_buffer.hpp"

#include <algorithm>
#include <charconv>

namespace tavrelin {

namespace {

std::int16_t default_form(joining join)
{
    return join == joining::right ? form_final : form_medial;
}

// "A", "'a", "'i", "'A" or "AA".
bool is_alif_code(std::string_view code)
{
    if (code.size() == 1)
        return code[0] == 'A';
    if (code.size() != 2)
        return false;
    if (code[0] == '\'')
        return code[1] == 'a' || code[1] == 'i' || code[1] == 'A';
    return code[0] == 'A' && code[1] == 'A';
}

void write_number(output_buffer& out, long value)
{
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.write(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

} // namespace

void word_buffer::clear_word()
{
    // Entries past the high-water mark are still in their reset state.
    for (std::size_t i = 0; i < touched_; ++i) {
        letter_entry& e = entries_[i];
        e.form = form_isolated;
        e.join = joining::none;
        e.keshideh = false;
        e.no_doubling = false;
        e.vowel.clear();
        e.consonant.clear();
    }
    count_ = 0;
    touched_ = 0;
}

void word_buffer::remove_entry(std::size_t k)
{
    std::move(entries_.begin() + static_cast<std::ptrdiff_t>(k) + 1,
              entries_.begin() + static_cast<std::ptrdiff_t>(count_),
              entries_.begin() + static_cast<std::ptrdiff_t>(k));
    --count_;
}

// A letter without a vowel followed by the same letter (not hyphenated)
// becomes one letter with the doubling sign "+" before the second vowel.
// A merged letter is not compared again, so three equal letters give one
// doubled letter and a plain one.
void word_buffer::merge_doubled_letters()
{
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        letter_entry& cur = entries_[i];
        const letter_entry& next = entries_[i + 1];
        if (cur.vowel.empty() && !next.no_doubling && next.consonant == cur.consonant) {
            cur.vowel.assign("+");
            cur.vowel.append(next.vowel.view());
            remove_entry(i + 1);
        }
    }
}

void word_buffer::assign_forms()
{
    for (std::size_t i = 0; i < count_; ++i) {
        letter_entry& e = entries_[i];
        if (i == 0) {
            if (e.join == joining::right)
                e.form = form_isolated;
            else
                e.form = count_ == 1 ? form_isolated : form_initial;
        }
        if (e.join == joining::right && i + 1 < count_) {
            letter_entry& next = entries_[i + 1];
            next.form = next.join == joining::right ? form_isolated : form_initial;
        }
        if (i == count_ - 1 && e.join == joining::dual)
            e.form = e.form == form_medial ? form_final : form_isolated;
    }
}

void word_buffer::mark_urdu_letters()
{
    for (std::size_t i = 0; i < count_; ++i) {
        letter_entry& e = entries_[i];
        if (e.consonant == "h" && e.form == form_final)
            e.consonant.append("/");
    }
}

void word_buffer::form_lam_alif()
{
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        letter_entry& lam = entries_[i];
        const letter_entry& alif = entries_[i + 1];
        if (!(lam.consonant == "l") || !is_alif_code(alif.consonant.view()))
            continue;
        lam.consonant.append(alif.consonant.view());
        lam.form = lam.form == form_initial ? form_isolated : form_final;
        lam.join = joining::right;
        if (!lam.vowel.empty())
            lam.vowel.append("/");
        lam.vowel.append(alif.vowel.view());
        remove_entry(i + 1);
    }
}

void word_buffer::place_keshideh()
{
    if (!(settings_.keshideh_mode && settings_.paragraph_mode)) {
        keshideh_text_ = {};
        return;
    }
    keshideh_text_ = "\\kesh{}";
    if (count_ <= 2)
        return;
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        const std::int16_t form = entries_[i].form;
        const std::int16_t next = entries_[i + 1].form;
        if ((form == form_initial || form == form_medial) &&
            (next == form_medial || next == form_final))
            entries_[i].keshideh = true;
    }
}

// One TeX comment line per entry: "%%DEBUG> buffer[i]: ...".
void word_buffer::write_debug_lines()
{
    for (std::size_t i = 0; i < count_; ++i) {
        const letter_entry& e = entries_[i];
        out_.write("%%DEBUG> buffer[");
        write_number(out_, static_cast<long>(i));
        out_.write("]: consonant '");
        out_.write(e.consonant.view());
        out_.write("', vowel '");
        out_.write(e.vowel.view());
        out_.write("', form '");
        write_number(out_, e.form);
        out_.write("', keshideh ");
        write_number(out_, e.keshideh ? 1 : 0);
        out_.put('\n');
    }
}

namespace {

char* append(char* p, std::string_view text)
{
    for (const char c : text)
        *p++ = c;
    return p;
}

} // namespace

// The word is written straight into the output buffer: each entry is at
// most a letter code, a form digit, a vowel code and the keshideh text.
void word_buffer::write_word()
{
    // Room for an entry's texts, and 16 bytes of slack for copy_to().
    constexpr std::size_t entry_room = 2 * code_text::capacity + 1 + 7;
    constexpr std::size_t slack = 16;
    char* p = out_.claim(count_ * entry_room + slack);
    for (std::size_t i = 0; i < count_; ++i) {
        const letter_entry& e = entries_[i];
        p = e.consonant.copy_to(p);
        if (e.form != default_form(e.join))
            *p++ = static_cast<char>('0' + e.form);
        p = e.vowel.copy_to(p);
        if (e.keshideh)
            p = append(p, keshideh_text_);
    }
    out_.commit(p);
}

void word_buffer::end_word()
{
    if (count_ == 0)
        return;
    merge_doubled_letters();
    assign_forms();
    if (settings_.urdu_mode)
        mark_urdu_letters();
    form_lam_alif();
    place_keshideh();
    if (settings_.debug_mode)
        write_debug_lines();
    write_word();
    clear_word();
}

} // namespace tavrelin
