#include "platform/prefs/sqlitePreferenceStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/memoryPreferenceStore.h"

namespace crown {
namespace {

// How long to wait for another game process to let go of the file: long enough to ride out its writes,
// short enough not to look like a hang.
constexpr auto busyWaitLimit = std::chrono::seconds(5);
// SQLite's own busy timeout backs off to 100 ms naps, during which a busy writer in another process can
// take the lock again and again; short, even naps find the gaps between its commits.
constexpr auto busyNap = std::chrono::milliseconds(1);
constexpr int busyNapLimit = static_cast<int>(busyWaitLimit / busyNap);
// Marks files this game created ("CRMH"); files of other programs carry their own id or none.
constexpr int ourApplicationId = 0x43524D48;
// A file that is replaced under our feet while we inspect it is inspected again, a few times at most.
constexpr int maxFileChanges = 3;
constexpr int maxAsideNames = 1000;
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

// Values of the `type` column.
enum class StoredType : sqlite3_int64 { integer = 1, real = 2, text = 3 };

constexpr const char* createSchemaSql =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER, value);"
    "PRAGMA application_id = 1129467208;"
    "COMMIT;";
static_assert(ourApplicationId == 1129467208, "createSchemaSql spells the application id out");

// `ours` also stands for "nothing wrong found so far" while the checks run.
enum class Verdict { ours, empty, notSqlite, corrupt, foreign, busy, unusable };

struct Inspection {
    Verdict verdict;
    std::string reason;
};

bool isDamage(Verdict verdict) {
    return verdict == Verdict::notSqlite || verdict == Verdict::corrupt || verdict == Verdict::foreign;
}

bool isBusy(int result) {
    return (result & 0xFF) == SQLITE_BUSY || (result & 0xFF) == SQLITE_LOCKED;
}

// Finalizes on every path out of the inspection code.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int step() { return result == SQLITE_OK ? sqlite3_step(statement) : result; }
    sqlite3_stmt* get() const { return statement; }

private:
    sqlite3_stmt* statement = nullptr;
    int result = SQLITE_OK;
};

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

std::string inQuotes(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '"').append(text).append(1, '"');
    return quoted;
}

