#include "modes.hpp"

#include "errors.hpp"

namespace tavrelin {

void scan_state::push_mode(int m)
{
    if (mode_depth_ == max_depth)
        throw mode_stack_error("ERROR: The stack of states is full!! I quit...");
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

void scan_state::pop_mode(int m)
{
    if (mode_depth_ == 0)
        throw mode_stack_error("ERROR: The stack of states is empty!! I quit...");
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

void scan_state::open_arabic(bool paragraph)
{
    config.paragraph_mode = paragraph;
    push_mode(arabic);
}

void scan_state::close_arabic()
{
    word.end_word();
    pop_mode(arabic);
}

void scan_state::open_latin_insertion()
{
    word.end_word();
    push_mode(latin_insertion);
}

bool scan_state::escape_pair(unsigned char c1, unsigned char c2)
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

bool scan_state::escape_pair_latin(unsigned char c1, unsigned char c2)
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

bool scan_state::escape_pair_arabic(unsigned char c1, unsigned char c2)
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

bool scan_state::escape_pair_insertion(unsigned char c1, unsigned char c2)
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

void scan_state::escape_single(unsigned char ch)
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

} // namespace tavrelin
