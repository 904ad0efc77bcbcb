// Cost of one durable preference write and one read on the SQLite store.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/prefs/sqlitePreferenceStore.h"

namespace {

// A store file in a fresh temp folder, removed afterwards.
class ScratchStore {
public:
    ScratchStore() {
        // A fallback to memory would make the figures meaningless; its log line says why.
        static const int logToStderr = crown::Log::addStderr();
        (void)logToStderr;
        std::string pattern = (std::filesystem::temp_directory_path() / "crown-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder = pattern;
        store = crown::SqlitePreferenceStore::open(folder + "/prefs.sqlite");
    }
    ~ScratchStore() {
        store.reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    bool onDisk() const { return dynamic_cast<crown::SqlitePreferenceStore*>(store.get()) != nullptr; }

    std::string folder;
    std::unique_ptr<crown::PreferenceStore> store;
};

void sqliteSetInt(benchmark::State& state) {
    ScratchStore scratch;
    if (!scratch.onDisk()) return state.SkipWithError("the store fell back to memory");
    int value = 0;
    for (auto _ : state) scratch.store->setInt("level", ++value);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::filesystem::temp_directory_path().string());
}
BENCHMARK(sqliteSetInt)->Unit(benchmark::kMicrosecond);

void sqliteGetInt(benchmark::State& state) {
    ScratchStore scratch;
    if (!scratch.onDisk()) return state.SkipWithError("the store fell back to memory");
    for (int i = 0; i < 200; ++i) scratch.store->setInt("key" + std::to_string(i), i);
    scratch.store->setInt("level", 12);
    for (auto _ : state) benchmark::DoNotOptimize(scratch.store->getInt("level"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(sqliteGetInt)->Unit(benchmark::kMicrosecond);

// The floor the SQLite figures are compared against.
void memoryGetInt(benchmark::State& state) {
    crown::MemoryPreferenceStore store;
    store.setInt("level", 12);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("level"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(memoryGetInt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
