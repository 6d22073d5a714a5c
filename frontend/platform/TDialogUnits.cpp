/*
 * Multiplies in 64 bits and rounds magnitudes, then restores the sign: 10 * 7 / 4 gives (140 + 4)
 * / 8 = 18; the divisor must not be zero.
 */
#include "TDialogUnits.hpp"

#include <cstdlib>

int TDialogUnits::MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long magnitude = (std::llabs(product) * 2 + std::llabs(c)) / (2LL * std::llabs(c));
    const bool negative = (product < 0) != (c < 0);
    return static_cast<int>(negative ? -magnitude : magnitude);
}
