/*
 * Sets a verse and its parallel lines side by side. plan_columns shares the window among the
 * editions and makes the header due, parallel_column and is_verse_line sort lines by how they
 * begin, and lay_out_group wraps each held line to its edition's column and writes the cells row
 * by row. The rows are views into the wrapped cells, which must not change until the rows are
 * written.
 */
#include "scripture/edition_columns.h"

#include "scripture/screen_fit.h"

namespace lectoran {

namespace {

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Appends `text` and blanks up to `width` columns.
void put_padded(std::string& out, std::string_view text, int width) {
    out.append(text);
    // Padding goes by display_width, not bytes; text wider than the column is not cut.
    const int shown = display_width(text);
    if (shown < width) out.append(static_cast<size_t>(width - shown), ' ');
}

// Appends one row of cells, padded to the column width and apart by the
// gap, without blanks at its end.
void put_row(std::string& out, const std::vector<std::string_view>& cells, int width) {
    const size_t start = out.size();
    for (size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out.append(static_cast<size_t>(column_gap), ' ');
        put_padded(out, cells[c], width);
    }
    size_t end = out.size();
    // Stops at `start`, so rows already in `out` keep their ends; a blank row becomes a bare
    // newline.
    while (end > start && out[end - 1] == ' ')
        --end;
    out.resize(end);
    out.push_back('\n');
}

}  // namespace

bool plan_columns(EditionColumns& columns, const std::vector<std::string>& names, int window) {
    columns = EditionColumns{};
    const int count = static_cast<int>(names.size());
    if (count < 2) return false;
    // Three editions in a window of 80 get (80 - 4) / 3 = 25 columns each; in 75 they would get
    // 23, too narrow.
    const int width = (window - column_gap * (count - 1)) / count;
    if (width < min_column_width) return false;
    columns.names = names;
    columns.width = width;
    columns.header_due = true;
    return true;
}

size_t parallel_column(const EditionColumns& columns, std::string_view line) {
    for (size_t c = 1; c < columns.names.size(); ++c) {
        const std::string& name = columns.names[c];
        // The blank must follow the whole name, so a name that merely begins a longer word does
        // not match.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            line[name.size()] == ' ')
            return c;
    }
    return 0;
}

bool is_verse_line(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && is_digit(line[i]))
        ++i;
    if (i == 0 || i >= line.size() || line[i] != ':') return false;
    ++i;
    const size_t digits = i;
    bool nonzero = false;
    for (; i < line.size() && is_digit(line[i]); ++i) {
        if (line[i] != '0') nonzero = true;
    }
    // "3:16" and "3:16 |" pass; "3:16a" does not.
    return i > digits && nonzero && (i == line.size() || line[i] == ' ');
}

void lay_out_group(EditionColumns& columns, std::string& out) {
    const size_t count = columns.names.size();
    if (columns.header_due) {
        std::vector<std::string_view> header(columns.names.begin(), columns.names.end());
        put_row(out, header, columns.width);
        columns.header_due = false;
    }
    // A due header is printed even when no group is held.
    if (columns.group.empty()) return;
    // Each line fitted to the column of its edition, its name left out.
    std::vector<std::string> fitted(count);
    std::string_view rest = columns.group;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // A line that bears no parallel edition's name falls into column 0, the current edition's.
        const size_t c = parallel_column(columns, line);
        if (c > 0) line.remove_prefix(columns.names[c].size() + 1);
        std::string& cell = fitted[c];
        // Further lines of the same edition go below the first in its cell.
        if (!cell.empty()) cell.push_back('\n');
        fit_line(line, columns.width, cell);
    }
    std::vector<std::vector<std::string_view>> rows(count);
    size_t height = 0;
    for (size_t c = 0; c < count; ++c) {
        std::string_view cell = fitted[c];
        while (!cell.empty()) {
            const size_t end = cell.find('\n');
            rows[c].push_back(cell.substr(0, end));
            if (end == std::string_view::npos) break;
            cell.remove_prefix(end + 1);
        }
        if (rows[c].size() > height) height = rows[c].size();
    }
    std::vector<std::string_view> row(count);
    // The tallest cell sets the height: cells of 2 and 5 lines make 5 rows, the shorter one blank
    // in the last 3.
    for (size_t r = 0; r < height; ++r) {
        for (size_t c = 0; c < count; ++c)
            row[c] = r < rows[c].size() ? rows[c][r] : std::string_view();
        put_row(out, row, columns.width);
    }
    columns.group.clear();
}

}  // namespace lectoran
