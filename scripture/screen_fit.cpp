#include "scripture/screen_fit.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utf8proc.h>

#include <vector>

#include "scripture/translation.h"

namespace lectoran {

namespace {

// The fewest columns a continuation row keeps for the text.
constexpr int min_text_columns = 10;

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

inline bool is_name_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
}

// One unit of a line: its length in bytes and the columns it takes at
// column `column`.
struct Unit {
    size_t length;
    int width;
};

Unit unit_at(std::string_view text, size_t i, int column) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') return {1, 8 - column % 8};
    if (c == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
        // A control sequence, through its final byte.
        size_t j = i + 2;
        while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7e))
            ++j;
        return {j < text.size() ? j + 1 - i : text.size() - i, 0};
    }
    if (c < 0x80) return {1, c < 0x20 || c == 0x7f ? 0 : 1};
    utf8proc_int32_t code = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &code);
    // A byte that begins no character shows as one replacement character.
    if (n <= 0) return {1, 1};
    const int width = utf8proc_charwidth(code);
    return {static_cast<size_t>(n), width > 0 ? width : 0};
}

// The column after `text` when it begins at `column`.
int width_from(std::string_view text, int column) {
    for (size_t i = 0; i < text.size();) {
        const Unit u = unit_at(text, i, column);
        column += u.width;
        i += u.length;
    }
    return column;
}

// The width of the window on `fd`; 0 when it is not known.
int window_width(int fd) {
    winsize size{};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

// Appends one whole line to `rows`: fitted, or held as part of a verse's
// group when there are columns (the group laid out when a line that is not
// a parallel one follows it).
void take_line(ScreenFit& fit, std::string_view line, std::string& rows) {
    EditionColumns& columns = fit.layout;
    if (!columns.names.empty()) {
        if (!columns.group.empty() && parallel_column(columns, line) > 0) {
            columns.group.append(line);
            columns.group.push_back('\n');
            return;
        }
        if (!columns.group.empty()) lay_out_group(columns, rows);
        if (is_verse_line(line)) {
            columns.group.assign(line);
            columns.group.push_back('\n');
            return;
        }
    }
    fit_line(line, fit.width, rows);
    rows.push_back('\n');
}

// The short names of the current edition and of each parallel edition that
// prints (the current one does not).
std::vector<std::string> edition_names(Translation current,
                                       const std::vector<Translation>& parallels) {
    std::vector<std::string> names = {profile_of(current).short_name};
    for (Translation t : parallels) {
        if (t != current) names.push_back(profile_of(t).short_name);
    }
    return names;
}

}  // namespace

void plan_edition_columns(ScreenFit& fit, FILE* out, Translation current,
                          const std::vector<Translation>& parallels) {
    // (fit_for has emptied the layout of a printing to the terminal.)
    if (!fit.columns || parallels.empty() || out != stdout || fit.terminal_fd < 0 || fit.width <= 0)
        return;
    const std::vector<std::string> names = edition_names(current, parallels);
    if (names.size() < 2) return;
    std::string note;
    if (fit.column_set) {
        note = "(Editions one under another: a wrap column is set.)";
    } else if (!plan_columns(fit.layout, names, fit.width)) {
        const int need =
            static_cast<int>(names.size()) * (min_column_width + column_gap) - column_gap;
        note = "(Editions one under another: " + std::to_string(names.size()) +
               " columns need a window " + std::to_string(need) + " wide.)";
    }
    if (note.empty()) return;
    std::string rows;
    fit_line(note, fit.width, rows);
    std::fprintf(out, "%s\n", rows.c_str());
}

namespace {

// Writes every whole line of fit.line fitted and keeps the rest; `all`
// writes the rest and the held group too.
void write_lines(ScreenFit& fit, FILE* out, bool all) {
    std::string& rows = fit.rows;
    rows.clear();
    size_t start = 0;
    const std::string_view text = fit.line;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) break;
        take_line(fit, text.substr(start, end - start), rows);
        start = end + 1;
    }
    if (all && !fit.layout.group.empty()) lay_out_group(fit.layout, rows);
    if (all && start < text.size()) {
        fit_line(text.substr(start), fit.width, rows);
        start = text.size();
    }
    fit.line.erase(0, start);
    std::fwrite(rows.data(), 1, rows.size(), out);
}

}  // namespace

