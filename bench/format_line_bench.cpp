// format_line over every piece of a whole book, in bytes of mark-up per second.
#include <benchmark/benchmark.h>

#include "bench/bench_book.h"
#include "scripture/line_formatter.h"

namespace lectoran::bench {
namespace {

// The book is fetched before the timed loop, so finding or generating it is not measured. Each
// pass starts with a fresh cursor, so no verse position carries over from the end of the book,
// while the display room is reused from pass to pass.
void format_book(benchmark::State& state, int column) {
    const BenchBook& book = bench_book();
    DisplayRoom room;
    for (auto _ : state) {
        VerseCursor cursor;
        for (const std::string& piece : book.pieces) {
            std::string_view text = format_line(room, piece, column, cursor);
            // Keeps the compiler from dropping the formatting as unused work.
            benchmark::DoNotOptimize(text.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(book.bytes));
    state.SetLabel(book.origin);
}

void BM_format_line_default_column(benchmark::State& state) {
    format_book(state, 9999);
}
void BM_format_line_column_72(benchmark::State& state) {
    format_book(state, 72);
}

BENCHMARK(BM_format_line_default_column);
BENCHMARK(BM_format_line_column_72);

}  // namespace
}  // namespace lectoran::bench
