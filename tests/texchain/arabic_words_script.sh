#!/bin/sh
# The read-back test of real Arabic words (arabic_words.sh), the words
# typed in Arabic script.
KM_WORDS_INPUT=script
export KM_WORDS_INPUT
. "$(dirname -- "$0")/arabic_words.sh"