void find_terminal(ScreenFit& fit) {
    fit.terminal_fd = ::isatty(STDOUT_FILENO) == 1 ? STDOUT_FILENO : -1;
}

ScreenFit* fit_for(ScreenFit& fit, FILE* out) {
    if (out != stdout || fit.terminal_fd < 0) return nullptr;
    fit.width = window_width(fit.terminal_fd);
    // Columns are planned by the printer that has them.
    fit.layout = EditionColumns{};
    if (fit.width <= 0) return nullptr;
    return fit.column_set ? nullptr : &fit;
}

void write_fitted(ScreenFit& fit, FILE* out, std::string_view text) {
    fit.line.append(text);
    if (text.find('\n') != std::string_view::npos) write_lines(fit, out, false);
}

void finish_fitted(ScreenFit& fit, FILE* out) {
    if (!fit.line.empty() || !fit.layout.group.empty()) write_lines(fit, out, true);
}

int display_width(std::string_view text) {
    return width_from(text, 0);
}

int hang_indent(std::string_view line, int width) {
    const size_t limit = line.size() < 400 ? line.size() : 400;
    size_t i = 0;
    for (;; ++i) {
        if (i >= limit || !is_name_char(line[i])) return 0;
        if (!is_digit(line[i]) || (i > 0 && line[i - 1] != ' ')) continue;
        // Digits, a colon, an optional sign and digits, then blanks.
        size_t j = i;
        while (j < line.size() && is_digit(line[j]))
            ++j;
        if (j >= line.size() || line[j] != ':') continue;
        ++j;
        if (j < line.size() && line[j] == '-') ++j;
        const size_t digits = j;
        while (j < line.size() && is_digit(line[j]))
            ++j;
        if (j == digits || j >= line.size() || line[j] != ' ') continue;
        while (j < line.size() && line[j] == ' ')
            ++j;
        if (line.substr(j, 2) == "| ") j += 2;
        const int indent = display_width(line.substr(0, j));
        return width - indent >= min_text_columns ? indent : 0;
    }
}

void fit_line(std::string_view line, int width, std::string& out) {
    if (width <= 0 || display_width(line) <= width) {
        out.append(line);
        return;
    }
    const int indent = hang_indent(line, width);
    size_t row = 0;                         // where the row being laid out begins
    int column = 0;                         // the column at position i
    size_t blank = std::string_view::npos;  // the start of the row's last run of blanks
    bool after_blank = false;
    size_t i = 0;
    auto end_row = [&](size_t at, size_t next) {
        out.append(line.substr(row, at - row));
        out.push_back('\n');
        out.append(static_cast<size_t>(indent), ' ');
        row = next;
        column = indent;
        blank = std::string_view::npos;
        after_blank = false;
        i = next;
    };
    while (i < line.size()) {
        if (line[i] == ' ') {
            // A run of blanks at or past the text's start may end the row.
            if (!after_blank && i > row && column >= indent) blank = i;
            after_blank = true;
            ++column;
            ++i;
            continue;
        }
        const Unit u = unit_at(line, i, column);
        if (column + u.width > width && u.width > 0) {
            if (blank != std::string_view::npos) {
                size_t next = blank;
                while (next < line.size() && line[next] == ' ')
                    ++next;
                end_row(blank, next);
                continue;
            }
            // A word wider than the row: cut where it meets the edge (a
            // character is never cut, nor a row left empty).
            if (i > row && column > indent) {
                end_row(i, i);
                continue;
            }
        }
        after_blank = false;
        column += u.width;
        i += u.length;
    }
    std::string_view rest = line.substr(row);
    // Blanks past the edge at the end of the line are not shown.
    if (column > width) {
        while (!rest.empty() && rest.back() == ' ' && column > width) {
            rest.remove_suffix(1);
            --column;
        }
    }
    out.append(rest);
}

}  // namespace lectoran
