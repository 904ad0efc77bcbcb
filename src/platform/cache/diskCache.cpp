/*
 * Keeps byte blocks in files, one per kind and name, each behind a header that lets a reader
 * reject it. Writing goes through a temporary file that is renamed over the entry; reading checks
 * file type, header, length and content hash in turn, and gives nothing at the first mismatch. The
 * hash functions serve the keys, the build stamp, the content check and the file names alike, so
 * changing them makes existing entries unreadable.
 */
#include "platform/cache/diskCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/os/userFolders.h"

namespace crown {
namespace {

constexpr char entryMagic[8] = {'C', 'R', 'W', 'N', 'C', 'A', 'C', '1'};
// 8 + 3 * 8 = 32 bytes; the content follows directly.
constexpr size_t headerBytes = sizeof entryMagic + 3 * sizeof(uint64_t);  // magic, key, size, hash
// Far above any texture or clip the game makes; a header claiming more is not read.
constexpr uint64_t largestEntryBytes = 256ull << 20;
constexpr uint64_t hashPrime = 0x100000001b3ull;
constexpr uint64_t hashStart = 0xcbf29ce484222325ull;

// Eight bytes at a time, then a final mix, so a megabyte of pixels hashes in well under a millisecond.
uint64_t mix(uint64_t h) {
    // Each step can be undone (a shift folded in, an odd multiplier), so two different inputs
    // never give the same result. Zero stays zero.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// What makes this build of the program itself: its size and time of writing. Entries of another build (where
// the code that makes them may draw differently) are then not trusted, whatever their key says.
uint64_t programStamp() {
    struct stat s {};
    if (stat("/proc/self/exe", &s) != 0) return 0;
    // Each hash seeds the next, so a rebuild that happens to keep the file's size still changes
    // the stamp through its time.
    uint64_t h = hashNumber(static_cast<uint64_t>(s.st_size));
    h = hashNumber(static_cast<uint64_t>(s.st_mtim.tv_sec), h);
    return hashNumber(static_cast<uint64_t>(s.st_mtim.tv_nsec), h);
}

void putNumber(std::vector<uint8_t>& out, size_t at, uint64_t v) {
    // Lowest byte first whatever the machine's own order, as getNumber reads it. The caller
    // provides the eight bytes from `at`.
    for (int i = 0; i < 8; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t getNumber(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Reads exactly `size` bytes; false on a short file or an error.
bool readAll(int fd, uint8_t* into, size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, into, size);
        // A signal may interrupt the call before any byte arrives, so it is tried again; a count
        // of 0 is the end of the file and fails.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* from, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, from, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool safeNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

uint64_t hashBytes(const void* data, size_t size, uint64_t seed) {
    const auto* p = static_cast<const uint8_t*>(data);
    // The size goes into the start because the tail is padded with zeros: the bytes {1} and {1, 0}
    // have the same tail and differ only here.
    uint64_t h = (hashStart ^ seed) + size * hashPrime;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ mix(word)) * hashPrime;
    }
    uint64_t tail = 0;
    for (size_t k = 0; i + k < size; ++k) tail |= static_cast<uint64_t>(p[i + k]) << (8 * k);
    // mix(0) is 0, so without the + 1 an empty or all-zero tail would add nothing. At most seven
    // bytes are in the tail, so the sum cannot wrap.
    return mix(h ^ mix(tail + 1));
}

uint64_t hashText(std::string_view text, uint64_t seed) {
    return hashBytes(text.data(), text.size(), seed);
}

uint64_t hashNumber(uint64_t value, uint64_t seed) {
    return hashBytes(&value, sizeof value, seed);
}

std::string DiskCache::defaultFolder() {
    // Tested first, so turning the cache off wins over a folder named in the environment.
    if (std::string off = environmentValue("CROWNMARCH_NO_CACHE"); !off.empty() && off != "0") return {};
    if (std::string own = environmentValue("CROWNMARCH_CACHE_DIR"); !own.empty()) return withoutTrailingSlashes(own);
    std::string base = xdgBaseFolder("XDG_CACHE_HOME", ".cache");
    if (base.empty()) return {};
    return base + "/crownmarch";
}

DiskCache::DiskCache(std::string folder) : DiskCache(std::move(folder), programStamp()) {}

DiskCache::DiskCache(std::string folder, uint64_t buildStamp)
    : root(withoutTrailingSlashes(std::move(folder))), build(buildStamp) {}

uint64_t DiskCache::storedKey(uint64_t key) const {
    // With the build folded into the key, an entry of another build fails the same comparison as
    // one made for another key.
    return hashNumber(key, build);
}

std::string DiskCache::entryPath(std::string_view kind, std::string_view name) const {
    bool safe = !name.empty() && name.size() <= 100;
    // Dots and slashes fail the test, so a name cannot add folders to the path: "a/b" becomes
    // "entry-" and 16 hex digits.
    for (char c : name) safe = safe && safeNameCharacter(c);
    std::string file = safe ? std::string(name) : "entry";
    // Names that cannot be a file name as they are get their hash, so two names never share a file.
    if (!safe) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hashText(name)));
        file += '-';
        file += hex;
    }
    return root + "/" + std::string(kind) + "/" + file + ".bin";
}

std::optional<std::vector<uint8_t>> DiskCache::read(std::string_view kind, std::string_view name, uint64_t key) const {
    if (root.empty()) return std::nullopt;
    const std::string path = entryPath(kind, name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<uint8_t>> out;
    uint8_t header[headerBytes];
    struct stat s {};
    // The order matters: the header's bytes are looked at only after readAll has filled them.
    if (fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && readAll(fd, header, headerBytes) &&
        std::memcmp(header, entryMagic, sizeof entryMagic) == 0 &&
        getNumber(header + sizeof entryMagic) == storedKey(key)) {
        const uint64_t size = getNumber(header + sizeof entryMagic + 8);
        const uint64_t hash = getNumber(header + sizeof entryMagic + 16);
        // The limit comes first, so the sum cannot wrap and a damaged header cannot ask for a huge
        // buffer. A content of 1000 bytes needs a file of exactly 1032.
        if (size <= largestEntryBytes && static_cast<uint64_t>(s.st_size) == headerBytes + size) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            // Only the hash notices bytes changed without a change of length.
            if (readAll(fd, bytes.data(), bytes.size()) && hashBytes(bytes.data(), bytes.size()) == hash)
                out = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

bool DiskCache::write(std::string_view kind, std::string_view name, uint64_t key,
                      const std::vector<uint8_t>& bytes) const {
    // The same limit as in read, so nothing is stored that could not be read back.
    if (root.empty() || bytes.size() > largestEntryBytes) return false;
    const std::string path = entryPath(kind, name);
    // The process id keeps two running games from writing into one temporary file, and staying in
    // the entry's folder lets the rename replace the entry in one step.
    const std::string temporary = path + ".part" + std::to_string(getpid());
    std::error_code ec;
    // Its error is not looked at: if the folder is missing, the open below fails and gives the
    // reason.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::vector<uint8_t> header(headerBytes);
    std::memcpy(header.data(), entryMagic, sizeof entryMagic);
    putNumber(header, sizeof entryMagic, storedKey(key));
    putNumber(header, sizeof entryMagic + 8, bytes.size());
    putNumber(header, sizeof entryMagic + 16, hashBytes(bytes.data(), bytes.size()));
    bool ok = false;
    int problem = 0;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ok = writeAll(fd, header.data(), header.size()) && writeAll(fd, bytes.data(), bytes.size());
        // Saved at once, since the close and the remove that follow may overwrite errno.
        if (!ok) problem = errno;
        // The close stands first so that it runs even after a failed write; its own failure also
        // keeps the file from being renamed.
        ok = ::close(fd) == 0 && ok;
        ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
        if (!ok && problem == 0) problem = errno;
        if (!ok) std::remove(temporary.c_str());
    } else {
        problem = errno;
    }
    if (!ok) {
        static std::atomic<bool> told{false};
        // exchange returns the earlier value, so only one caller in the whole process prints, even
        // when several threads fail together.
        if (!told.exchange(true))
            std::cerr << "crownmarch: cannot keep generated data in " << root << " (" << std::strerror(problem)
                      << "); it is made anew at every start\n";
    }
    return ok;
}

}  // namespace crown
