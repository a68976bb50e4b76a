#include "win32/arith.h"

#include <climits>
#include <cstdlib>

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long product = static_cast<long long>(nNumber) * nNumerator;
  long long quotient = product / nDenominator;
  long long remainder = product % nDenominator;
  // Round half away from zero: the remainder's magnitude against half the divisor's.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(nDenominator)))
    quotient += ((product < 0) != (nDenominator < 0)) ? -1 : 1;
  if (quotient > INT_MAX || quotient < INT_MIN) return -1;
  return static_cast<int>(quotient);
}
