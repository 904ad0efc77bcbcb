// Child process for the crash tests: writes keys to a preference file and reports each index once the
// store call has returned, so the parent knows which writes must survive a kill.
//   prefs_writer <path> <first index> <count> [--grouped]
// Index i writes "k<i>" and "s<i>"; with --grouped it also writes "g<i>_0" to "g<i>_<groupExtras - 1>", all in
// one transaction, so after a kill either every key of an index is there or none is.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/sqlitePreferenceStore.h"

namespace {

constexpr int groupExtras = 8;

void writeIndex(crown::PreferenceStore& store, long i, bool grouped) {
    const std::string index = std::to_string(i);
    if (!grouped) {
        store.setInt("k" + index, static_cast<int>(i));
        store.setString("s" + index, "value-" + index);
        return;
    }
    crown::PreferenceTransaction transaction(store);
    store.setInt("k" + index, static_cast<int>(i));
    for (int extra = 0; extra < groupExtras; ++extra) store.setInt("g" + index + "_" + std::to_string(extra), extra);
    store.setString("s" + index, "value-" + index);
    if (!transaction.commit()) std::exit(4);
}

}  // namespace

int main(int argc, char** argv) {
    const bool grouped = argc == 5 && std::string(argv[4]) == "--grouped";
    if (argc != 4 && !grouped) {
        std::fprintf(stderr, "usage: %s <path> <first index> <count> [--grouped]\n", argv[0]);
        return 2;
    }
    crown::Log::addStderr();
    const std::string path = argv[1];
    const long first = std::strtol(argv[2], nullptr, 10);
    const long count = std::strtol(argv[3], nullptr, 10);

    auto store = crown::SqlitePreferenceStore::open(path);
    if (!dynamic_cast<crown::SqlitePreferenceStore*>(store.get())) return 3;
    for (long i = first; i < first + count; ++i) {
        writeIndex(*store, i, grouped);
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
    return 0;
}
