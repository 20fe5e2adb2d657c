#pragma once

#include <cstddef>
#include <functional>

// Threads for a run: `requested`, but never more than there are cores; every core when it is 0;
// at least 1. More threads than cores make nothing faster, but each brings its own stack and
// buffers (allocator arenas, a part of the colour histogram), so a larger request would need
// more memory than every core does; the results do not depend on the count.
unsigned WorkerCount(unsigned requested);

// Runs body(i) once for every i in [0, count) on up to `threads` threads (the caller's thread is
// one of them) and returns when all are done. Which thread runs an index is not fixed, so a body
// writes only results of its own index; the first exception a body throws is rethrown here.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body);
