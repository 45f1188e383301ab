// The processor check each program runs before anything else: a build for x86-64-v2 (or
// for the build machine) dies with an illegal instruction on a processor that lacks one of
// its instructions, so the check names what is missing and what to run instead.
#pragma once

// The instruction-set extensions a file's compiler flags allow it to use: every one that
// some -march turns on, so that a build for the build machine's own processor
// (-march=native) is checked as fully as the default one. Each file that includes this
// header gets its own copy of compiled_instruction_set (a namespace-scope constexpr is
// internal), filled from the compiler's macros for that file: a main file compiled with
// the engine's flags records what the whole build needs, one compiled without them
// records nothing. tests/install/processor_features.cmake checks that no feature macro
// of any -march the compiler knows is left out.
struct T_instruction_set {
    bool popcnt, mmx, sse, sse2, sse3, ssse3, sse4_1, sse4_2, sse4a, cmpxchg16b,
        lahf_sahf, avx, avx2, fma, fma4, xop, f16c, bmi, bmi2, lzcnt, abm, tbm, movbe,
        adx, aes, pclmul, vaes, vpclmulqdq, gfni, sha, avxvnni, avx512f, avx512cd,
        avx512bw, avx512dq, avx512vl, avx512ifma, avx512vbmi, avx512vbmi2, avx512vnni,
        avx512bitalg, avx512vpopcntdq, avx512bf16, avx512fp16, avx512vp2intersect,
        avx512er, avx512pf, avx5124fmaps, avx5124vnniw, amx_tile, amx_int8, amx_bf16,
        cldemote, clflushopt, clwb, clzero, enqcmd, fsgsbase, hreset, kl, widekl, lwp,
        movdiri, movdir64b, mwaitx, pconfig, pku, prefetchwt1, prfchw, ptwrite, rdpid,
        rdrnd, rdseed, serialize, sgx, tsxldtrk, uintr, waitpkg, wbnoinvd, xsave,
        xsavec, xsaveopt, xsaves, rtm, shstk;
    // Extensions only clang defines macros for (g++ 12 has no flag that turns them on, so
    // a g++ build never needs them); a clang build checks only the common extensions, so
    // these are recorded but never tested at run time. EVEX256/EVEX512 mark the vector
    // lengths AVX-512 and AVX10 allow, not instructions of their own.
    bool invpcid, prefetchi, avx10_1, avx10_1_512, evex256, evex512, avxifma, avxneconvert,
        avxvnniint8, avxvnniint16, cmpccxadd, raoint, sha512, sm3, sm4, usermsr, amx_fp16,
        amx_complex, rdpru, apx;
};

// The compiler defines each feature macro as 1 when its flags turn the feature on; an
// undefined macro's text is its own name.
#define MORVANE_MACRO_TEXT(macro) MORVANE_TOKEN_TEXT(macro)
#define MORVANE_TOKEN_TEXT(tokens) #tokens
#define MORVANE_TURNED_ON(macro) turned_on(MORVANE_MACRO_TEXT(macro))
constexpr bool turned_on(const char* macro_text) { return macro_text[0] == '1' && macro_text[1] == '\0'; }