std::string errorText(sqlite3* db) {
    std::string text = db ? sqlite3_errmsg(db) : "out of memory";
    if (int systemError = db ? sqlite3_system_errno(db) : 0; systemError != 0) {
        text += std::string(": ") + std::strerror(systemError);
    }
    return oneLine(text);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

Inspection failure(sqlite3* db, int result) {
    if (isBusy(result)) return {Verdict::busy, errorText(db)};
    switch (result & 0xFF) {
        case SQLITE_NOTADB:
            return {Verdict::notSqlite, "not a SQLite database"};
        case SQLITE_CORRUPT:
            return {Verdict::corrupt, "damaged database: " + errorText(db)};
        default:
            return {Verdict::unusable, errorText(db)};
    }
}

// A missing or zero-byte file passes: SQLite treats it as a new database (its WAL, if any, still counts).
Inspection checkHeader(const std::string& path) {
    constexpr char sqliteMagic[] = "SQLite format 3";  // the terminating zero is part of the header
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {Verdict::ours, {}};
    char header[sizeof sqliteMagic] = {};
    size_t size = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (size == 0 || std::memcmp(header, sqliteMagic, sizeof sqliteMagic) == 0) return {Verdict::ours, {}};
    return {Verdict::notSqlite, "not a SQLite database"};
}

// The application id in the file's header (bytes 68 to 71, big-endian), read without SQLite: a damaged file
// still says whose it is. 0 when the file is shorter or carries none.
uint32_t headerApplicationId(const std::string& path) {
    constexpr long idOffset = 68;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    unsigned char bytes[4] = {};
    const bool read = std::fseek(file, idOffset, SEEK_SET) == 0 && std::fread(bytes, 1, sizeof bytes, file) == 4;
    std::fclose(file);
    if (!read) return 0;
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

Inspection checkIntegrity(sqlite3* db) {
    Statement check(db, "PRAGMA integrity_check(1)");
    int result = check.step();
    if (result != SQLITE_ROW) return failure(db, result);
    std::string answer = columnText(check.get(), 0);
    if (answer != "ok") return {Verdict::corrupt, "damaged database: integrity check says " + oneLine(answer)};
    return {Verdict::ours, {}};
}

bool hasOurColumns(sqlite3* db) {
    struct Column {
        const char* name;
        const char* type;
        int primaryKey;
    };
    constexpr Column expected[] = {{"key", "TEXT", 1}, {"type", "INTEGER", 0}, {"value", "", 0}};
    Statement info(db, "PRAGMA table_info(prefs)");
    size_t count = 0;
    while (info.step() == SQLITE_ROW) {
        if (count == std::size(expected)) return false;
        const Column& want = expected[count++];
        if (columnText(info.get(), 1) != want.name ||
            sqlite3_stricmp(columnText(info.get(), 2).c_str(), want.type) != 0 ||
            sqlite3_column_int(info.get(), 5) != want.primaryKey) {
            return false;
        }
    }
    return count == std::size(expected);
}

Inspection checkSchema(sqlite3* db) {
    Statement applicationId(db, "PRAGMA application_id");
    int result = applicationId.step();
    if (result != SQLITE_ROW) return failure(db, result);
    int id = sqlite3_column_int(applicationId.get(), 0);
    if (id != 0 && id != ourApplicationId) return {Verdict::foreign, "a database of another program"};

    Statement objects(db, "SELECT type, name FROM sqlite_master ORDER BY name");
    std::string strangers;
    bool hasPrefs = false;
    while ((result = objects.step()) == SQLITE_ROW) {
        std::string type = columnText(objects.get(), 0);
        std::string name = columnText(objects.get(), 1);
        if (type == "table" && name == "prefs") {
            hasPrefs = true;
        } else if (!(type == "index" && name == "sqlite_autoindex_prefs_1")) {
            strangers += (strangers.empty() ? "" : ", ") + type + " " + name;
        }
    }
    if (result != SQLITE_DONE) return failure(db, result);
    if (!strangers.empty()) return {Verdict::foreign, "a database of another kind, holding " + oneLine(strangers)};
    if (!hasPrefs) return {Verdict::empty, {}};
    if (!hasOurColumns(db)) return {Verdict::foreign, "a database of another kind whose prefs table has other columns"};
    return {Verdict::ours, {}};
}

// Reads only: a damaged file must reach its resting place as it was found.
Inspection inspect(sqlite3* db) {
    Inspection integrity = checkIntegrity(db);
    if (integrity.verdict != Verdict::ours) return integrity;
    return checkSchema(db);
}

// Returns an SQLite result code.
int configure(sqlite3* db, bool createSchema, std::string& error) {
    // WAL plus FULL syncs the log on every commit, so a returned write survives a crash or power loss.
    const char* setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;";
    int result = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK && createSchema) {
        result = sqlite3_exec(db, createSchemaSql, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (result != SQLITE_OK) error = errorText(db);
    return result;
}

int waitWhileBusy(void*, int napsSoFar) {
    if (napsSoFar >= busyNapLimit) return 0;
    std::this_thread::sleep_for(busyNap);
    return 1;
}

// Leaves the WAL of a damaged file in place so it is kept with the file instead of merged into it.
void closeUntouched(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    return {true, info.st_dev, info.st_ino};
}

bool exists(const std::string& path) {
    return identify(path).exists;
}

// Returns 0 or an errno value; EEXIST when `to` is taken. Never replaces an existing file.
int moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    int error = errno;
    if (error == EEXIST) return EEXIST;
    // Some filesystems have no hard links; the check leaves a tiny window, which is the best they allow.
    if (exists(to)) return EEXIST;
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    return errno;
}

std::string localTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool nameIsFree(const std::string& candidate) {
    if (exists(candidate)) return false;
    for (const char* suffix : companionSuffixes) {
        if (exists(candidate + suffix)) return false;
    }
    return true;
}

// Moves the file and its companions to a new name next to it; returns that name, or empty with `error` set.
std::string keepAside(const std::string& path, std::string& error) {
    std::string base = path + ".damaged-" + localTimestamp();
    for (int counter = 1; counter <= maxAsideNames; ++counter) {
        std::string candidate = counter == 1 ? base : base + "-" + std::to_string(counter);
        if (!nameIsFree(candidate)) continue;
        int result = moveWithoutReplacing(path, candidate);
        if (result == EEXIST) continue;
        if (result != 0) {
            error = "could not rename it: " + std::string(std::strerror(result));
            return {};
        }
        // A log left behind would be replayed into the fresh file, so failing to move one is fatal.
        for (const char* suffix : companionSuffixes) {
            if (!exists(path + suffix)) continue;
            if (int moved = moveWithoutReplacing(path + suffix, candidate + suffix); moved != 0) {
                error = "moved it to " + inQuotes(candidate) + " but could not move " + inQuotes(path + suffix) + ": " +
                        std::strerror(moved);
                return {};
            }
        }
        return candidate;
    }
    error = "every name for keeping it aside is taken";
    return {};
}

std::unique_ptr<PreferenceStore> inMemoryInstead(const std::string& path, const std::string& reason) {
    Log::write("Preferences file " + inQuotes(path) + " cannot be used (" + reason +
               "); preferences are kept in memory and will be lost when the game closes");
    return std::make_unique<MemoryPreferenceStore>();
}

std::string createParentFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot create the folder " + inQuotes(folder.string()) + ": " + error.message();
    return {};
}

enum class Outcome { ready, tryAgain, busy, failed, refused };

struct OpenResult {
    Outcome outcome;
    sqlite3* db = nullptr;  // set when ready
    std::string reason;     // set when busy or failed
};

// Whether a file judged unusable was ever a store of this game: it carries our id, or (made before the id)
// what can still be read of it holds nothing but our table.
bool wasOurs(const std::string& path, sqlite3* db, const Inspection& inspection) {
    if (inspection.verdict == Verdict::notSqlite || inspection.verdict == Verdict::foreign) return false;
    if (headerApplicationId(path) == static_cast<uint32_t>(ourApplicationId)) return true;
    if (!db) return false;
    const Verdict schema = checkSchema(db).verdict;
    return schema == Verdict::ours;
}

// One try at opening the file as our store. A damaged file is kept aside and the caller tries again; with
// `refusal`, a file that was never ours is left alone and the outcome is `refused`.
OpenResult openChecked(const std::string& path, std::string* refusal) {
    FileIdentity inspected = identify(path);
    sqlite3* db = nullptr;
    // Files that are plainly not SQLite are judged without SQLite, which would touch their companions; so are
    // the databases of other programs when the user named the file, which must stay as they are.
    Inspection inspection = checkHeader(path);
    if (inspection.verdict == Verdict::ours && refusal) {
        const uint32_t id = headerApplicationId(path);
        if (id != 0 && id != static_cast<uint32_t>(ourApplicationId))
            inspection = {Verdict::foreign, "a database of another program"};
    }
    if (inspection.verdict == Verdict::ours) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            std::string reason = errorText(db);
            sqlite3_close_v2(db);
            return {Outcome::failed, nullptr, reason};
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_handler(db, waitWhileBusy, nullptr);
        inspection = inspect(db);
    }
    if (isDamage(inspection.verdict) && refusal && !wasOurs(path, db, inspection)) {
        if (db) closeUntouched(db);
        *refusal = "the preferences file " + inQuotes(path) + " is not a store of this game (" + inspection.reason +
                   "); it was left as it is. Name a new file or one this game made with --prefs";
        return {Outcome::refused, nullptr, {}};
    }
    if (isDamage(inspection.verdict)) {
        if (db) closeUntouched(db);
        // Another process may have replaced the file meanwhile; judge the new one instead.
        if (identify(path) != inspected) return {Outcome::tryAgain, nullptr, {}};
        std::string error;
        std::string keptAs = keepAside(path, error);
        if (keptAs.empty()) return {Outcome::failed, nullptr, inspection.reason + "; " + error};
        Log::write("Preferences file " + inQuotes(path) + " was unusable (" + inspection.reason + "); kept it as " +
                   inQuotes(keptAs) + " and started with default preferences");
        return {Outcome::tryAgain, nullptr, {}};
    }
    if (inspection.verdict == Verdict::busy || inspection.verdict == Verdict::unusable) {
        sqlite3_close_v2(db);
        return {inspection.verdict == Verdict::busy ? Outcome::busy : Outcome::failed, nullptr, inspection.reason};
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        return {Outcome::failed, nullptr, "the file is read-only"};
    }
    std::string error;
    if (int result = configure(db, inspection.verdict == Verdict::empty, error); result != SQLITE_OK) {
        sqlite3_close_v2(db);
        return {isBusy(result) ? Outcome::busy : Outcome::failed, nullptr, error};
    }
    return {Outcome::ready, db, {}};
}

