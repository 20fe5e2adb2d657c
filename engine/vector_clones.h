#pragma once

// Hot loops are compiled twice, for the baseline processor and for AVX2, and the better one is
// chosen when the program starts (VECTOR_CLONES) or by the caller (AVX2_CLONE beside a plain
// copy). Both do the same operations in the same order (no contraction into fused multiply-adds,
// no reordered sums), so they give the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif
// The AVX2 form of a loop whose caller chooses the form itself (see KernelClone). clang builds
// it too (the sanitizer tree), so the tests that hold it to the baseline's bits run there.
#if defined(__GNUC__) && defined(__x86_64__)
#define AVX2_CLONE __attribute__((target("avx2")))
#define HAS_AVX2_CLONE 1
#else
#define HAS_AVX2_CLONE 0
#endif

// For helpers that must be compiled into each clone of their caller.
#if defined(__GNUC__)
#define ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define ALWAYS_INLINE inline
#endif
