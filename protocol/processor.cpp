// The processor check: compiled without the build's instruction-set flags and run as the
// first initialiser of the program, before every other initialiser and main, so that
// nothing it runs can be an instruction the processor lacks. On such a processor it
// writes one line to standard error and ends the program with status 1.
#include "protocol/processor.h"

#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
// Walks a fixed list of tests and returns at the first extension that is both needed and absent,
// so one call names one extension even when several are missing: with avx and avx2 both needed on
// a processor that has neither, the answer is "AVX". The result is a string literal or nullptr, so
// the caller may keep the pointer and must not free it.
const char* processor_missing_instruction(const T_instruction_set& needs) {
    // Initialisers may run before the library's own processor detection.
    __builtin_cpu_init();
    // The flag in needs comes first in each test, so an extension the build doesn't use is
    // skipped, whatever the processor offers. The rows are written out one by one because
    // __builtin_cpu_supports accepts only a string literal, which rules out a loop over a table of
    // names.
    if (needs.popcnt && !__builtin_cpu_supports("popcnt")) return "POPCNT";
    if (needs.mmx && !__builtin_cpu_supports("mmx")) return "MMX";
    if (needs.sse && !__builtin_cpu_supports("sse")) return "SSE";
    if (needs.sse2 && !__builtin_cpu_supports("sse2")) return "SSE2";
    if (needs.sse3 && !__builtin_cpu_supports("sse3")) return "SSE3";
    if (needs.ssse3 && !__builtin_cpu_supports("ssse3")) return "SSSE3";
    if (needs.sse4_1 && !__builtin_cpu_supports("sse4.1")) return "SSE4.1";
    // This flag is also set by a build that turns on only CRC32, so such a build is reported as
    // lacking SSE4.2.
    if (needs.sse4_2 && !__builtin_cpu_supports("sse4.2")) return "SSE4.2";
    if (needs.sse4a && !__builtin_cpu_supports("sse4a")) return "SSE4A";
    if (needs.avx && !__builtin_cpu_supports("avx")) return "AVX";
    if (needs.avx2 && !__builtin_cpu_supports("avx2")) return "AVX2";
    if (needs.fma && !__builtin_cpu_supports("fma")) return "FMA";
    if (needs.fma4 && !__builtin_cpu_supports("fma4")) return "FMA4";
    if (needs.xop && !__builtin_cpu_supports("xop")) return "XOP";
    // One BMI instruction would not fault where it is missing: TZCNT is encoded as a prefixed BSF,
    // and an older processor ignores the prefix. The two agree on non-zero input, but for zero
    // TZCNT gives the operand width while BSF gives no defined result.
    if (needs.bmi && !__builtin_cpu_supports("bmi")) return "BMI";
    if (needs.bmi2 && !__builtin_cpu_supports("bmi2")) return "BMI2";
    if (needs.aes && !__builtin_cpu_supports("aes")) return "AES";
    if (needs.pclmul && !__builtin_cpu_supports("pclmul")) return "PCLMUL";
    if (needs.vpclmulqdq && !__builtin_cpu_supports("vpclmulqdq")) return "VPCLMULQDQ";
    if (needs.gfni && !__builtin_cpu_supports("gfni")) return "GFNI";
    // The foundation comes before the other AVX-512 rows, so a processor with no AVX-512 at all is
    // reported as lacking AVX-512F and not one of the subsets built on it.
    if (needs.avx512f && !__builtin_cpu_supports("avx512f")) return "AVX-512F";
    if (needs.avx512cd && !__builtin_cpu_supports("avx512cd")) return "AVX-512CD";
    if (needs.avx512bw && !__builtin_cpu_supports("avx512bw")) return "AVX-512BW";
    if (needs.avx512dq && !__builtin_cpu_supports("avx512dq")) return "AVX-512DQ";
    if (needs.avx512vl && !__builtin_cpu_supports("avx512vl")) return "AVX-512VL";
    if (needs.avx512ifma && !__builtin_cpu_supports("avx512ifma")) return "AVX-512IFMA";
    if (needs.avx512vbmi && !__builtin_cpu_supports("avx512vbmi")) return "AVX-512VBMI";
    if (needs.avx512vbmi2 && !__builtin_cpu_supports("avx512vbmi2")) return "AVX-512VBMI2";
    if (needs.avx512vnni && !__builtin_cpu_supports("avx512vnni")) return "AVX-512VNNI";
    if (needs.avx512bitalg && !__builtin_cpu_supports("avx512bitalg")) return "AVX-512BITALG";
    if (needs.avx512vpopcntdq && !__builtin_cpu_supports("avx512vpopcntdq")) return "AVX-512VPOPCNTDQ";
    if (needs.avx512bf16 && !__builtin_cpu_supports("avx512bf16")) return "AVX-512BF16";
    if (needs.avx512vp2intersect && !__builtin_cpu_supports("avx512vp2intersect")) return "AVX-512VP2INTERSECT";
    if (needs.avx512er && !__builtin_cpu_supports("avx512er")) return "AVX-512ER";
    if (needs.avx512pf && !__builtin_cpu_supports("avx512pf")) return "AVX-512PF";
    if (needs.avx5124fmaps && !__builtin_cpu_supports("avx5124fmaps")) return "AVX-512 4FMAPS";
    if (needs.avx5124vnniw && !__builtin_cpu_supports("avx5124vnniw")) return "AVX-512 4VNNIW";
    // clang's __builtin_cpu_supports (clang 14 at least) knows only the extensions above
    // and refuses the others' names: a clang build leaves these unchecked.
#if !defined(__clang__)
    if (needs.cmpxchg16b && !__builtin_cpu_supports("cmpxchg16b")) return "CMPXCHG16B";
    // The builtin knows this extension by the processor's flag name, lahf_lm, not by the name of
    // the field or of the compiler's macro.
    if (needs.lahf_sahf && !__builtin_cpu_supports("lahf_lm")) return "LAHF/SAHF";
    if (needs.f16c && !__builtin_cpu_supports("f16c")) return "F16C";
    // Without this test a missing LZCNT would give wrong results instead of a crash: an older
    // processor runs its encoding as BSR, which returns the index of the highest set bit. For the
    // 32-bit value 1, LZCNT gives 31 and BSR gives 0.
    if (needs.lzcnt && !__builtin_cpu_supports("lzcnt")) return "LZCNT";
    if (needs.abm && !__builtin_cpu_supports("abm")) return "ABM";
    if (needs.tbm && !__builtin_cpu_supports("tbm")) return "TBM";
    if (needs.movbe && !__builtin_cpu_supports("movbe")) return "MOVBE";
    if (needs.adx && !__builtin_cpu_supports("adx")) return "ADX";
    if (needs.vaes && !__builtin_cpu_supports("vaes")) return "VAES";
    if (needs.sha && !__builtin_cpu_supports("sha")) return "SHA";
    if (needs.avxvnni && !__builtin_cpu_supports("avxvnni")) return "AVX-VNNI";
    if (needs.avx512fp16 && !__builtin_cpu_supports("avx512fp16")) return "AVX-512FP16";
    // The builtin spells the AMX names with a hyphen where the fields have an underscore; a name
    // it doesn't know is a compile error.
    if (needs.amx_tile && !__builtin_cpu_supports("amx-tile")) return "AMX-TILE";
    if (needs.amx_int8 && !__builtin_cpu_supports("amx-int8")) return "AMX-INT8";
    if (needs.amx_bf16 && !__builtin_cpu_supports("amx-bf16")) return "AMX-BF16";
    if (needs.cldemote && !__builtin_cpu_supports("cldemote")) return "CLDEMOTE";
    if (needs.clflushopt && !__builtin_cpu_supports("clflushopt")) return "CLFLUSHOPT";
    if (needs.clwb && !__builtin_cpu_supports("clwb")) return "CLWB";
    if (needs.clzero && !__builtin_cpu_supports("clzero")) return "CLZERO";
    if (needs.enqcmd && !__builtin_cpu_supports("enqcmd")) return "ENQCMD";
    if (needs.fsgsbase && !__builtin_cpu_supports("fsgsbase")) return "FSGSBASE";
    if (needs.hreset && !__builtin_cpu_supports("hreset")) return "HRESET";
    if (needs.kl && !__builtin_cpu_supports("kl")) return "KL";
    if (needs.widekl && !__builtin_cpu_supports("widekl")) return "WIDEKL";
    if (needs.lwp && !__builtin_cpu_supports("lwp")) return "LWP";
    if (needs.movdiri && !__builtin_cpu_supports("movdiri")) return "MOVDIRI";
    if (needs.movdir64b && !__builtin_cpu_supports("movdir64b")) return "MOVDIR64B";
    if (needs.mwaitx && !__builtin_cpu_supports("mwaitx")) return "MWAITX";
    if (needs.pconfig && !__builtin_cpu_supports("pconfig")) return "PCONFIG";
    if (needs.pku && !__builtin_cpu_supports("pku")) return "PKU";
    if (needs.prefetchwt1 && !__builtin_cpu_supports("prefetchwt1")) return "PREFETCHWT1";
    if (needs.prfchw && !__builtin_cpu_supports("prfchw")) return "PRFCHW";
    if (needs.ptwrite && !__builtin_cpu_supports("ptwrite")) return "PTWRITE";
    if (needs.rdpid && !__builtin_cpu_supports("rdpid")) return "RDPID";
    if (needs.rdrnd && !__builtin_cpu_supports("rdrnd")) return "RDRND";
    if (needs.rdseed && !__builtin_cpu_supports("rdseed")) return "RDSEED";
    if (needs.serialize && !__builtin_cpu_supports("serialize")) return "SERIALIZE";
    if (needs.sgx && !__builtin_cpu_supports("sgx")) return "SGX";
    if (needs.tsxldtrk && !__builtin_cpu_supports("tsxldtrk")) return "TSXLDTRK";
    if (needs.uintr && !__builtin_cpu_supports("uintr")) return "UINTR";
    if (needs.waitpkg && !__builtin_cpu_supports("waitpkg")) return "WAITPKG";
    if (needs.wbnoinvd && !__builtin_cpu_supports("wbnoinvd")) return "WBNOINVD";
    // The base extension is tested before its variants, so a processor with none of them is
    // reported as lacking XSAVE.
    if (needs.xsave && !__builtin_cpu_supports("xsave")) return "XSAVE";
    if (needs.xsavec && !__builtin_cpu_supports("xsavec")) return "XSAVEC";
    if (needs.xsaveopt && !__builtin_cpu_supports("xsaveopt")) return "XSAVEOPT";
    if (needs.xsaves && !__builtin_cpu_supports("xsaves")) return "XSAVES";
    if (needs.rtm && !__builtin_cpu_supports("rtm")) return "RTM";
    if (needs.shstk && !__builtin_cpu_supports("shstk")) return "SHSTK";
#endif
    // Also the result when no flag in needs is set, as for a main file compiled without the
    // engine's flags.
    return nullptr;
}
#else
// The same signature on other processors lets check_processor compile unchanged there; it then
// always returns early.
const char* processor_missing_instruction(const T_instruction_set&) { return nullptr; }
#endif

namespace {

// 101 is the earliest priority a program may use (lower ones belong to the compiler's
// own libraries, which are built for every processor).
[[gnu::constructor(101)]] void check_processor() {
    // The needs come from the program's main file because this file's own copy of
    // compiled_instruction_set reflects flags that leave the engine's extensions out.
    // processor_check must stay constant-initialised: if it were filled in at run time, it would
    // still be all zeros here, no extension would count as needed, and the check would pass on
    // every processor.
    const char* missing = processor_missing_instruction(processor_check.needs);
    if (!missing) return;
    // A null instead must not reach the %s of the first message, so programs without an
    // alternative get the configure advice.
    if (processor_check.instead)
        std::fprintf(stderr, "%s: this processor lacks %s, which this build needs; run %s instead\n",
                     processor_check.program, missing, processor_check.instead);
    else
        std::fprintf(stderr, "%s: this processor lacks %s, which this build needs; configure with "
                     "-DMORVANE_ARCH=portable for a build that runs here\n", processor_check.program, missing);
    // Exiting from an initialiser means main never starts and the later initialisers never run.
    // Standard error is unbuffered, so the message is already out.
    std::exit(1);
}

}  // namespace
