#include "scripture/output_block.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "scripture/screen_fit.h"
#include "scripture/visible_controls.h"

namespace lectoran {

namespace {

// Below this many bytes a tail is cheaper to copy into the stream's buffer
// than to write alone.
constexpr size_t direct_write_threshold = 4096;

}  // namespace

// Writes the block to the stream's descriptor, after whatever the stream
// holds. On a failed write the unwritten rest goes through the stream, which
// fails the same way and keeps the error where its users look for it.
void write_out_block(OutputBlock& block) {
    const char* p = block.data;
    size_t left = block.used;
    block.used = 0;
    block.written_out += left;
    if (left == 0) return;
    if (block.visible) {
        if (block.fit != nullptr) {
            std::string& shown = block.fit->shown;
            shown.clear();
            append_text(shown, {p, left}, true);
            write_fitted(*block.fit, block.out, shown);
        } else {
            write_text(block.out, {p, left}, true);
        }
        return;
    }
    if (std::fflush(block.out) == 0 && !std::ferror(block.out)) {
        const int fd = ::fileno(block.out);
        while (left > 0 && fd >= 0) {
            const ssize_t wrote = ::write(fd, p, left);
            if (wrote > 0) {
                p += wrote;
                left -= static_cast<size_t>(wrote);
            } else if (wrote < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    if (left > 0) std::fwrite(p, 1, left, block.out);
}

OutputBlock start_block(OutputRoom& room, FILE* out, ScreenFit* screen) {
    OutputBlock block;
    block.out = out;
    block.data = room.data;
    // Into a pager, the text is still bound for the terminal.
    block.visible =
        (screen != nullptr && out == stdout && screen->pager >= 0) || shows_controls(out);
    if (block.visible && screen != nullptr) block.fit = fit_for(*screen, out);
    block.size = block.visible ? output_block_size : output_room_size;
    return block;
}

void finish_block(OutputBlock& block) {
    if (block.used >= direct_write_threshold || block.visible) {
        write_out_block(block);
        if (block.fit != nullptr) finish_fitted(*block.fit, block.out);
    } else if (block.used > 0) {
        std::fwrite(block.data, 1, block.used, block.out);
        block.used = 0;
    }
}

}  // namespace lectoran
