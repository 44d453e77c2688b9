#pragma once

// Fast decimal text to double: optional white space and sign, a mantissa with at
// most one point of which only the first 18 digits count, an optional exponent,
// the decimal exponent clamped to a magnitude of 511. `end` (may be null)
// receives the first byte not consumed; a mantissa without digits consumes
// nothing and gives 0.
double ConvertDecimal(const char* text, const char** end);
