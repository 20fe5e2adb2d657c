#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

// Threads for a run: `requested`, but never more than there are cores; every core when it is 0;
// at least 1. More threads than cores make nothing faster, but each brings its own stack and
// buffers (allocator arenas, a part of the colour histogram), so a larger request would need
// more memory than every core does; the results do not depend on the count.
unsigned WorkerCount(unsigned requested);

// Runs body(i) once for every i in [0, count) on up to `threads` threads (the caller's thread is
// one of them) and returns when all are done. Which thread runs an index is not fixed, so a body
// writes only results of its own index; the first exception a body throws is rethrown here.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body);

// Sums `width` values over [0, count) in fixed blocks of `perBlock` items: body(first, end, sums)
// adds block [first, end) into its own `width` sums, which start at 0, the blocks run on up to
// `threads` threads, and the totals add the blocks' sums in block order. A block's sums depend on
// the block alone, so the totals are the same bits for any number of threads.
template <typename T, typename Body>
std::vector<T> SumOverBlocks(std::size_t count, std::size_t perBlock, std::size_t width,
                             unsigned threads, const Body& body) {
    const std::size_t blocks = (count + perBlock - 1) / perBlock;
    std::vector<T> partial(blocks * width, T{});
    ParallelFor(blocks, threads, [&](std::size_t block) {
        const std::size_t first = block * perBlock;
        body(first, std::min(count, first + perBlock), partial.data() + block * width);
    });
    std::vector<T> totals(width, T{});
    for (std::size_t block = 0; block < blocks; ++block) {
        for (std::size_t i = 0; i < width; ++i) {
            totals[i] += partial[block * width + i];
        }
    }
    return totals;
}