// CRC32 is an SSE4.2 instruction with a flag of its own; CMPXCHG16B has no feature macro
// of the usual form.
constexpr T_instruction_set compiled_instruction_set{
    .popcnt = MORVANE_TURNED_ON(__POPCNT__),
    .mmx = MORVANE_TURNED_ON(__MMX__),
    .sse = MORVANE_TURNED_ON(__SSE__),
    .sse2 = MORVANE_TURNED_ON(__SSE2__),
    .sse3 = MORVANE_TURNED_ON(__SSE3__),
    .ssse3 = MORVANE_TURNED_ON(__SSSE3__),
    .sse4_1 = MORVANE_TURNED_ON(__SSE4_1__),
    .sse4_2 = MORVANE_TURNED_ON(__SSE4_2__) || MORVANE_TURNED_ON(__CRC32__),
    .sse4a = MORVANE_TURNED_ON(__SSE4A__),
    .cmpxchg16b = MORVANE_TURNED_ON(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16),
    .lahf_sahf = MORVANE_TURNED_ON(__LAHF_SAHF__),
    .avx = MORVANE_TURNED_ON(__AVX__),
    .avx2 = MORVANE_TURNED_ON(__AVX2__),
    .fma = MORVANE_TURNED_ON(__FMA__),
    .fma4 = MORVANE_TURNED_ON(__FMA4__),
    .xop = MORVANE_TURNED_ON(__XOP__),
    .f16c = MORVANE_TURNED_ON(__F16C__),
    .bmi = MORVANE_TURNED_ON(__BMI__),
    .bmi2 = MORVANE_TURNED_ON(__BMI2__),
    .lzcnt = MORVANE_TURNED_ON(__LZCNT__),
    .abm = MORVANE_TURNED_ON(__ABM__),
    .tbm = MORVANE_TURNED_ON(__TBM__),
    .movbe = MORVANE_TURNED_ON(__MOVBE__),
    .adx = MORVANE_TURNED_ON(__ADX__),
    .aes = MORVANE_TURNED_ON(__AES__),
    .pclmul = MORVANE_TURNED_ON(__PCLMUL__),
    .vaes = MORVANE_TURNED_ON(__VAES__),
    .vpclmulqdq = MORVANE_TURNED_ON(__VPCLMULQDQ__),
    .gfni = MORVANE_TURNED_ON(__GFNI__),
    .sha = MORVANE_TURNED_ON(__SHA__),
    .avxvnni = MORVANE_TURNED_ON(__AVXVNNI__),
    .avx512f = MORVANE_TURNED_ON(__AVX512F__),
    .avx512cd = MORVANE_TURNED_ON(__AVX512CD__),
    .avx512bw = MORVANE_TURNED_ON(__AVX512BW__),
    .avx512dq = MORVANE_TURNED_ON(__AVX512DQ__),
    .avx512vl = MORVANE_TURNED_ON(__AVX512VL__),
    .avx512ifma = MORVANE_TURNED_ON(__AVX512IFMA__),
    .avx512vbmi = MORVANE_TURNED_ON(__AVX512VBMI__),
    .avx512vbmi2 = MORVANE_TURNED_ON(__AVX512VBMI2__),
    .avx512vnni = MORVANE_TURNED_ON(__AVX512VNNI__),
    .avx512bitalg = MORVANE_TURNED_ON(__AVX512BITALG__),
    .avx512vpopcntdq = MORVANE_TURNED_ON(__AVX512VPOPCNTDQ__),
    .avx512bf16 = MORVANE_TURNED_ON(__AVX512BF16__),
    .avx512fp16 = MORVANE_TURNED_ON(__AVX512FP16__),
    .avx512vp2intersect = MORVANE_TURNED_ON(__AVX512VP2INTERSECT__),
    .avx512er = MORVANE_TURNED_ON(__AVX512ER__),
    .avx512pf = MORVANE_TURNED_ON(__AVX512PF__),
    .avx5124fmaps = MORVANE_TURNED_ON(__AVX5124FMAPS__),
    .avx5124vnniw = MORVANE_TURNED_ON(__AVX5124VNNIW__),
        // clang 14 spells the AMX macros without the inner underscore.
    .amx_tile = MORVANE_TURNED_ON(__AMX_TILE__) || MORVANE_TURNED_ON(__AMXTILE__),
    .amx_int8 = MORVANE_TURNED_ON(__AMX_INT8__) || MORVANE_TURNED_ON(__AMXINT8__),
    .amx_bf16 = MORVANE_TURNED_ON(__AMX_BF16__) || MORVANE_TURNED_ON(__AMXBF16__),
    .cldemote = MORVANE_TURNED_ON(__CLDEMOTE__),
    .clflushopt = MORVANE_TURNED_ON(__CLFLUSHOPT__),
    .clwb = MORVANE_TURNED_ON(__CLWB__),
    .clzero = MORVANE_TURNED_ON(__CLZERO__),
    .enqcmd = MORVANE_TURNED_ON(__ENQCMD__),
    .fsgsbase = MORVANE_TURNED_ON(__FSGSBASE__),
    .hreset = MORVANE_TURNED_ON(__HRESET__),
    .kl = MORVANE_TURNED_ON(__KL__),
    .widekl = MORVANE_TURNED_ON(__WIDEKL__),
    .lwp = MORVANE_TURNED_ON(__LWP__),
    .movdiri = MORVANE_TURNED_ON(__MOVDIRI__),
    .movdir64b = MORVANE_TURNED_ON(__MOVDIR64B__),
    .mwaitx = MORVANE_TURNED_ON(__MWAITX__),
    .pconfig = MORVANE_TURNED_ON(__PCONFIG__),
    .pku = MORVANE_TURNED_ON(__PKU__),
    .prefetchwt1 = MORVANE_TURNED_ON(__PREFETCHWT1__),
    .prfchw = MORVANE_TURNED_ON(__PRFCHW__),
    .ptwrite = MORVANE_TURNED_ON(__PTWRITE__),
    .rdpid = MORVANE_TURNED_ON(__RDPID__),
    .rdrnd = MORVANE_TURNED_ON(__RDRND__),
    .rdseed = MORVANE_TURNED_ON(__RDSEED__),
    .serialize = MORVANE_TURNED_ON(__SERIALIZE__),
    .sgx = MORVANE_TURNED_ON(__SGX__),
    .tsxldtrk = MORVANE_TURNED_ON(__TSXLDTRK__),
    .uintr = MORVANE_TURNED_ON(__UINTR__),
    .waitpkg = MORVANE_TURNED_ON(__WAITPKG__),
    .wbnoinvd = MORVANE_TURNED_ON(__WBNOINVD__),
    .xsave = MORVANE_TURNED_ON(__XSAVE__),
    .xsavec = MORVANE_TURNED_ON(__XSAVEC__),
    .xsaveopt = MORVANE_TURNED_ON(__XSAVEOPT__),
    .xsaves = MORVANE_TURNED_ON(__XSAVES__),
    .rtm = MORVANE_TURNED_ON(__RTM__),
    .shstk = MORVANE_TURNED_ON(__SHSTK__),
    .invpcid = MORVANE_TURNED_ON(__INVPCID__),
    .prefetchi = MORVANE_TURNED_ON(__PREFETCHI__),
    .avx10_1 = MORVANE_TURNED_ON(__AVX10_1__),
    .avx10_1_512 = MORVANE_TURNED_ON(__AVX10_1_512__),
    .evex256 = MORVANE_TURNED_ON(__EVEX256__),
    .evex512 = MORVANE_TURNED_ON(__EVEX512__),
    .avxifma = MORVANE_TURNED_ON(__AVXIFMA__),
    .avxneconvert = MORVANE_TURNED_ON(__AVXNECONVERT__),
    .avxvnniint8 = MORVANE_TURNED_ON(__AVXVNNIINT8__),
    .avxvnniint16 = MORVANE_TURNED_ON(__AVXVNNIINT16__),
    .cmpccxadd = MORVANE_TURNED_ON(__CMPCCXADD__),
    .raoint = MORVANE_TURNED_ON(__RAOINT__),
    .sha512 = MORVANE_TURNED_ON(__SHA512__),
    .sm3 = MORVANE_TURNED_ON(__SM3__),
    .sm4 = MORVANE_TURNED_ON(__SM4__),
    .usermsr = MORVANE_TURNED_ON(__USERMSR__),
    .amx_fp16 = MORVANE_TURNED_ON(__AMX_FP16__),
    .amx_complex = MORVANE_TURNED_ON(__AMX_COMPLEX__),
    .rdpru = MORVANE_TURNED_ON(__RDPRU__),
    // The parts of APX, each with a macro of its own.
    .apx = MORVANE_TURNED_ON(__EGPR__) || MORVANE_TURNED_ON(__PUSH2POP2__) || MORVANE_TURNED_ON(__PPX__) ||
           MORVANE_TURNED_ON(__NDD__) || MORVANE_TURNED_ON(__CCMP__) || MORVANE_TURNED_ON(__NF__) ||
           MORVANE_TURNED_ON(__CF__) || MORVANE_TURNED_ON(__ZU__),
};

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