const char* textOrEmpty(std::string_view text) {
    return text.data() ? text.data() : "";
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_STATIC: every caller steps and resets before `text` goes away.
    sqlite3_bind_text64(statement, index, textOrEmpty(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void finishStatement(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

std::optional<PreferenceValue> decodeRow(sqlite3_stmt* statement) {
    constexpr int typeColumn = 0;
    constexpr int valueColumn = 1;
    if (sqlite3_column_type(statement, typeColumn) != SQLITE_INTEGER) return std::nullopt;
    int storage = sqlite3_column_type(statement, valueColumn);
    switch (static_cast<StoredType>(sqlite3_column_int64(statement, typeColumn))) {
        case StoredType::integer: {
            if (storage != SQLITE_INTEGER) return std::nullopt;
            sqlite3_int64 value = sqlite3_column_int64(statement, valueColumn);
            if (value < INT_MIN || value > INT_MAX) return std::nullopt;
            return PreferenceValue(std::in_place_type<int>, static_cast<int>(value));
        }
        case StoredType::real:
            // SQLite stores a NaN as NULL.
            if (storage == SQLITE_NULL) return PreferenceValue(std::in_place_type<float>, std::nanf(""));
            if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return std::nullopt;
            return PreferenceValue(std::in_place_type<float>,
                                   static_cast<float>(sqlite3_column_double(statement, valueColumn)));
        case StoredType::text: {
            if (storage != SQLITE_TEXT && storage != SQLITE_BLOB) return std::nullopt;
            const void* bytes = sqlite3_column_blob(statement, valueColumn);
            int size = sqlite3_column_bytes(statement, valueColumn);
            return PreferenceValue(
                std::in_place_type<std::string>,
                bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string());
        }
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<PreferenceStore> SqlitePreferenceStore::open(const std::string& path) {
    return open(path, nullptr);
}

std::unique_ptr<PreferenceStore> SqlitePreferenceStore::openNamed(const std::string& path, std::string& refusal) {
    refusal.clear();
    return open(path, &refusal);
}

std::unique_ptr<PreferenceStore> SqlitePreferenceStore::open(const std::string& path, std::string* refusal) {
    // Judged from its status before anything opens it: opening a pipe without a writer would block.
    if (struct stat info{}; ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        const std::string what = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        if (!refusal) return inMemoryInstead(path, "it is " + what);
        *refusal = "the preferences file " + inQuotes(path) + " is " + what + "; it was left as it is";
        return nullptr;
    }
    if (std::string problem = createParentFolder(path); !problem.empty()) return inMemoryInstead(path, problem);

    // Two processes opening a new file together can each find the other holding it; SQLite then answers
    // "busy" at once instead of waiting, so they retry after naps of different lengths.
    const auto giveUpAt = std::chrono::steady_clock::now() + busyWaitLimit;
    std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> retryNapMicroseconds(500, 5000);
    for (int changes = 0; changes < maxFileChanges;) {
        OpenResult result = openChecked(path, refusal);
        switch (result.outcome) {
            case Outcome::ready: {
                std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(path, result.db));
                if (store->prepareStatements()) return store;
                std::string reason = errorText(result.db);
                return inMemoryInstead(path, reason);
            }
            case Outcome::tryAgain:
                ++changes;
                break;
            case Outcome::busy:
                if (std::chrono::steady_clock::now() >= giveUpAt) return inMemoryInstead(path, result.reason);
                std::this_thread::sleep_for(std::chrono::microseconds(retryNapMicroseconds(jitter)));
                break;
            case Outcome::failed:
                return inMemoryInstead(path, result.reason);
            case Outcome::refused:
                return nullptr;
        }
    }
    return inMemoryInstead(path, "it kept changing while being checked");
}

SqlitePreferenceStore::SqlitePreferenceStore(std::string path, sqlite3* db) : path(std::move(path)), db(db) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    for (sqlite3_stmt* statement : {selectStatement, upsertStatement, deleteStatement, deleteAllStatement}) {
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
}

bool SqlitePreferenceStore::prepareStatements() {
    struct Prepared {
        sqlite3_stmt** statement;
        const char* sql;
    };
    const Prepared all[] = {
        {&selectStatement, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&upsertStatement,
         "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&deleteStatement, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteAllStatement, "DELETE FROM prefs"},
    };
    for (const Prepared& each : all) {
        if (sqlite3_prepare_v3(db, each.sql, -1, SQLITE_PREPARE_PERSISTENT, each.statement, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

void SqlitePreferenceStore::remove(std::string_view key) {
    bindText(deleteStatement, 1, key);
    runWrite(deleteStatement, "remove", key);
}

void SqlitePreferenceStore::removeAll() {
    runWrite(deleteAllStatement, "remove", std::nullopt);
}

std::optional<PreferenceValue> SqlitePreferenceStore::read(std::string_view key) const {
    bindText(selectStatement, 1, key);
    std::optional<PreferenceValue> value;
    int result = sqlite3_step(selectStatement);
    if (result == SQLITE_ROW) {
        value = decodeRow(selectStatement);
    } else if (result != SQLITE_DONE) {
        Log::write("Preferences file " + inQuotes(path) + ": could not read " + inQuotes(key) + " (" + errorText(db) +
                   ")");
    }
    finishStatement(selectStatement);
    return value;
}

void SqlitePreferenceStore::write(std::string_view key, PreferenceValue value) {
    bindText(upsertStatement, 1, key);
    std::visit(
        [this](const auto& typed) {
            using T = std::decay_t<decltype(typed)>;
            if constexpr (std::is_same_v<T, int>) {
                sqlite3_bind_int64(upsertStatement, 2, static_cast<sqlite3_int64>(StoredType::integer));
                sqlite3_bind_int(upsertStatement, 3, typed);
            } else if constexpr (std::is_same_v<T, float>) {
                sqlite3_bind_int64(upsertStatement, 2, static_cast<sqlite3_int64>(StoredType::real));
                sqlite3_bind_double(upsertStatement, 3, typed);
            } else {
                sqlite3_bind_int64(upsertStatement, 2, static_cast<sqlite3_int64>(StoredType::text));
                bindText(upsertStatement, 3, typed);
            }
        },
        value);
    runWrite(upsertStatement, "save", key);
}

void SqlitePreferenceStore::runWrite(sqlite3_stmt* statement, const char* verb, std::optional<std::string_view> key) {
    if (sqlite3_step(statement) != SQLITE_DONE) {
        std::string what = key ? inQuotes(*key) : std::string("every key");
        Log::write("Preferences file " + inQuotes(path) + ": could not " + verb + " " + what + " (" + errorText(db) +
                   ")");
        if (inTransaction()) transactionWriteFailed = true;
    }
    finishStatement(statement);
}

bool SqlitePreferenceStore::runTransactionStep(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlitePreferenceStore::beginWrites() {
    transactionWriteFailed = false;
    // IMMEDIATE takes the write lock now (waiting out other game processes), so what the transaction reads
    // stays true until it commits.
    if (runTransactionStep("BEGIN IMMEDIATE")) return true;
    Log::write("Preferences file " + inQuotes(path) + ": could not start saving a group of values (" + errorText(db) +
               "); none of them is saved");
    return false;
}

bool SqlitePreferenceStore::commitWrites() {
    if (transactionWriteFailed) {
        rollBackWrites();
        Log::write("Preferences file " + inQuotes(path) +
                   ": a value of a group could not be saved, so none of the group is saved");
        return false;
    }
    if (runTransactionStep("COMMIT")) return true;
    std::string reason = errorText(db);
    // A failed commit may leave the transaction open; it must not be committed by a later write.
    if (!sqlite3_get_autocommit(db)) rollBackWrites();
    Log::write("Preferences file " + inQuotes(path) + ": could not save a group of values (" + reason +
               "); none of them is saved");
    return false;
}

void SqlitePreferenceStore::rollBackWrites() {
    transactionWriteFailed = false;
    if (!sqlite3_get_autocommit(db)) runTransactionStep("ROLLBACK");
}

}  // namespace crown
