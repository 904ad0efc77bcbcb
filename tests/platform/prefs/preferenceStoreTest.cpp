// Behaviour every preference store shares, run against the in-memory store and the SQLite store.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/log/log.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "prefsTestSupport.h"

namespace crown {
namespace {

// `make` receives the fixture's folder so that a store with a file puts it where the fixture
// cleans up. The in-memory kind ignores the argument.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<PreferenceStore>(const test::TempFolder&)> make;
};

// Test names show the store's name, not the bytes of the struct.
void PrintTo(const StoreKind& k, std::ostream* out) {
    *out << k.name;
}

const StoreKind storeKinds[] = {
    {"Memory", [](const test::TempFolder&) { return std::make_unique<MemoryPreferenceStore>(); }},
    {"Sqlite",
     [](const test::TempFolder& folder) {
         auto store = SqlitePreferenceStore::open(folder.file("prefs.sqlite"));
         // open() can hand back a store of another type when the file is unusable. Without this
         // check the Sqlite runs would quietly repeat the Memory ones and still pass.
         EXPECT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr) << "fell back to memory";
         return store;
     }},
};

// Each test runs once per store kind, on a store and folder of its own, so tests can reuse key
// names without seeing each other's values.
class PreferenceStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // Any line means a read or write went wrong somewhere.
    void TearDown() override { EXPECT_TRUE(log.lines.empty()) << log.lines.front(); }

    LogCapture log;
    test::TempFolder folder;
    // Members are built in declaration order, so the log is already captured and the folder exists
    // when the store opens. Destruction runs the other way round: the store closes its file before
    // the folder is removed. Keep this member last.
    std::unique_ptr<PreferenceStore> store = GetParam().make(folder);
};

// Fallbacks no stored value in the table below uses, so a wrong read cannot pass by accident.
constexpr int intFallback = -424242;
// The half is exact in binary, so comparing the returned fallback with EXPECT_EQ needs no
// tolerance.
constexpr float floatFallback = -4242.5f;
const std::string stringFallback = "fallback text";

// Checks a key through all three getters: the one for the value's own type must return it and the
// other two must return their fallback, which proves that nothing is converted. For an int 42,
// getInt gives 42 while getFloat gives -4242.5 and getString gives "fallback text".
void expectReadsBack(const PreferenceStore& store, const std::string& key, const PreferenceValue& value) {
    EXPECT_TRUE(store.hasKey(key));
    if (const int* stored = std::get_if<int>(&value)) {
        EXPECT_EQ(store.getInt(key, intFallback), *stored);
        EXPECT_EQ(store.getFloat(key, floatFallback), floatFallback);
        EXPECT_EQ(store.getString(key, stringFallback), stringFallback);
    } else if (const float* stored = std::get_if<float>(&value)) {
        float read = store.getFloat(key, floatFallback);
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on a correct read.
        if (std::isnan(*stored)) {
            EXPECT_TRUE(std::isnan(read));
        } else {
            EXPECT_EQ(read, *stored);
        }
        EXPECT_EQ(store.getInt(key, intFallback), intFallback);
        EXPECT_EQ(store.getString(key, stringFallback), stringFallback);
    } else {
        EXPECT_EQ(store.getString(key, stringFallback), std::get<std::string>(value));
        EXPECT_EQ(store.getInt(key, intFallback), intFallback);
        EXPECT_EQ(store.getFloat(key, floatFallback), floatFallback);
    }
}

// The alternative held by the variant picks the setter, and so the stored type: 0 goes through
// setInt and 0.0f through setFloat, although the two compare equal.
void writeValue(PreferenceStore& store, const std::string& key, const PreferenceValue& value) {
    if (const int* typed = std::get_if<int>(&value)) {
        store.setInt(key, *typed);
    } else if (const float* typed = std::get_if<float>(&value)) {
        store.setFloat(key, *typed);
    } else {
        store.setString(key, std::get<std::string>(value));
    }
}

struct RoundTrip {
    std::string key;
    PreferenceValue value;
};

