// The processor check each program runs before anything else: a build for x86-64-v2 (or
// for the build machine) dies with an illegal instruction on a processor that lacks one of
// its instructions, so the check names what is missing and what to run instead.
#pragma once

// The instructions a file's compiler flags allow it to use. Each file that includes this
// header gets its own copy (a namespace-scope constexpr is internal), filled from the
// compiler's macros for that file: a main file compiled with the engine's flags records
// what the whole build needs, one compiled without them records nothing.
struct T_instruction_set {
    bool popcnt, sse3, ssse3, sse4_1, sse4_2, avx, avx2, bmi, bmi2, fma, avx512f;
};

#if defined(__POPCNT__)
#define MORVANE_HAS_POPCNT true
#else
#define MORVANE_HAS_POPCNT false
#endif
#if defined(__SSE3__)
#define MORVANE_HAS_SSE3 true
#else
#define MORVANE_HAS_SSE3 false
#endif
#if defined(__SSSE3__)
#define MORVANE_HAS_SSSE3 true
#else
#define MORVANE_HAS_SSSE3 false
#endif
#if defined(__SSE4_1__)
#define MORVANE_HAS_SSE4_1 true
#else
#define MORVANE_HAS_SSE4_1 false
#endif
#if defined(__SSE4_2__)
#define MORVANE_HAS_SSE4_2 true
#else
#define MORVANE_HAS_SSE4_2 false
#endif
#if defined(__AVX__)
#define MORVANE_HAS_AVX true
#else
#define MORVANE_HAS_AVX false
#endif
#if defined(__AVX2__)
#define MORVANE_HAS_AVX2 true
#else
#define MORVANE_HAS_AVX2 false
#endif
#if defined(__BMI__)
#define MORVANE_HAS_BMI true
#else
#define MORVANE_HAS_BMI false
#endif
#if defined(__BMI2__)
#define MORVANE_HAS_BMI2 true
#else
#define MORVANE_HAS_BMI2 false
#endif
#if defined(__FMA__)
#define MORVANE_HAS_FMA true
#else
#define MORVANE_HAS_FMA false
#endif
#if defined(__AVX512F__)
#define MORVANE_HAS_AVX512F true
#else
#define MORVANE_HAS_AVX512F false
#endif

constexpr T_instruction_set compiled_instruction_set{
    MORVANE_HAS_POPCNT, MORVANE_HAS_SSE3, MORVANE_HAS_SSSE3, MORVANE_HAS_SSE4_1, MORVANE_HAS_SSE4_2, MORVANE_HAS_AVX,
    MORVANE_HAS_AVX2,   MORVANE_HAS_BMI,  MORVANE_HAS_BMI2,  MORVANE_HAS_FMA,    MORVANE_HAS_AVX512F};

// What a program tells the check: its name, what the build needs, and the program to run
// instead (nullptr for the tools, which ship in one build only).
struct T_processor_check {
    const char* program;
    T_instruction_set needs;
    const char* instead;
};

// Defined by each program's main file, as a constant: the check reads it before any of
// the program's own code or initialisers run.
extern const T_processor_check processor_check;

// The name of the first instruction in `needs` that this processor lacks, or nullptr when
// it has them all (always nullptr on a processor other than x86).
const char* processor_missing_instruction(const T_instruction_set& needs);
