/*
 * Builds a book as one string: a title line, then for each chapter a tag line and one to twelve
 * lines whose kind is drawn by percentage. All draws come from the caller's generator, so adding
 * or moving one can change the text after it for a given seed. Some kinds carry chapter tags
 * themselves, so `chapters` counts rounds of the loop, not tags.
 */
#include "support/generated_book.h"

namespace lectoran::testing {

std::string generated_book(std::mt19937& rng, bool book_start, int chapters) {
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> verses(1, 12);
    std::string text = book_start ? "<SB>A Title\n" : "A title without a book start\n";
    for (int c = 0; c < chapters; ++c) {
        text += percent(rng) < 80 ? "<SC>\n" : "\r<SC>x<SC1>\n";
        const int n = verses(rng);
        for (int v = 0; v < n; ++v) {
            const int kind = percent(rng);
            if (kind < 70) {
                text += "<SV>verse " + std::to_string(v) + " of the chapter\n";
            } else if (kind < 80) {
                // A long line: tags land anywhere, the 1999th character included.
                std::string line = "<SV>";
                std::uniform_int_distribution<int> length(1990, 4200);
                const size_t target = static_cast<size_t>(length(rng));
                // The last piece may overshoot the target, by eight characters at most: a
                // nine-character note added at target - 1.
                while (line.size() < target) {
                    const int pick = percent(rng);
                    line += pick < 3    ? "<SC>"
                            : pick < 10 ? "<SV>"
                            : pick < 12 ? "<RF>n<Rf>"
                                        : "word ";
                }
                text += line + "\n";
            } else if (kind < 85) {
                text += "\r<SV>dropped tag<SV\n";
            } else if (kind < 86) {
                text += "<SB>again\n";
            } else if (kind < 88) {
                // Back to chapter 1 within a piece: the verses of a run fall.
                text += "<SB><SC><SV>chapter one again\n";
            } else if (kind < 92) {
                // The x's fill offsets 0 to 1998, so the tag's '<' stands at offset 1999 of the
                // line.
                text += std::string(1999, 'x') + "<SC>\n";
            } else {
                text += "<SV>note<RF>text<Rf>\r\n";
            }
        }
    }
    if (percent(rng) < 50) text += "<SV>no newline at the end";
    return text;
}

}  // namespace lectoran::testing
