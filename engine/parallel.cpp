/*
 * Carries out the plan declared in parallel.h: WorkerCount caps a thread request at the core
 * count, and ParallelFor hands out indices one at a time from a shared atomic counter. The pool of
 * threads includes the calling thread.
 */
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

unsigned WorkerCount(unsigned requested) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return requested == 0 ? cores : std::min(requested, cores);
}

void ParallelFor(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t)>& body) {
    // A threads value of 0 counts as 1. With one worker, or a count of 0 or 1, the loop runs
    // inline on the caller, and any exception passes straight through.
    const std::size_t workers = std::min<std::size_t>(std::max(1u, threads), count);
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            body(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        // fetch_add gives each index to exactly one thread. Once next reaches count, every thread
        // leaves its loop.
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                body(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) {
                    failure = std::current_exception();
                }
                // After a failure the indices not yet taken are skipped, but bodies already
                // running still finish.
                next.store(count); // the others stop at their next index
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            // If a thread cannot be created, the threads already made plus the caller share the
            // remaining indices.
            break; // fewer threads do the same work
        }
    }
    // The caller works too, and all threads are joined before failure is read, so no thread can
    // still be writing it.
    work();
    for (auto& thread : pool) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
