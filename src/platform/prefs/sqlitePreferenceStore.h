#pragma once
// The production preference store: one SQLite file per user, shared safely by several game processes.
#include <memory>
#include <string>

#include "platform/prefs/preferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace crown {

// Used from one thread; other processes may use the same file at the same time. A write that cannot be
// saved (disk full, file locked for too long) is logged and the game goes on.
class SqlitePreferenceStore final : public PreferenceStore {
public:
    // For the game's own file in the user's data folder. Never fails. Creates the folder and the file when
    // missing. A file that is damaged, not SQLite, or holds someone else's schema is renamed to
    // "<path>.damaged-YYYYMMDD-HHMMSS" (with its companions) and a fresh store takes its place. When the file
    // cannot be used at all the result is an in-memory store. Each of those cases writes one log line.
    static std::unique_ptr<PreferenceStore> open(const std::string& path);

    // For a file the user named. As open, except that a file that was never a store of this game (a text
    // file, another program's database) is refused and left exactly as it was: the result is null and
    // `refusal` says why. A damaged store of this game is still kept aside. A store is recognised as this
    // game's by the application id it is created with, or, for stores made before the id was set, by
    // holding nothing but the prefs table with its exact columns.
    static std::unique_ptr<PreferenceStore> openNamed(const std::string& path, std::string& refusal);

    ~SqlitePreferenceStore() override;

protected:
    // Rows whose type this build does not know are treated as absent.
    std::optional<PreferenceValue> read(std::string_view key) const override;
    // Outside a transaction each write is durable when it returns: its own fully synced transaction.
    void write(std::string_view key, PreferenceValue value) override;
    void remove(std::string_view key) override;
    void removeAll() override;
    // One SQLite transaction, synced once on commit; it holds the file's write lock until it ends.
    bool beginWrites() override;
    bool commitWrites() override;
    void rollBackWrites() override;

private:
    SqlitePreferenceStore(std::string path, sqlite3* db);
    static std::unique_ptr<PreferenceStore> open(const std::string& path, std::string* refusal);
    bool prepareStatements();
    // `key` is only for the log line; none means every key.
    void runWrite(sqlite3_stmt* statement, const char* verb, std::optional<std::string_view> key);
    bool runTransactionStep(const char* sql);

    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* selectStatement = nullptr;
    sqlite3_stmt* upsertStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* deleteAllStatement = nullptr;
    // A write inside the open transaction failed: the transaction rolls back instead of committing.
    bool transactionWriteFailed = false;
};

}  // namespace crown
