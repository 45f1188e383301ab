// morvane-bench [DEPTH]: the bench on its own, as "morvane bench [DEPTH]" runs it.
#include "protocol/protocol.h"

int main(int argc, char** argv) { return bench_command(argc > 1 ? argv[1] : nullptr); }
