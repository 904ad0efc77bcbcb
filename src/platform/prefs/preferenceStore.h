#pragma once
// The game's saved settings and progress: typed keys that survive between runs.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace crown {

// One stored value; the alternative held is the key's type.
using PreferenceValue = std::variant<int, float, std::string>;

class PreferenceTransaction;

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // An absent key, or a key stored under another type, reads as the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string fallback = "") const;

    // A write replaces both the key's type and its value. Outside a transaction each write is saved on its
    // own; inside one it is saved with the others when the transaction commits.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const { return read(key).has_value(); }
    void deleteKey(std::string_view key);
    void deleteAll();

    bool inTransaction() const { return transactionDepth > 0; }

protected:
    PreferenceStore() = default;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Empty when the key is absent or its stored value cannot be read.
    virtual std::optional<PreferenceValue> read(std::string_view key) const = 0;
    virtual void write(std::string_view key, PreferenceValue value) = 0;
    virtual void remove(std::string_view key) = 0;
    virtual void removeAll() = 0;

    // The outermost transaction only. False from beginWrites means nothing can be saved until the end of the
    // transaction; false from commitWrites means nothing was (the store has rolled back and said why).
    virtual bool beginWrites() = 0;
    virtual bool commitWrites() = 0;
    virtual void rollBackWrites() = 0;

private:
    friend class PreferenceTransaction;
    bool writable() const { return transactionDepth == 0 || transactionOpen; }

    int transactionDepth = 0;
    // The outermost begin worked; writes inside the transaction go to the store.
    bool transactionOpen = false;
    // An inner transaction gave up: the outermost one rolls back instead of committing.
    bool transactionDoomed = false;
};

// Groups writes into one save, all or nothing: the writes made while it is open are saved together when it
// commits, and none of them when it is dropped uncommitted or the commit fails. Reads inside it see its
// writes. A transaction opened inside another joins the outer one, which alone saves.
class PreferenceTransaction {
public:
    explicit PreferenceTransaction(PreferenceStore& store);
    ~PreferenceTransaction();
    PreferenceTransaction(const PreferenceTransaction&) = delete;
    PreferenceTransaction& operator=(const PreferenceTransaction&) = delete;

    // True when every write of the transaction is saved (for an inner one: when nothing has failed so far).
    // Committing twice does nothing more.
    bool commit();

private:
    PreferenceStore& store;
    bool finished = false;
    bool committed = false;
};

}  // namespace crown
