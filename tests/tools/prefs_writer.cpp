// Child process for the crash tests: writes keys to a preference file and reports each one once the
// store call has returned, so the parent knows which writes must survive a kill.
//   prefs_writer <path> <first index> <count>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/sqlitePreferenceStore.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <path> <first index> <count>\n", argv[0]);
        return 2;
    }
    crown::Log::addStderr();
    const std::string path = argv[1];
    const long first = std::strtol(argv[2], nullptr, 10);
    const long count = std::strtol(argv[3], nullptr, 10);

    auto store = crown::SqlitePreferenceStore::open(path);
    if (!dynamic_cast<crown::SqlitePreferenceStore*>(store.get())) return 3;
    for (long i = first; i < first + count; ++i) {
        const std::string index = std::to_string(i);
        store->setInt("k" + index, static_cast<int>(i));
        store->setString("s" + index, "value-" + index);
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
    return 0;
}
