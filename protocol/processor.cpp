// The processor check: compiled without the build's instruction-set flags and run as the
// first initialiser of the program, before every other initialiser and main, so that
// nothing it runs can be an instruction the processor lacks. On such a processor it
// writes one line to standard error and ends the program with status 1.
#include "protocol/processor.h"

#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
const char* processor_missing_instruction(const T_instruction_set& needs) {
    // Initialisers may run before the library's own processor detection.
    __builtin_cpu_init();
    if (needs.popcnt && !__builtin_cpu_supports("popcnt")) return "POPCNT";
    if (needs.sse3 && !__builtin_cpu_supports("sse3")) return "SSE3";
    if (needs.ssse3 && !__builtin_cpu_supports("ssse3")) return "SSSE3";
    if (needs.sse4_1 && !__builtin_cpu_supports("sse4.1")) return "SSE4.1";
    if (needs.sse4_2 && !__builtin_cpu_supports("sse4.2")) return "SSE4.2";
    if (needs.avx && !__builtin_cpu_supports("avx")) return "AVX";
    if (needs.avx2 && !__builtin_cpu_supports("avx2")) return "AVX2";
    if (needs.bmi && !__builtin_cpu_supports("bmi")) return "BMI";
    if (needs.bmi2 && !__builtin_cpu_supports("bmi2")) return "BMI2";
    if (needs.fma && !__builtin_cpu_supports("fma")) return "FMA";
    if (needs.avx512f && !__builtin_cpu_supports("avx512f")) return "AVX-512F";
    return nullptr;
}
#else
const char* processor_missing_instruction(const T_instruction_set&) { return nullptr; }
#endif

namespace {

// 101 is the earliest priority a program may use (lower ones belong to the compiler's
// own libraries, which are built for every processor).
[[gnu::constructor(101)]] void check_processor() {
    const char* missing = processor_missing_instruction(processor_check.needs);
    if (!missing) return;
    if (processor_check.instead)
        std::fprintf(stderr, "%s: this processor lacks %s, which this build needs; run %s instead\n",
                     processor_check.program, missing, processor_check.instead);
    else
        std::fprintf(stderr, "%s: this processor lacks %s, which this build needs; configure with "
                     "-DMORVANE_ARCH=portable for a build that runs here\n", processor_check.program, missing);
    std::exit(1);
}

}  // namespace
