/*
 * Turns typed reads and writes into calls on the virtual store operations, and lets nested
 * transactions share one save. The store counts open transactions: the first calls beginWrites
 * and, if that worked, the last to finish calls commitWrites or rollBackWrites. Writes made in
 * between are dropped if the begin failed.
 */
#include "platform/prefs/preferenceStore.h"

#include <utility>

namespace crown {
namespace {

template <typename T>
T readAs(std::optional<PreferenceValue> stored, T fallback) {
    if (stored) {
        // The type must match exactly, with no conversion: a key stored as int 3 and read by
        // getFloat gives the fallback.
        if (T* value = std::get_if<T>(&*stored)) return std::move(*value);
    }
    return fallback;
}

}  // namespace

int PreferenceStore::getInt(std::string_view key, int fallback) const {
    return readAs(read(key), fallback);
}

float PreferenceStore::getFloat(std::string_view key, float fallback) const {
    return readAs(read(key), fallback);
}

std::string PreferenceStore::getString(std::string_view key, std::string fallback) const {
    return readAs(read(key), std::move(fallback));
}

// A transaction that could not start drops its writes: saving them one by one would save a part.
void PreferenceStore::setInt(std::string_view key, int value) {
    if (writable()) write(key, PreferenceValue(std::in_place_type<int>, value));
}

void PreferenceStore::setFloat(std::string_view key, float value) {
    if (writable()) write(key, PreferenceValue(std::in_place_type<float>, value));
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    if (writable()) write(key, PreferenceValue(std::in_place_type<std::string>, value));
}

void PreferenceStore::deleteKey(std::string_view key) {
    if (writable()) remove(key);
}

void PreferenceStore::deleteAll() {
    if (writable()) removeAll();
}

PreferenceTransaction::PreferenceTransaction(PreferenceStore& store) : store(store) {
    if (store.transactionDepth++ > 0) return;
    store.transactionDoomed = false;
    store.transactionOpen = store.beginWrites();
}

PreferenceTransaction::~PreferenceTransaction() {
    if (finished) return;
    finished = true;
    if (--store.transactionDepth > 0) {
        // For example, an inner transaction dropped at depth 2 leaves depth 1 and this mark, so
        // the outer commit() rolls back and returns false.
        store.transactionDoomed = true;
        return;
    }
    if (store.transactionOpen) store.rollBackWrites();
    store.transactionOpen = false;
}

bool PreferenceTransaction::commit() {
    if (finished) return committed;
    finished = true;
    if (--store.transactionDepth > 0) {
        // True is provisional here: the outer transaction can still be dropped or fail to commit.
        committed = store.transactionOpen && !store.transactionDoomed;
        return committed;
    }
    // When the begin failed, neither branch runs and the result stays false.
    if (store.transactionOpen && store.transactionDoomed) {
        store.rollBackWrites();
    } else if (store.transactionOpen) {
        committed = store.commitWrites();
    }
    store.transactionOpen = false;
    return committed;
}

}  // namespace crown
