// The SQLite store's file: persistence, sharing between processes' connections, and damaged files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <regex>

#include "platform/log/log.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "prefsTestSupport.h"

namespace crown {
namespace {

// open() returns the base type, and the dynamic type tells a store backed by the file from the
// in-memory fallback. A null pointer gives false.
bool isSqliteStore(const PreferenceStore* store) {
    return dynamic_cast<const SqlitePreferenceStore*>(store) != nullptr;
}

bool mentions(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// Every test gets an empty folder and a path inside it, but no store: tests first put the file
// into the state they need and then open it.
class SqliteStoreFileTest : public ::testing::Test {
protected:
    std::unique_ptr<PreferenceStore> openStore() {
        auto store = SqlitePreferenceStore::open(path);
        // A fallback is reported as a failure but still returned, so the test goes on with a store
        // in memory and its later checks may fail as a consequence.
        EXPECT_TRUE(isSqliteStore(store.get())) << "fell back to memory";
        return store;
    }

    // Files next to the store whose names say they were kept aside.
    std::vector<std::string> keptAside() const {
        // Matches "prefs.sqlite.damaged-", eight digits, a dash and six digits, with an optional
        // "-1" style counter. regex_match needs the whole name to fit, so "-wal" and "-shm"
        // companions of a kept file are not counted. Tests that use it must keep the file name
        // prefs.sqlite.
        static const std::regex keptName(R"(prefs\.sqlite\.damaged-\d{8}-\d{6}(-\d+)?)");
        std::vector<std::string> kept;
        for (const std::string& name : folder.entries()) {
            if (std::regex_match(name, keptName)) kept.push_back(folder.file(name));
        }
        return kept;
    }

    test::TempFolder folder;
    // Declared after `folder`, which it needs when it is initialised. It is not const because a
    // test may point it elsewhere before opening.
    std::string path = folder.file("prefs.sqlite");
};

TEST_F(SqliteStoreFileTest, ReopeningKeepsEveryValueAndLogsNothing) {
    {
        auto store = openStore();
        store->setInt("level", 12);
        store->setFloat("volume", 0.25f);
        store->setString("nickname", "Marcher");
        store->setInt("removed", 1);
        store->deleteKey("removed");
    }
    // The first store was closed at the end of the block above, so the capture covers the
    // reopening and the reads after it.
    LogCapture log;
    auto store = openStore();
    EXPECT_EQ(store->getInt("level"), 12);
    EXPECT_EQ(store->getFloat("volume"), 0.25f);
    EXPECT_EQ(store->getString("nickname"), "Marcher");
    EXPECT_FALSE(store->hasKey("removed"));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_TRUE(keptAside().empty());
}

// Each check reads through the store that did not make the change, so a store that answered from
// values remembered at opening would fail.
TEST_F(SqliteStoreFileTest, TwoStoresOnOneFileSeeEachOthersWrites) {
    auto first = openStore();
    auto second = openStore();
    first->setInt("gold", 100);
    EXPECT_EQ(second->getInt("gold"), 100);
    second->setString("gold", "spent");
    EXPECT_EQ(first->getString("gold"), "spent");
    // The key was an int when this store wrote it and is text since the other store's write, so
    // getInt has to give the fallback.
    EXPECT_EQ(first->getInt("gold", -1), -1);
    second->deleteKey("gold");
    EXPECT_FALSE(first->hasKey("gold"));
    first->setFloat("music", 0.5f);
    second->deleteAll();
    EXPECT_FALSE(first->hasKey("music"));
}

TEST_F(SqliteStoreFileTest, OtherConnectionsSeeATransactionOnlyOnceItIsCommitted) {
    auto store = openStore();
    store->setInt("money", 10);
    PreferenceTransaction transaction(*store);
    store->setInt("money", 30);
    store->setInt("experience", 700);
    // queryText uses a connection of its own and must still see 10 while the store already holds
    // 30. The read also has to succeed while the transaction is open.
    EXPECT_EQ(test::queryText(path, "SELECT value FROM prefs WHERE key = 'money'"), "10");
    EXPECT_EQ(test::queryText(path, "SELECT count(*) FROM prefs WHERE key = 'experience'"), "0");
    EXPECT_TRUE(transaction.commit());
    EXPECT_EQ(test::queryText(path, "SELECT value FROM prefs WHERE key = 'money'"), "30");
    EXPECT_EQ(test::queryText(path, "SELECT value FROM prefs WHERE key = 'experience'"), "700");
}

// The refused write sits between two that would succeed. Both the earlier money and the later
// experience have to vanish, so a failure must spoil the whole group and not just the writes
// before it.
TEST_F(SqliteStoreFileTest, AWriteThatFailsInsideATransactionUndoesTheWholeTransaction) {
    auto store = openStore();
    store->setInt("money", 10);
    // Another connection makes one key refuse every write, as a full disk would refuse a page.
    test::runSql(path,
                 "CREATE TRIGGER refuseRank BEFORE INSERT ON prefs WHEN NEW.key = 'rankIndex' "
                 "BEGIN SELECT RAISE(ABORT, 'no room'); END");
    LogCapture log;
    // Starts as true so that the check below can pass only if commit() returned false.
    bool saved = true;
    {
        PreferenceTransaction transaction(*store);
        store->setInt("money", 40);
        store->setInt("rankIndex", 1);
        store->setInt("experience", 900);
        saved = transaction.commit();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(store->getInt("money"), 10);
    EXPECT_FALSE(store->hasKey("experience"));
    EXPECT_EQ(test::queryText(path, "SELECT value FROM prefs WHERE key = 'money'"), "10");
    // One line names the key that was refused and one reports the lost group. The experience write
    // that follows the failure adds no line of its own.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(mentions(log.lines[0], "\"rankIndex\"")) << log.lines[0];
    EXPECT_TRUE(mentions(log.lines[1], "none of the group is saved")) << log.lines[1];
    // The store goes on working after the failed group.
    store->setInt("money", 11);
    EXPECT_EQ(test::queryText(path, "SELECT value FROM prefs WHERE key = 'money'"), "11");
}

TEST_F(SqliteStoreFileTest, FileHoldsThePrefsTableInWalMode) {
    auto store = openStore();
    store->setInt("level", 7);
    store->setFloat("volume", 0.5f);
    store->setString("nickname", "Ann");
    // WAL mode is recorded in the database file, so this separate connection can see it.
    EXPECT_EQ(test::queryText(path, "PRAGMA journal_mode"), "wal");
    // Shows the type code and the stored value of a row as one text. quote() puts text in quotes
    // and leaves numbers bare, so "1:7" proves that 7 is stored as a number and not as the text
    // '7'. These codes are part of the file format: changing them would make existing files
    // unreadable.
    auto row = [&](const char* key) {
        return test::queryText(path,
                               std::string("SELECT type || ':' || quote(value) FROM prefs WHERE key = '") + key + "'");
    };
    EXPECT_EQ(row("level"), "1:7");
    EXPECT_EQ(row("volume"), "2:0.5");
    EXPECT_EQ(row("nickname"), "3:'Ann'");
}

TEST_F(SqliteStoreFileTest, MissingFoldersAreCreated) {
    // Two levels are missing, so creating just the last folder would not be enough.
    path = folder.file("deeper/still deeper/prefs.sqlite");
    auto store = openStore();
    store->setInt("level", 3);
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
}

TEST_F(SqliteStoreFileTest, ZeroByteFileIsUsedAsANewStore) {
    // An empty file holds nothing worth keeping, so it must be neither logged nor set aside,
    // unlike the damaged files further down.
    test::writeBytes(path, "");
    LogCapture log;
    auto store = openStore();
    store->setInt("level", 2);
    EXPECT_EQ(store->getInt("level"), 2);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_TRUE(keptAside().empty());
}

TEST_F(SqliteStoreFileTest, RowsOfUnknownTypeOrUnreadableValueAreIgnoredNotFatal) {
    // The temporary store creates the table and is closed at the end of this statement, before the
    // raw inserts.
    openStore()->setInt("known", 5);
    // The codes 1, 2 and 3 stand for int, float and string, as the file format test above shows.
    // The rows pair an unknown or missing code with a value, or a known code with a value that
    // does not fit it: 9999999999 is above INT_MAX, 2147483647, so it must not be cut down to some
    // other int.
    const std::vector<std::pair<std::string, std::string>> strangeRows = {
        {"future type", "('future type', 9, 'x')"},
        {"no type", "('no type', NULL, 4)"},
        {"text type", "('text type', 'int', 4)"},
        {"int holding text", "('int holding text', 1, 'twelve')"},
        {"int out of range", "('int out of range', 1, 9999999999)"},
        {"float holding text", "('float holding text', 2, 'half')"},
        {"text holding number", "('text holding number', 3, 12)"},
    };
    for (const auto& [key, row] : strangeRows) test::runSql(path, "INSERT INTO prefs VALUES " + row);

    LogCapture log;
    auto store = openStore();
    for (const auto& [key, row] : strangeRows) {
        SCOPED_TRACE(row);
        // hasKey has to agree with the getters: a row that no getter can read counts as absent.
        EXPECT_FALSE(store->hasKey(key));
        EXPECT_EQ(store->getInt(key, -1), -1);
        EXPECT_EQ(store->getFloat(key, -1.0f), -1.0f);
        EXPECT_EQ(store->getString(key, "fallback"), "fallback");
    }
    EXPECT_EQ(store->getInt("known"), 5);
    // Writing to such a key replaces the odd row, so it does not block the key for good.
    store->setInt("future type", 8);
    EXPECT_EQ(store->getInt("future type"), 8);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_TRUE(keptAside().empty());
}

struct UnusableFolder {
    const char* name;
    std::function<std::string(const test::TempFolder&)> prepare;  // returns the store path
    // True when the case relies on permission bits, which do not bind root.
    bool needsPermissions;
};

// Test names show the case's name, not the bytes of the struct.
void PrintTo(const UnusableFolder& f, std::ostream* out) {
    *out << f.name;
}

const UnusableFolder unusableFolders[] = {
    {"ParentIsAFile",
     [](const test::TempFolder& folder) {
         // A regular file stands where a folder is needed, so the folder cannot be created whoever
         // runs the test.
         test::writeBytes(folder.file("blocker"), "not a folder");
         return folder.file("blocker/prefs.sqlite");
     },
     false},
    {"FolderWithoutWritePermission",
     [](const test::TempFolder& folder) {
         // Mode 0555 lets the folder be entered and listed, but no file can be created in it.
         std::string locked = folder.file("locked");
         ::mkdir(locked.c_str(), 0555);
         return locked + "/prefs.sqlite";
     },
     true},
};

class UnusableFolderTest : public ::testing::TestWithParam<UnusableFolder> {
protected:
    test::TempFolder folder;
};

TEST_P(UnusableFolderTest, FallsBackToMemoryWithOneLogLine) {
    // As root the store would open normally and the test would fail for a reason that has nothing
    // to do with the store.
    if (GetParam().needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "root writes through folder permissions";
    std::string path = GetParam().prepare(folder);
    LogCapture log;
    auto store = SqlitePreferenceStore::open(path);
    // The store is used below, so a null pointer has to end the test here. Even with an unusable
    // path, open() must return a working store.
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(isSqliteStore(store.get()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(mentions(log.lines[0], inQuotes(path))) << log.lines[0];
    EXPECT_TRUE(mentions(log.lines[0], "kept in memory")) << log.lines[0];
    store->setInt("level", 4);
    EXPECT_EQ(store->getInt("level"), 4);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableFolderTest, ::testing::ValuesIn(unusableFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run and a failure can be repeated. Different seeds give contents that can be told apart.
std::string randomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A real store large enough to span many pages, cut in half.
void writeTruncatedStore(const std::string& path) {
    {
        // The inner block closes the store before the file is read: closing the last connection
        // moves the contents of the -wal file into the main one. The 400 values of 300 characters
        // make about 120,000 bytes, and `i % 26` keeps the fill letters between a and z.
        auto store = SqlitePreferenceStore::open(path);
        store->setInt("music", 1);
        for (int i = 0; i < 400; ++i) store->setString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
    }
    std::string whole = test::readBytes(path);
    // The first half keeps the header, so the result still looks like an SQLite database but lacks
    // pages that it refers to.
    test::writeBytes(path, whole.substr(0, whole.size() / 2));
}

struct DamagedFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    // Text that the log line must contain, so that each case is turned down for the right reason
    // and not just turned down.
    const char* reason;
};

// Test names show the case's name, not the bytes of the struct.
void PrintTo(const DamagedFile& f, std::ostream* out) {
    *out << f.name;
}

// The cases go from bytes that are no database, through a broken store, to sound databases whose
// tables or application id belong to something else. The last ones open without an SQLite error,
// so the store has to look at the contents to reject them.
const DamagedFile damagedFiles[] = {
    {"RandomBytes", [](const std::string& path) { test::writeBytes(path, randomBytes(8192, 7)); },
     "not a SQLite database"},
    {"TextFile", [](const std::string& path) { test::writeBytes(path, "music=1\nvolume=0.5\n"); },
     "not a SQLite database"},
    {"TruncatedStore", writeTruncatedStore, "damaged database"},
    {"ForeignDatabase",
     [](const std::string& path) {
         test::runSql(path,
                      "CREATE TABLE saves(id INTEGER PRIMARY KEY, data BLOB); INSERT INTO saves(data) VALUES(x'0102')");
     },
     "another kind"},
    {"EmptyTableOfTheSameNameButNotOurs",
     [](const std::string& path) { test::runSql(path, "CREATE TABLE prefs(music TEXT, volume REAL)"); },
     "another kind"},
    {"OurTableBesideAStrangerOne",
     [](const std::string& path) {
         // The prefs table has the right shape and a readable row, but the extra table is enough
         // to make the whole file count as foreign.
         test::runSql(path,
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, value);"
                      "INSERT INTO prefs VALUES('music', 1, 1);"
                      "CREATE TABLE accounts(name TEXT)");
     },
     "another kind"},
    {"EmptyDatabaseOfAnotherProgram",
     [](const std::string& path) { test::runSql(path, "PRAGMA application_id = 12345"); }, "another program"},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from SqliteStoreFileTest.
class DamagedFileTest : public SqliteStoreFileTest, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedFileTest, IsKeptAsideUnchangedWithOneLogLineAndTheStoreStartsEmpty) {
    GetParam().make(path);
    // Read before the store opens, because opening moves the file away and puts a new one in its
    // place.
    const std::string original = test::readBytes(path);

    LogCapture log;
    auto store = openStore();

    std::vector<std::string> kept = keptAside();
    ASSERT_EQ(kept.size(), 1u);
    // Comparing inside EXPECT_TRUE keeps kilobytes of binary data out of the failure message.
    EXPECT_TRUE(test::readBytes(kept[0]) == original) << "the kept file differs from the damaged one";
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string& line = log.lines[0];
    EXPECT_TRUE(mentions(line, inQuotes(path))) << line;
    EXPECT_TRUE(mentions(line, GetParam().reason)) << line;
    // The line has to name the place where the file went, so that the user can find it again.
    EXPECT_TRUE(mentions(line, inQuotes(kept[0]))) << line;

    // Some of the damaged files do hold a "music" row. None of it may turn up in the new store.
    EXPECT_FALSE(store->hasKey("music"));
    store->setInt("music", 2);
    // The store is closed and the log emptied before reopening. The new file must then be accepted
    // as it is: if it were set aside again, the value 2 would be gone and a line would be logged.
    store.reset();
    log.clear();
    EXPECT_EQ(openStore()->getInt("music"), 2);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, ::testing::ValuesIn(damagedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A file the user named ----------------------------------------------------------------------------

struct ForeignFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    // Text that the refusal must contain, next to the fixed parts that the test checks for each
    // case.
    const char* reason;
};

void PrintTo(const ForeignFile& f, std::ostream* out) {
    *out << f.name;
}

// Several of these files also appear in the damaged list. The difference lies in the call: open()
// moves such a file aside and starts afresh, while openNamed() must refuse it and touch nothing.
const ForeignFile foreignFiles[] = {
    {"TextFile", [](const std::string& path) { test::writeBytes(path, "music=1\nvolume=0.5\n"); },
     "not a SQLite database"},
    {"RandomBytes", [](const std::string& path) { test::writeBytes(path, randomBytes(8192, 7)); },
     "not a SQLite database"},
    {"DatabaseOfAnotherKind",
     [](const std::string& path) {
         test::runSql(path,
                      "CREATE TABLE saves(id INTEGER PRIMARY KEY, data BLOB); INSERT INTO saves(data) VALUES(x'0102')");
     },
     "another kind"},
    {"PrefsTableOfAnotherProgram",
     [](const std::string& path) { test::runSql(path, "CREATE TABLE prefs(music TEXT, volume REAL)"); },
     "another kind"},
    {"DatabaseWithTheIdOfAnotherProgram",
     [](const std::string& path) {
         // The table and its row would pass for ours, so the application id alone has to decide.
         // The same table with id 0 is accepted in a later test.
         test::runSql(path,
                      "PRAGMA application_id = 12345; CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, value);"
                      "INSERT INTO prefs VALUES('music', 1, 1)");
     },
     "another program"},
    {"WalDatabaseOfAnotherProgram",
     [](const std::string& path) {
         // The header of this file says WAL, so an ordinary read through SQLite could create -wal
         // and -shm files beside it. The comparison of folder entries would catch that.
         test::runSql(path, "PRAGMA journal_mode = WAL; PRAGMA application_id = 777; CREATE TABLE t(x)");
     },
     "another program"},
};

class ForeignFileTest : public SqliteStoreFileTest, public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(ForeignFileTest, ANamedFileThatWasNeverAStoreIsRefusedAndLeftAsItWas) {
    GetParam().make(path);
    const std::string original = test::readBytes(path);
    // Listed after the file is made, so whatever the preparation leaves behind counts as expected.
    const std::vector<std::string> entries = folder.entries();

    LogCapture log;
    std::string refusal;
    auto store = SqlitePreferenceStore::openNamed(path, refusal);
    // A refused named file gives null instead of a store in memory, so the caller can tell the
    // user.
    EXPECT_EQ(store, nullptr);
    EXPECT_TRUE(mentions(refusal, inQuotes(path))) << refusal;
    EXPECT_TRUE(mentions(refusal, "is not a store of this game")) << refusal;
    EXPECT_TRUE(mentions(refusal, GetParam().reason)) << refusal;
    EXPECT_TRUE(mentions(refusal, "left as it is")) << refusal;
    EXPECT_TRUE(test::readBytes(path) == original) << "the named file was changed";
    EXPECT_EQ(folder.entries(), entries) << "files were added or moved next to it";
    // The reason is returned through `refusal` and must not be logged as well.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFileTest, ::testing::ValuesIn(foreignFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens on a thread of its own, so that an open blocked on a pipe fails the test instead of hanging it: the pipe
// is then opened for writing and closed, which lets the blocked open go on.
template <class Open>
auto openWithin(const std::string& pipe, Open open) {
    // std::launch::async forces a thread of its own. With a deferred start, the open would run
    // inside get() and could block the test itself.
    auto opening = std::async(std::launch::async, open);
    if (opening.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "opening " << pipe << " blocked";
        // With O_NONBLOCK, opening the write end fails at once when nobody is waiting to read,
        // instead of blocking this thread as well. When a reader is waiting, it succeeds and
        // releases that reader.
        int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    // get() waits for the thread to end, so locals that `open` captured by reference stay valid
    // for as long as they are used.
    return opening.get();
}

// Each path goes through both entry points. openNamed() must refuse it and open() must fall back
// to memory, and neither may block or change the folder.
TEST_F(SqliteStoreFileTest, WhatIsNotARegularFileIsNeverOpened) {
    const std::string pipe = folder.file("prefs.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("prefs.folder"));
    struct Case {
        std::string path;
        const char* what;
    };
    // A pipe blocks a plain open for reading until a writer comes, and /dev/zero supplies bytes
    // without end, so the kind of file has to be checked before anything is opened or read.
    const Case cases[] = {{pipe, "not a regular file"},
                          {"/dev/zero", "not a regular file"},
                          {folder.file("prefs.folder"), "a folder, not a file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string refusal;
        auto named = openWithin(pipe, [&] { return SqlitePreferenceStore::openNamed(c.path, refusal); });
        EXPECT_EQ(named, nullptr);
        // The whole sentence is compared here, so a change to its wording has to be made in this
        // test too.
        EXPECT_EQ(refusal, "the preferences file " + inQuotes(c.path) + " is " + c.what + "; it was left as it is");
        // The game's own file falls back to memory, as for any file it cannot use.
        LogCapture log;
        auto own = openWithin(pipe, [&] { return SqlitePreferenceStore::open(c.path); });
        ASSERT_NE(own, nullptr);
        EXPECT_FALSE(isSqliteStore(own.get()));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(mentions(log.lines[0], std::string("it is ") + c.what)) << log.lines[0];
    }
    // entries() is sorted, so this exact list shows that nothing was moved aside and no companion
    // file was created.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"prefs.fifo", "prefs.folder"}));
}

TEST_F(SqliteStoreFileTest, ANamedStoreOfThisGameOpensEvenDamagedOrMadeBeforeItCarriedAnId) {
    // Shared by the three blocks below, where it serves as the explanation when an open fails
    // unexpectedly.
    std::string refusal;
    {
        // A store of an earlier version: our table, no application id.
        test::runSql(
            path,
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, value); INSERT INTO prefs VALUES('gems', 1, 5)");
        // Zero is what SQLite reports for a file whose application id was never set, so this
        // confirms that the file really carries none.
        ASSERT_EQ(test::queryText(path, "PRAGMA application_id"), "0");
        auto store = SqlitePreferenceStore::openNamed(path, refusal);
        ASSERT_TRUE(isSqliteStore(store.get())) << refusal;
        EXPECT_EQ(store->getInt("gems"), 5);
    }
    {
        // A store of this game cut in half: kept aside as for the game's own file.
        std::filesystem::remove(path);
        // The path must be free first: the previous store would otherwise be opened and filled
        // further instead of a new one being made.
        writeTruncatedStore(path);
        LogCapture log;
        auto store = SqlitePreferenceStore::openNamed(path, refusal);
        // Damage alone is no ground for refusal. A file that can still be recognised as ours is
        // set aside and replaced, even when the user named it.
        ASSERT_TRUE(isSqliteStore(store.get())) << refusal;
        EXPECT_EQ(keptAside().size(), 1u);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(mentions(log.lines[0], "damaged database")) << log.lines[0];
    }
    {
        // A file that does not exist yet, and an empty one, become new stores.
        for (const std::string& fresh : {folder.file("new/prefs.sqlite"), folder.file("empty.sqlite")}) {
            // Just the second path gets a file. The first lacks its folder as well, so openNamed()
            // has to create that too.
            if (fresh.ends_with("empty.sqlite")) test::writeBytes(fresh, "");
            auto store = SqlitePreferenceStore::openNamed(fresh, refusal);
            ASSERT_TRUE(isSqliteStore(store.get())) << fresh << ": " << refusal;
            store->setInt("level", 3);
            EXPECT_EQ(store->getInt("level"), 3);
        }
    }
}

// SQLite finds the companions by the main file's name. Left in place, they would be taken for part
// of the new store, and the kept file would lack changes that may exist only in its -wal.
TEST_F(SqliteStoreFileTest, CompanionFilesAreKeptWithTheDamagedFile) {
    const std::string wal = randomBytes(4096, 11);
    const std::string shm = randomBytes(4096, 12);
    // Three different seeds make the three files distinct, so swapped or duplicated copies would
    // show.
    test::writeBytes(path, randomBytes(8192, 13));
    test::writeBytes(path + "-wal", wal);
    test::writeBytes(path + "-shm", shm);

    auto store = openStore();
    std::vector<std::string> kept = keptAside();
    // The kept companions do not match the name pattern, so one set of three files counts as one.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(test::readBytes(kept[0] + "-wal") == wal) << "the kept -wal differs";
    EXPECT_TRUE(test::readBytes(kept[0] + "-shm") == shm) << "the kept -shm differs";
    store->setInt("level", 1);
    EXPECT_EQ(store->getInt("level"), 1);
}

// Builds the name that the store gives a file kept at `when`, in local time and without a counter.
// It has to follow the store's own format, or the decoys would not stand in its way. The stamp
// takes 15 characters, so 32 are ample.
std::string asideNameAt(const std::string& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + ".damaged-" + stamp;
}

TEST_F(SqliteStoreFileTest, KeepingAsideNeverOverwritesAnEarlierKeptFile) {
    // Take the plain name for every second the opens below can fall in, so a counter must be added.
    std::vector<std::pair<std::string, std::string>> decoys;
    std::time_t now = std::time(nullptr);
    // Covers the current second and the next three, four names in all. If the opens happened later
    // than that, the plain name would be free and no counter would be tested.
    for (std::time_t second = now; second <= now + 3; ++second) {
        std::string name = asideNameAt(path, second);
        decoys.emplace_back(name, "kept earlier " + std::to_string(second));
        test::writeBytes(name, decoys.back().second);
    }
    const std::string firstDamage = randomBytes(5000, 21);
    const std::string secondDamage = randomBytes(5000, 22);
    test::writeBytes(path, firstDamage);
    // The returned store is destroyed at the end of this statement, so the file is closed before
    // the next line overwrites it with new damage.
    openStore();
    test::writeBytes(path, secondDamage);
    openStore();

    std::vector<std::string> fresh;
    for (const std::string& name : keptAside()) {
        bool isDecoy = false;
        // Files are told apart by name, not by content, so a decoy that was overwritten is still
        // treated as a decoy and fails the content check at the end.
        for (const auto& [decoy, content] : decoys) isDecoy = isDecoy || decoy == name;
        if (!isDecoy) fresh.push_back(test::readBytes(name));
    }
    // Both damaged files must survive under names of their own, even when they are set aside
    // within the same second. The second may replace neither the first nor a decoy.
    EXPECT_EQ(fresh.size(), 2u);
    EXPECT_NE(std::find(fresh.begin(), fresh.end(), firstDamage), fresh.end());
    EXPECT_NE(std::find(fresh.begin(), fresh.end(), secondDamage), fresh.end());
    for (const auto& [decoy, content] : decoys) EXPECT_EQ(test::readBytes(decoy), content) << decoy;
}

}  // namespace
}  // namespace crown
