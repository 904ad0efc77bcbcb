// Child process for the OS service tests: records what it was started with, to show that every argument
// arrives whole and unchanged and that the standard input carries the given text.
//   args_recorder ARG...   writes to the file named by $CROWN_ARGS_RECORD: the argument count, each argument
//   on its own line, then everything read from standard input. The file appears complete (written aside and
//   renamed), so a reader never sees half of it.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    const char* out = std::getenv("CROWN_ARGS_RECORD");
    if (!out || !*out) return 2;
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::string partial = std::string(out) + ".partial";
    FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) return 3;
    std::fprintf(f, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    return std::rename(partial.c_str(), out) == 0 ? 0 : 4;
}
