#include "word_buffer.hpp"

#include <algorithm>
#include <charconv>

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

bool is_alif_code(const CodeText& code)
{
    return code == "A" || code == "'a" || code == "'i" || code == "'A" || code == "AA";
}

}  // namespace

void CodeText::append(std::string_view text)
{
    const std::size_t n = std::min(text.size(), capacity - size_);
    text.copy(chars_.data() + size_, n);
    size_ += n;
}

void WordBuffer::store_letter(std::string_view code, Joining joining, bool no_doubling)
{
    if (count_ == capacity) end_word();
    LetterEntry& e = entries_[count_];
    e.consonant.assign(code);
    e.joining = joining;
    e.form = default_form(joining);
    e.vowel.clear();
    e.keshideh = false;
    e.no_doubling = no_doubling;
    ++count_;
}

void WordBuffer::clear_word()
{
    entries_.fill(LetterEntry{});
    count_ = 0;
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
// to neither isolated.
void WordBuffer::give_forms()
{
    for (std::size_t i = 0; i < count_; ++i) {
        LetterEntry& e = entries_[i];
        if (i == 0) {
            if (e.joining == Joining::right)
                e.form = form_isolated;
            else
                e.form = count_ == 1 ? form_isolated : form_initial;
        }
        if (e.joining == Joining::right && i + 1 < count_)
            entries_[i + 1].form =
                entries_[i + 1].joining == Joining::right ? form_isolated : form_initial;
        if (i + 1 == count_ && e.joining == Joining::dual)
            e.form = e.form == form_medial ? form_final : form_isolated;
    }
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
        if (!(lam.consonant == "l") || !is_alif_code(alif.consonant)) continue;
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
    keshideh_text_ = {};
    if (!settings_.keshideh_mode || !settings_.paragraph_mode) return;
    keshideh_text_ = "\\kesh{}";
    if (count_ <= 2) return;
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        const std::int16_t form = entries_[i].form;
        const std::int16_t next = entries_[i + 1].form;
        if ((form == form_initial || form == form_medial) &&
            (next == form_medial || next == form_final))
            entries_[i].keshideh = true;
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
// form digit.
void WordBuffer::write_letters()
{
    for (std::size_t i = 0; i < count_; ++i) {
        const LetterEntry& e = entries_[i];
        out_.write(e.consonant.view());
        if (e.form != default_form(e.joining)) out_.put(static_cast<char>('0' + e.form));
        out_.write(e.vowel.view());
        if (e.keshideh) out_.write(keshideh_text_);
    }
}

void WordBuffer::write_word()
{
    merge_doubled_letters();
    give_forms();
    if (settings_.urdu_mode) mark_urdu_letters();
    join_lam_alif();
    mark_keshidehs();
    if (settings_.debug_mode) write_debug_lines();
    write_letters();
    // store_letter() sets every field of an entry it takes, so only the
    // count needs resetting here.
    count_ = 0;
}

}  // namespace tavrelin
