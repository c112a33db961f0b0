// print_passage into /dev/null: a whole book, its longest chapter and its last
// verse (which still reads the whole file), in bytes of book file per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/bench_book.h"
#include "scripture/line_formatter.h"
#include "scripture/passage_printer.h"
#include "scripture/reading_state.h"

namespace lectoran::bench {
namespace {

void print_into_null(benchmark::State& state, PassageRequest request) {
    const BenchBook& book = bench_book();
    FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    ReadingState reading;
    reading.edition = book.edition;
    for (auto _ : state) {
        if (!print_passage(reading, sink, request).ok()) {
            state.SkipWithError("print_passage failed");
            break;
        }
    }
    std::fclose(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(book.bytes));
    state.SetLabel(book.origin);
}

void BM_print_passage_whole_book(benchmark::State& state) {
    print_into_null(state, {bench_book_number, 0, 0, 0});
}
void BM_print_passage_chapter_119(benchmark::State& state) {
    print_into_null(state, {bench_book_number, 119, 0, 0});
}
void BM_print_passage_last_verse(benchmark::State& state) {
    print_into_null(state, {bench_book_number, 150, 6, 0});
}

BENCHMARK(BM_print_passage_whole_book);
BENCHMARK(BM_print_passage_chapter_119);
BENCHMARK(BM_print_passage_last_verse);

}  // namespace
}  // namespace lectoran::bench
