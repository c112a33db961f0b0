#include "front/why_nothing.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "front/diagnostics.h"
#include "front/prompt_commands.h"
#include "scripture/ascii.h"
#include "scripture/book_identity.h"
#include "scripture/book_outline.h"
#include "scripture/book_suggestion.h"
#include "scripture/translation.h"
#include "scripture/visible_controls.h"

namespace lectoran {

namespace {

// "A", "A or B", "A, B or C".
std::string joined_names(Translation t, const std::vector<int>& books) {
    std::string text;
    for (size_t i = 0; i < books.size(); ++i) {
        if (i > 0) text += i + 1 == books.size() ? " or " : ", ";
        text += book_name(t, books[i]);
    }
    return text;
}

// The prompt command whose name `word` is, ignoring case, or null.
const PromptCommand* command_named(const char* word) {
    for (const PromptCommand& command : prompt_commands()) {
        if (equal_nocase(word, command.name)) return &command;
    }
    return nullptr;
}

// The word as a message shows it: its first 60 bytes, with "..." after them
// when there are more, control bytes shown at a terminal as they are shown in
// a passage.
std::string shown(const char* word) {
    constexpr size_t most = 60;
    const std::string_view text(word);
    std::string out;
    append_text(out, text.substr(0, most), shows_controls(stderr));
    if (text.size() > most) out += "...";
    return out;
}

// A word read as a book number: its sign and digits.
bool is_number_word(const char* word) {
    const char* p = word;
    if (*p == '-' || *p == '+') ++p;
    return *p >= '0' && *p <= '9';
}

// The other editions whose lists have the book that `word` names as a usual
// English name or OSIS id: "the King James Bible and the Latin Vulgate have
// it"; empty when none has.
std::string editions_having(Translation current, const char* word) {
    std::vector<const char*> names;
    for (Translation t : all_editions) {
        if (t != current && book_named(t, word) != 0) names.push_back(edition_name(t));
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += "the ";
        text += names[i];
    }
    if (!text.empty()) text += names.size() == 1 ? " has it" : " have it";
    return text;
}

}  // namespace

void say_no_book(Translation t, const char* word, Asked asked) {
    if (word[0] == '\0' || std::strchr(word, '/') != nullptr) return;
    if (is_number_word(word)) {
        report_error("the %s has %d books", edition_name(t), profile_of(t).books.count);
        return;
    }
    if (asked == Asked::CommandLine && word[0] == '-') {
        report_error("unknown option \"%s\" (see --help)", shown(word).c_str());
        return;
    }
    if (asked == Asked::Prompt) {
        if (const PromptCommand* command = command_named(word)) {
            // "kjv 1 1", "*books 2": a command with more than it takes.
            if (word[0] == '*') {
                report_error("the command %s is the whole line", command->name);
            } else {
                report_error(
                    "no book of the %s begins with \"%s\"; the command %s is the whole "
                    "line",
                    edition_name(t), shown(word).c_str(), command->name);
            }
            return;
        }
        if (word[0] == '*') {
            report_error("\"%s\" is no command; *help lists them", shown(word).c_str());
            return;
        }
    }
    const std::vector<int> books = likely_books(t, word);
    if (books.empty()) {
        const std::string others = editions_having(t, word);
        if (!others.empty()) {
            report_error("no book of the %s begins with \"%s\"; %s", edition_name(t),
                         shown(word).c_str(), others.c_str());
            return;
        }
        report_error("no book of the %s begins with \"%s\"", edition_name(t), shown(word).c_str());
    } else {
        report_error("no book of the %s begins with \"%s\"; did you mean %s?", edition_name(t),
                     shown(word).c_str(), joined_names(t, books).c_str());
    }
}

bool say_why_empty(ReadingState& state, const PassageRequest& r) {
    // A whole book that printed nothing is an empty book file, no request
    // for something it lacks.
    if (r.chapter == 0 && r.verse == 0) return false;
    const BookOutline outline = read_book_outline(state, r.book);
    if (!outline.readable) return false;
    const char* book = book_name(state.edition, r.book);
    if (outline.last_verse.empty()) {
        report_error("%s has no chapters", book);
        return true;
    }
    auto chapter = outline.last_verse.find(r.chapter);
    if (chapter == outline.last_verse.end()) {
        const int chapters = outline.last_verse.back().first;
        report_error("%s has %d chapter%s", book, chapters, chapters == 1 ? "" : "s");
        return true;
    }
    if (r.end_verse != 0 && r.end_verse < r.verse) {
        report_error("the range %d to %d is empty", r.verse, r.end_verse);
        return true;
    }
    const int verses = chapter->second;
    if (verses == 0) {
        report_error("%s %d has no verses", book, r.chapter);
    } else if (verses == 1) {
        report_error("%s %d has only verse 1", book, r.chapter);
    } else {
        report_error("%s %d has verses 1 to %d", book, r.chapter, verses);
    }
    return true;
}

}  // namespace lectoran
