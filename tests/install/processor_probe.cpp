// A program that is nothing but the processor check, for whatever -march it is compiled
// with: processor_features.cmake builds it for several instruction sets.
#include "protocol/processor.h"

extern const T_processor_check processor_check{"probe", compiled_instruction_set, "morvane-portable"};

int main() { return 0; }
