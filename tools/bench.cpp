// morvane-bench [DEPTH]: the bench on its own, as "morvane bench [DEPTH]" runs it.
#include "protocol/processor.h"
#include "protocol/protocol.h"

extern const T_processor_check processor_check{"morvane-bench", compiled_instruction_set, nullptr};

int main(int argc, char** argv) { return bench_command(argc > 1 ? argv[1] : nullptr); }
