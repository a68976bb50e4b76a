// Calendar arithmetic shared by the time and date calls.
#pragma once

#include <cstdint>

#include "win32/types.h"

namespace zx::system {

std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);  // days since 1970-01-01
unsigned DaysInMonth(unsigned year, unsigned month);
bool ValidDate(const SYSTEMTIME& time);  // year 1601..30827, month and day in range
WORD DayOfWeek(unsigned year, unsigned month, unsigned day);  // 0 = Sunday

}  // namespace zx::system
