#include "support/engine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "eval/eval.h"
#include "protocol/protocol.h"

void prepare_engine_tables() {
    static bool done = false;
    if (done) return;
    done = true;
    init_hash_keys();
    init_evaluation();
    if (!hash_table) {
        hash_create_default();
        hash_clear();
    }
}

T_Bitboard position_from_fen(const std::string& fen) {
    prepare_engine_tables();
    T_Bitboard b{};
    const std::string text = "fen " + fen;
    read_fen(b, text.c_str());
    compute_hash_key(b);
    b.eval = material_from_scratch(b);
    return b;
}

T_session_result run_engine(const std::string& input) {
    char input_path[] = "/tmp/morvane-session-XXXXXX";
    const int fd = mkstemp(input_path);
    if (fd < 0) return {"", -1};
    {
        std::ofstream file(input_path, std::ios::binary);
        file << input;
    }
    close(fd);
    const std::string command = std::string(MORVANE_BINARY) + " < " + input_path;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    const int status = pclose(pipe);
    std::remove(input_path);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