// The keys are all different, because the tests store the whole table at once and a repeated key
// would replace an earlier row. The text with a nul passes its length, 6 + 1 + 5 = 12, since the
// constructor without a length would stop at "before". The zeros and the empty text differ from
// the test fallbacks, so a stored zero can be told from an absent key.
std::vector<RoundTrip> roundTrips() {
    return {
        {"zero", 0},
        {"level", 42},
        {"negative", -7},
        {"largest int", INT_MAX},
        {"smallest int", INT_MIN},
        {"zero float", 0.0f},
        {"volume", 0.75f},
        {"negative float", -3.2f},
        {"tiny float", FLT_MIN},
        {"huge float", FLT_MAX},
        {"infinite float", INFINITY},
        {"not a number", NAN},
        {"empty text", std::string()},
        {"nickname", std::string("Lord of the March")},
        {"accented", std::string("Ærøskøbing \xE2\x9C\x93")},
        {"quotes", std::string("it's \"quoted\"; DROP TABLE prefs; --")},
        {"with nul", std::string("before\0after", 12)},
        {"long text", std::string(20000, 'x')},
        {"", std::string("the empty key is a key too")},
    };
}

TEST_P(PreferenceStoreTest, AbsentKeysReadAsTheDefaultsOrTheGivenFallback) {
    EXPECT_FALSE(store->hasKey("missing"));
    EXPECT_EQ(store->getInt("missing"), 0);
    EXPECT_EQ(store->getFloat("missing"), 0.0f);
    EXPECT_EQ(store->getString("missing"), "");
    EXPECT_EQ(store->getInt("missing", intFallback), intFallback);
    EXPECT_EQ(store->getFloat("missing", floatFallback), floatFallback);
    EXPECT_EQ(store->getString("missing", stringFallback), stringFallback);
}

TEST_P(PreferenceStoreTest, EveryValueReadsBackUnderItsOwnTypeAndAsTheFallbackUnderOthers) {
    const auto cases = roundTrips();
    // Everything is written before anything is read, so a write that disturbs another key is
    // caught too.
    for (const RoundTrip& each : cases) writeValue(*store, each.key, each.value);
    for (const RoundTrip& each : cases) {
        SCOPED_TRACE("key \"" + each.key + "\"");
        expectReadsBack(*store, each.key, each.value);
    }
}

// Takes one key from int to string to float and back to int. After each change of type,
// expectReadsBack also shows that the getter of the previous type no longer finds a value.
TEST_P(PreferenceStoreTest, AWriteReplacesTheTypeAndTheValue) {
    store->setInt("gold", 150);
    store->setString("gold", "plenty");
    expectReadsBack(*store, "gold", std::string("plenty"));
    store->setFloat("gold", 1.5f);
    expectReadsBack(*store, "gold", 1.5f);
    store->setInt("gold", 3);
    // A second write of the same type must replace the value as well: 4 is expected, not 3.
    store->setInt("gold", 4);
    expectReadsBack(*store, "gold", 4);
}

TEST_P(PreferenceStoreTest, DeleteKeyRemovesOnlyThatKey) {
    store->setInt("kept", 1);
    store->setString("removed", "bye");
    store->deleteKey("removed");
    // Deleting an absent key is no error: it must leave the other keys alone and log nothing,
    // which TearDown checks.
    store->deleteKey("never existed");
    EXPECT_FALSE(store->hasKey("removed"));
    EXPECT_EQ(store->getString("removed", stringFallback), stringFallback);
    expectReadsBack(*store, "kept", 1);
}

TEST_P(PreferenceStoreTest, DeleteAllRemovesEveryKeyAndTheStoreKeepsWorking) {
    for (const RoundTrip& each : roundTrips()) writeValue(*store, each.key, each.value);
    store->deleteAll();
    for (const RoundTrip& each : roundTrips()) {
        SCOPED_TRACE("key \"" + each.key + "\"");
        EXPECT_FALSE(store->hasKey(each.key));
        EXPECT_EQ(store->getInt(each.key, intFallback), intFallback);
        EXPECT_EQ(store->getString(each.key, stringFallback), stringFallback);
    }
    // A write after deleteAll shows that the rows were removed without making the store unusable.
    store->setInt("after", 9);
    expectReadsBack(*store, "after", 9);
}

