#pragma once

// Hot loops are compiled twice, for the baseline processor and for AVX2, and the better one is
// chosen when the program starts. Both do the same operations in the same order (no contraction
// into fused multiply-adds, no reordered sums), so they give the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

// For helpers that must be compiled into each clone of their caller.
#if defined(__GNUC__)
#define ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define ALWAYS_INLINE inline
#endif
