// The "%d" scan: blanks, signs, the digits that count, no number, saturation.
#include "scripture/scan_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace lectoran {
namespace {

struct ScanCase {
    std::string text;
    bool found;
    int value;        // expected value; the untouched start value when nothing is found
    size_t consumed;  // characters up to the end of the number (0 when nothing is found)
};

constexpr int untouched = 4242;

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ScanInt : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanInt, ReadsTheLeadingNumber) {
    const ScanCase& c = GetParam();
    int value = untouched;
    const char* end = nullptr;
    EXPECT_EQ(scan_int(c.text.c_str(), value, &end), c.found) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<size_t>(end - c.text.c_str()), c.consumed) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanInt,
    ::testing::Values(
        ScanCase{"42", true, 42, 2}, ScanCase{"0", true, 0, 1}, ScanCase{"  42", true, 42, 4},
        ScanCase{"\t\n\v\f\r 7", true, 7, 7}, ScanCase{"+5", true, 5, 2},
        ScanCase{"-5", true, -5, 2}, ScanCase{"-0", true, 0, 2}, ScanCase{" -12 ", true, -12, 4},
        ScanCase{"12abc", true, 12, 2}, ScanCase{"16-18", true, 16, 2}, ScanCase{"3.5", true, 3, 1},
        ScanCase{"007", true, 7, 3}, ScanCase{"0000000000000000000000000042", true, 42, 28},
        // No number: the target keeps its value.
        ScanCase{"", false, untouched, 0}, ScanCase{"   ", false, untouched, 0},
        ScanCase{"abc", false, untouched, 0}, ScanCase{"x16", false, untouched, 0},
        ScanCase{"-", false, untouched, 0}, ScanCase{"+", false, untouched, 0},
        ScanCase{"- 5", false, untouched, 0}, ScanCase{"+-5", false, untouched, 0},
        ScanCase{"--5", false, untouched, 0}, ScanCase{"\xb9", false, untouched, 0},
        // The int range and beyond it: saturation, every digit still consumed.
        ScanCase{"2147483647", true, INT_MAX, 10}, ScanCase{"2147483648", true, INT_MAX, 10},
        ScanCase{"-2147483647", true, -INT_MAX, 11}, ScanCase{"-2147483648", true, INT_MIN, 11},
        ScanCase{"-2147483649", true, INT_MIN, 11},
        ScanCase{"99999999999999999999999999999999", true, INT_MAX, 32},
        ScanCase{"-99999999999999999999999999999999x", true, INT_MIN, 33},
        ScanCase{"18446744073709551617", true, INT_MAX, 20},
        ScanCase{"9223372036854775808", true, INT_MAX, 19}));

TEST(ScanInt, EndIsOptional) {
    int value = 1;
    EXPECT_TRUE(scan_int(" 99", value));
    EXPECT_EQ(value, 99);
    EXPECT_FALSE(scan_int("none", value));
    EXPECT_EQ(value, 99);
}

}  // namespace
}  // namespace lectoran