// ---- Transactions ------------------------------------------------------------------------------------

TEST_P(PreferenceStoreTest, ACommittedTransactionSavesEveryWriteAndReadsInsideSeeThem) {
    store->setInt("money", 10);
    store->setString("rank", "Soldier");
    {
        PreferenceTransaction transaction(*store);
        EXPECT_TRUE(store->inTransaction());
        // The write depends on a read inside the transaction: 10 + 5 gives 15, and the second
        // round gives 20. If reads returned the value from before the transaction, both rounds
        // would write 15 and the final check for 20 would fail.
        store->setInt("money", store->getInt("money") + 5);
        EXPECT_EQ(store->getInt("money"), 15);
        store->setInt("money", store->getInt("money") + 5);
        store->setFloat("time", 2.5f);
        store->deleteKey("rank");
        EXPECT_FALSE(store->hasKey("rank"));
        EXPECT_TRUE(transaction.commit());
        EXPECT_TRUE(transaction.commit()) << "a second commit repeats the answer";
    }
    EXPECT_FALSE(store->inTransaction());
    expectReadsBack(*store, "money", 20);
    expectReadsBack(*store, "time", 2.5f);
    EXPECT_FALSE(store->hasKey("rank"));
}

TEST_P(PreferenceStoreTest, ATransactionLeftUncommittedSavesNothingAndKeepsWhatWasThere) {
    store->setInt("money", 10);
    store->setString("rank", "Soldier");
    {
        PreferenceTransaction transaction(*store);
        store->setInt("money", 99);
        store->setInt("experience", 500);
        // Leaving the scope without commit() has to bring back a value that was overwritten and
        // then deleted (money) as well as one that was just deleted (rank).
        store->deleteAll();
        EXPECT_FALSE(store->hasKey("money"));
    }
    expectReadsBack(*store, "money", 10);
    expectReadsBack(*store, "rank", std::string("Soldier"));
    EXPECT_FALSE(store->hasKey("experience"));
    // The write after the dropped transaction must be saved at once, which would fail if the store
    // still thought it was inside a group.
    store->setInt("after", 1);
    expectReadsBack(*store, "after", 1);
}

// An inner commit() returns true even when nothing is saved later, as in "outer dropped", because
// the decision is still open then. An inner transaction that ends without commit dooms the whole
// group: in "inner dropped" the outer commit() must return false.
TEST_P(PreferenceStoreTest, AnInnerTransactionJoinsTheOuterOneWhichAloneSaves) {
    struct NestingCase {
        const char* name;
        bool innerCommits, outerCommits;
        bool saved;
    };
    const NestingCase cases[] = {
        {"both commit", true, true, true},
        {"inner dropped", false, true, false},
        {"outer dropped", true, false, false},
        {"both dropped", false, false, false},
    };
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All four cases share one store, so keys saved by "both commit" would otherwise make the
        // next case fail.
        store->deleteAll();
        store->setInt("before", 1);
        {
            PreferenceTransaction outer(*store);
            store->setInt("outer", 2);
            {
                PreferenceTransaction inner(*store);
                store->setInt("inner", 3);
                if (c.innerCommits) {
                    EXPECT_TRUE(inner.commit());
                }
            }
            // Written after the inner transaction has ended but still inside the outer one, so it
            // shares the group's fate: in "inner dropped" this later write is lost too.
            store->setInt("after inner", 4);
            if (c.outerCommits) {
                EXPECT_EQ(outer.commit(), c.saved);
            }
        }
        EXPECT_FALSE(store->inTransaction());
        for (const char* key : {"outer", "inner", "after inner"}) EXPECT_EQ(store->hasKey(key), c.saved) << key;
        // "before" was written ahead of the outer transaction, so it stays whatever becomes of the
        // group.
        expectReadsBack(*store, "before", 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreTest, ::testing::ValuesIn(storeKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown
