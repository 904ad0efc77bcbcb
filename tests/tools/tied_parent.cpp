// Child process for the tied-process tests: starts PROGRAM ARG... tied to itself, writes the started child's
// process id and a newline to its standard output, then goes away as HOW says:
//   tied_parent return PROGRAM ARG...   returns from main (the tie ends the child on the way out)
//   tied_parent killed PROGRAM ARG...   kills itself with SIGKILL, so nothing of its own runs any more
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/tiedProcess.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string how = argv[1];
    std::vector<std::string> program(argv + 2, argv + argc);
    std::string error;
    auto child = crown::TiedProcess::start(program, {}, "", error);
    if (!child) {
        std::fprintf(stderr, "tied_parent: %s\n", error.c_str());
        return 3;
    }
    std::printf("%d\n", static_cast<int>(child->id()));
    std::fflush(stdout);
    if (how == "killed") ::kill(::getpid(), SIGKILL);
    return 0;
}
