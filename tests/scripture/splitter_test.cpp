// The splitter's book-marker search: ASCII case ignored, never the last
// length(marker) positions of a piece, never past its end.
#include "scripture/splitter.h"

#include <gtest/gtest.h>

#include <string>

namespace lectoran {
namespace {

// One search: the piece is the first `length` bytes of `piece`, and `position` is the zero-based
// offset of the marker, or -1 when none is found.
struct MarkerCase {
    const char* name;
    std::string piece;
    size_t length;  // how much of `piece` is the piece; the rest lies beyond its end
    std::string marker;
    int position;
};

MarkerCase whole(const char* name, std::string piece, int position, std::string marker = "<SB") {
    // The size is read before `piece` is moved from; read inside the braces, after the move, it
    // could come out as 0.
    size_t length = piece.size();
    return {name, std::move(piece), length, std::move(marker), position};
}

class FindMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FindMarker, Position) {
    const MarkerCase& c = GetParam();
    // The view stops at c.length while the buffer runs on: "abc<SB>\n" cut to 5 is "abc<S", so a
    // search that overran would answer 3 instead of -1.
    EXPECT_EQ(find_marker(std::string_view(c.piece.data(), c.length), c.marker), c.position);
}

const std::string x1995(1995, 'x');
const std::string x1996(1996, 'x');

// A three-letter marker in a piece of n characters is tried at 0 to n - 4: "ab<SB\n" has 6, so 2
// is reached, while "ab<SB" has 5 and stops at 1. Likewise 1999 characters end at 1995. The bytes
// \xd3\xc2 are S and B with the top bit set.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindMarker,
    ::testing::Values(
        whole("upper_case_at_start", "<SB>Genesis\n", 0), whole("lower_case", "<sb>genesis\n", 0),
        whole("mixed_case", "<sB1>\n", 0), whole("in_the_middle", "text <Sb> more\n", 5),
        whole("first_of_two", "a<SB>b<sb>c\n", 1), whole("after_a_lone_angle", "<<SB>\n", 1),
        whole("after_a_partial_marker", "<S<SB>\n", 2),
        whole("past_a_nul", std::string("a\0<SB>\n", 7), 2),
        whole("none", "<SV>In the beginning\n", -1), whole("other_letters", "<SC1><S B><BS>\n", -1),
        whole("ends_at_the_end", "ab<SB", -1), whole("one_before_the_end", "ab<SB\n", 2),
        whole("piece_is_the_marker", "<SB", -1), whole("marker_and_newline", "<SB\n", 0),
        whole("two_characters", "<S", -1), whole("lone_newline", "\n", -1), whole("empty", "", -1),
        whole("last_position_tried_of_1999", x1995 + "<SB>", 1995),
        whole("ends_a_1999_piece", x1996 + "<SB", -1),
        whole("marker_then_one_character", "<SBx", 0),
        whole("non_ascii_letters_not_folded", "<\xd3\xc2>\n", -1),
        whole("other_marker_with_a_letter_first", "hello World\n", 6, "WORLD"),
        whole("other_marker_at_the_end", "hello world", -1, "world"),
        MarkerCase{"never_reads_past_the_end", "abc<SB>\n", 5, "<SB", -1},
        MarkerCase{"never_reads_past_the_end_letter_first", "abcsbc>\n", 5, "SBC", -1}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lectoran
