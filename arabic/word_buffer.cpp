#include "word_buffer.hpp"

#include <algorithm>
#include <charconv>

namespace tavrelin {

namespace {

void write_number(OutputBuffer& out, long value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.write(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// Whether `l`, written without its form digit, followed by `next`, could
// be read as another letter or with a form digit that is not its own.
bool needs_form_digit(const Letter& l, std::string_view next)
{
    if (next.empty()) return false;
    if (next[0] >= '0' && next[0] <= '0' + form_final) return true;
    return l.continuation_count != 0 && extends_into(l, next);
}

// What an elongated letter is followed by.
constexpr std::string_view keshideh_macro = "\\kesh{}";

}  // namespace

void WordBuffer::clear_word()
{
    entries_.fill(LetterEntry{});
    start_word();
}

void WordBuffer::start_word()
{
    count_ = 0;
    last_letter_ = no_letter;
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
// one's vowel. A merged letter is not compared again with the next one: its
// vowel is no longer empty. The entries kept move down over the merged ones
// in the same pass.
void WordBuffer::merge_doubled_letters()
{
    std::size_t kept = 1;
    for (std::size_t i = 1; i < count_; ++i) {
        LetterEntry& last = entries_[kept - 1];
        const LetterEntry& e = entries_[i];
        if (last.letter == e.letter && last.vowel.empty() && !e.no_doubling) {
            last.vowel.assign("+");
            last.vowel.append(e.vowel.view());
            continue;
        }
        if (kept != i) entries_[kept] = e;
        ++kept;
    }
    count_ = kept;
}

// A lam followed by an alif becomes one right-joining ligature letter that
// keeps the vowels of both, joined by "/" when the lam had one, once the
// doubled letters are merged. A lam is dual-joining, so the ligature takes
// the form that the lam had turned from initial to isolated and from medial
// to final, which is the form of a right-joining letter in its place; the
// letters around it keep theirs.
void WordBuffer::join_lam_alif()
{
    for (std::size_t i = 0; i + 1 < count_; ++i) {
        LetterEntry& lam_entry = entries_[i];
        const LetterEntry& alif = entries_[i + 1];
        const LetterId ligature = letters[alif.letter].ligature;
        if (lam_entry.letter != lam || ligature == no_letter) continue;
        lam_entry.letter = ligature;
        VowelCode& vowel = lam_entry.vowel;
        if (!vowel.empty()) vowel.append("/");
        vowel.append(alif.vowel.view());
        remove_entry(i + 1);
    }
}

// One TeX comment line per entry: "%%DEBUG> buffer[i]: ...", with the
// letter as write_letters() writes it.
void WordBuffer::write_debug_lines()
{
    const bool urdu = settings_.urdu_mode;
    const bool elongate = elongates();
    bool joined_before = false;
    for (std::size_t i = 0; i < count_; ++i) {
        const LetterEntry& e = entries_[i];
        const Letter& l = letters[e.letter];
        const bool joined_after =
            i + 1 < count_ && (l.joins_after & letters[entries_[i + 1].letter].joins_before) != 0;
        const std::int16_t form =
            letters_detail::form_of_joins[2 * std::size_t{joined_before} + joined_after];
        out_.write("%%DEBUG> buffer[");
        write_number(out_, static_cast<long>(i));
        out_.write("]: consonant '");
        out_.write(l.code.view());
        if (takes_urdu_slash(e.letter, form, urdu)) out_.put('/');
        out_.write("', vowel '");
        out_.write(e.vowel.view());
        out_.write("', form '");
        write_number(out_, form);
        out_.write("', keshideh ");
        out_.put(elongate && joined_after ? '1' : '0');
        out_.put('\n');
        joined_before = joined_after;
    }
}

// Each letter: its written form (its code, the Urdu slash, the form digit
// unless the form is the default of its class: final for right-joining,
// medial for dual-joining letters), its vowel, and the elongation. A letter
// in its default form that is followed directly by the rest of a longer
// code ("t" before "h", which would read "th") or, at the word's end, by a
// digit, is written with its digit all the same. The word goes straight
// into the output buffer's room, claimed once for the longest a word of
// this many entries can be, with room after each text for its whole object
// (CodeText::put()).
void WordBuffer::write_letters(std::string_view after)
{
    constexpr std::size_t entry_room =
        sizeof(FormText) + 1 + sizeof(VowelCode) + keshideh_macro.size();
    // Read once: the writes through `p` below could otherwise change them,
    // for all the compiler knows.
    const std::size_t count = count_;
    const std::size_t urdu = settings_.urdu_mode ? 1 : 0;
    const bool elongate = elongates();
    char* p = out_.claim(count * entry_room);
    const auto write_letter = [&](const LetterEntry& e, std::size_t joined_before,
                                  std::size_t joined_after, bool digit_needed) {
        const Letter& l = letters[e.letter];
        const std::size_t joins = 2 * joined_before + joined_after;
        const bool elongated = elongate && joined_after != 0;
        p = l.forms[urdu][joins].put(p);
        // The vowel or the elongation, when there is one, comes next: no
        // code goes on with either, and neither is read as a digit.
        if (digit_needed && joins == l.bare_joins && e.vowel.empty() && !elongated)
            *p++ = l.default_digit;
        p = e.vowel.put(p);
        if (elongated) p = std::copy(keshideh_macro.begin(), keshideh_macro.end(), p);
    };
    // Every letter but the last is joined to the one after it when it is
    // dual-joining and the next one joins; the last is joined to none. The
    // word has a letter. Within the word, what follows a letter begins with
    // the next one's code: only a letter that begins other codes may need
    // its digit there.
    std::size_t joined_before = 0;  // the first letter has none before it
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const LetterEntry& e = entries_[i];
        const std::uint8_t pair = letter_pairs[e.letter][entries_[i + 1].letter];
        const std::size_t joined_after = pair & 1u;
        write_letter(e, joined_before, joined_after, (pair & 2u) != 0);
        joined_before = joined_after;
    }
    const LetterEntry& last = entries_[count - 1];
    write_letter(last, joined_before, 0, needs_form_digit(letters[last.letter], after));
    out_.commit(p);
}

void WordBuffer::write_word(std::string_view after)
{
    if (may_double_) merge_doubled_letters();
    if (has_lam_) join_lam_alif();
    if (settings_.debug_mode) write_debug_lines();
    write_letters(after);
    // store_letter() sets every field of an entry it takes, so only the
    // count and what is known of the word need resetting.
    start_word();
}

}  // namespace tavrelin
