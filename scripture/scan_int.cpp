/*
 * Scans left to right, gathering the magnitude in a long long and applying the sign last.
 */
#include "scripture/scan_int.h"

#include <climits>

namespace lectoran {

bool scan_int(const char* text, int& value, const char** end) {
    const char* p = text;
    while (is_scan_space(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9') {
        if (end) *end = text;
        return false;
    }
    // Accumulate as a negative number so that INT_MIN itself is reachable.
    long long acc = 0;
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Once acc reaches the limit, further digits are consumed but not added, so `end` still
        // lands after the whole number and acc cannot overflow: 99999999999 stops at 9999999999,
        // then yields INT_MAX.
        if (acc < limit) acc = acc * 10 + (*p - '0');
    }
    if (acc > limit) acc = limit;
    if (negative) {
        value = static_cast<int>(-acc);
    } else {
        value = acc > INT_MAX ? INT_MAX : static_cast<int>(acc);
    }
    if (end) *end = p;
    return true;
}

}  // namespace lectoran
