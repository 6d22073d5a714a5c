#!/usr/bin/env python3
"""Word error rate of pelkar's .doc against the text of the same pages.

Usage: word_error_rate.py REFERENCE HYPOTHESIS ascii|utf8

REFERENCE is `pdftotext -layout` of the PDF made from the DVI file,
HYPOTHESIS pelkar's .doc (ASCII by default, UTF-8 with -u). Pages are
separated by form feeds in both and compared page by page. A word is a
run of non-blank characters; words without any letter or digit (rules,
dashes, lone punctuation) are left out on both sides. The reference is
put in the form the output should have: ligatures as their letters
(NFKC), accented letters composed (NFC); for ASCII, accented letters as
their base letters and a few signs as their usual ASCII spellings.

Prints one line: reference words, word errors (substitutions, insertions,
deletions of the best alignment), the word error rate in per cent, the
reference words with a letter beyond ASCII and how many of them the
alignment matches exactly.
"""
import sys
import unicodedata

ASCII_SPELLINGS = {
    "Æ": "AE", "æ": "ae", "Œ": "OE", "œ": "oe", "ß": "ss", "Ø": "O", "ø": "o",
    "Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Ð": "D", "ð": "d", "Þ": "Th", "þ": "th",
    "ı": "i", "ȷ": "j", "«": "<<", "»": ">>", "‹": "<", "›": ">", "‘": "'", "’": "'",
    "‚": ",", "“": '"', "”": '"', "„": '"', "–": "-", "—": "--", "…": "...", "−": "-",
    "¡": "!", "¿": "?", "×": "x", "±": "+-", "≤": "<=", "≥": ">=", "→": "->", "←": "<-",
}


def normalise(text, ascii_only):
    text = unicodedata.normalize("NFKC", text)
    # A dotless i or j under an accent is an accented i or j.
    text = unicodedata.normalize("NFD", text).replace("ı\u0302", "i\u0302")
    out = []
    for c in unicodedata.normalize("NFD", text):
        if c == "ı" or c == "ȷ":
            c = "i" if c == "ı" else "j"
        out.append(c)
    text = unicodedata.normalize("NFC", "".join(out))
    if not ascii_only:
        return text
    plain = []
    for c in text:
        if ord(c) < 128:
            plain.append(c)
        elif c in ASCII_SPELLINGS:
            plain.append(ASCII_SPELLINGS[c])
        else:
            base = "".join(b for b in unicodedata.normalize("NFD", c)
                           if not unicodedata.combining(b))
            plain.append(base if base and all(ord(b) < 128 for b in base) else "?")
    return "".join(plain)


def words(page):
    return [w for w in page.split() if any(c.isalnum() for c in w)]


def accented(word):
    return any(ord(c) > 127 and c.isalpha() for c in word)


def align(ref, hyp):
    """Edit distance of two word lists and the reference indices matched."""
    n, m = len(ref), len(hyp)
    prev = list(range(m + 1))
    rows = [prev]
    for i in range(1, n + 1):
        cur = [i] + [0] * m
        r = ref[i - 1]
        for j in range(1, m + 1):
            cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (r != hyp[j - 1]))
        rows.append(cur)
        prev = cur
    matched = set()
    i, j = n, m
    while i > 0 and j > 0:
        if rows[i][j] == rows[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            if ref[i - 1] == hyp[j - 1]:
                matched.add(i - 1)
            i, j = i - 1, j - 1
        elif rows[i][j] == rows[i - 1][j] + 1:
            i -= 1
        else:
            j -= 1
    return rows[n][m], matched


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("ascii", "utf8"):
        sys.exit(__doc__)
    ascii_only = sys.argv[3] == "ascii"
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        ref_pages = normalise(f.read(), ascii_only).split("\f")
    with open(sys.argv[2], "rb") as f:
        raw = f.read().replace(b"\r\n", b"\n")
    hyp_text = raw.decode("ascii" if ascii_only else "utf-8", errors="replace")
    hyp_pages = unicodedata.normalize("NFC", hyp_text).split("\f")
    total = errors = with_accent = accent_right = 0
    for k in range(max(len(ref_pages), len(hyp_pages))):
        ref = words(ref_pages[k]) if k < len(ref_pages) else []
        hyp = words(hyp_pages[k]) if k < len(hyp_pages) else []
        distance, matched = align(ref, hyp)
        total += len(ref)
        errors += distance
        for i, w in enumerate(ref):
            if accented(w):
                with_accent += 1
                accent_right += i in matched
    rate = 100.0 * errors / total if total else 0.0
    print(f"{total} {errors} {rate:.2f} {with_accent} {accent_right}")


if __name__ == "__main__":
    main()
