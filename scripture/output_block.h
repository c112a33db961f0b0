// A block of output gathered in place and written to a stream: text is
// formatted straight into the block, and a full block goes to the stream's
// descriptor in one write instead of being copied into its buffer.
#pragma once

#include <cstddef>
#include <cstdio>

namespace lectoran {

struct ScreenFit;

// The size of a block for a terminal or a pager, whose lines go out as they
// are shown; the least room a block has: a whole formatted piece with its
// prefix fits.
inline constexpr size_t output_block_size = 16 * 1024;

// The size of a block for a pipe or a file, whose bytes go out as they are:
// one write fills what a pipe holds (64 KiB).
inline constexpr size_t output_room_size = 64 * 1024;
static_assert(output_room_size >= output_block_size);

// The block being filled for one stream; its bytes are an OutputRoom's.
struct OutputBlock {
    FILE* out = nullptr;
    char* data = nullptr;
    size_t used = 0;
    size_t written_out = 0;           // what write_out_block has taken from it so far
    bool visible = false;             // a terminal: control bytes are shown, not sent
    ScreenFit* fit = nullptr;         // at a terminal: lines fitted to its width
    size_t size = output_block_size;  // what it is written out at
};

// The storage of the one block being filled at a time (the reading state's).
struct OutputRoom {
    char data[output_room_size];
};

// Starts an empty block for `out` in `room`; at a terminal its text goes out through
// write_text, control bytes shown, and with `screen` its lines are fitted to
// the window (fit_for).
OutputBlock start_block(OutputRoom& room, FILE* out, ScreenFit* screen = nullptr);

// Writes out what the block holds, to the stream's descriptor after what the
// stream itself holds (block_room's slow path, and finish_block's for a long tail).
void write_out_block(OutputBlock& block);

// Room for `need` bytes (at most output_block_size) at the end of the block,
// writing out what it holds when there is not enough. Commit what was put
// there by adding its length to `used`.
inline char* block_room(OutputBlock& block, size_t need) {
    if (block.used + need > block.size) write_out_block(block);
    return block.data + block.used;
}

// Hands what is left in the block to the stream: a short tail through its
// buffer (so that small answers share a write with what surrounds them), a
// long one by a write of its own.
void finish_block(OutputBlock& block);

}  // namespace lectoran
