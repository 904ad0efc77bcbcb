/*
 * Translates between Message values and packet bytes, and packs several messages into one packet.
 * A packet is a kind byte followed by the fields in a fixed order, with numbers stored low byte
 * first. encode picks the writeBody overload for the message's type; decode picks the type from
 * the kind byte, and the matching readBody must read the same fields in the same order. Writer
 * cuts what does not fit a length field and reports nothing, so the checks are on the reading
 * side, where Reader keeps the first error. Batcher frames messages with a length in front of
 * each, and splitPacket takes such a packet apart before decode sees the pieces.
 */
#include "platform/room/wire.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace crown::room {
namespace {

// Texts other than string values (names, versions, nicknames, reasons) carry a one-byte length.
constexpr size_t maxShortTextBytes = 255;

// Appends to the caller's vector, which it holds by reference and does not clear, so the vector
// must outlive the Writer.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out(out) {}

    void u8(uint8_t v) { out.push_back(v); }
    // The low byte goes first whatever the machine's own byte order: 0x1234 is written as 34 12.
    // Reader::u16 relies on this.
    void u16(uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
    }
    // Negative numbers travel as two's complement: -1 is written as FF FF FF FF and Reader::i32
    // casts it back.
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // Sends the exact bit pattern, so a float arrives unrounded: 1.0 is 0x3F800000, written as 00
    // 00 80 3F. NaN and infinity are written too, but Reader::f32 refuses them.
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void vec3(const Vec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void quat(const Quat& q) {
        f32(q.x);
        f32(q.y);
        f32(q.z);
        f32(q.w);
    }
    void bytes(std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
    // Over-long texts are cut at the length field's limit; the receiver then refuses them on content.
    void shortText(std::string_view text) {
        // Without the limit a text of 300 bytes would get the length 44 (300 - 256) with 300 bytes
        // behind it, and the reader would take the remaining 256 for the next fields.
        size_t n = std::min(text.size(), maxShortTextBytes);
        u8(static_cast<uint8_t>(n));
        bytes(text.substr(0, n));
    }
    // Same scheme with a two-byte length, used for string values. The limit here is only what the
    // length field can hold; Reader::value applies the stricter maxTextBytes.
    void longText(std::string_view text) {
        size_t n = std::min<size_t>(text.size(), UINT16_MAX);
        u16(static_cast<uint16_t>(n));
        bytes(text.substr(0, n));
    }
    // Writes a tag byte and then the payload without a size of its own, so the reader has to know
    // from the tag how much follows.
    void value(const WireValue& value) {
        u8(static_cast<uint8_t>(typeOf(value)));
        std::visit(
            [this](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>)
                    u8(v ? 1 : 0);
                else if constexpr (std::is_same_v<T, int32_t>)
                    i32(v);
                else if constexpr (std::is_same_v<T, float>)
                    f32(v);
                else if constexpr (std::is_same_v<T, std::string>)
                    longText(v);
                else if constexpr (std::is_same_v<T, Vec3>)
                    vec3(v);
                else if constexpr (std::is_same_v<T, Quat>)
                    quat(v);
                else {
                    // The last branch takes the int array, and also any type added to WireValue
                    // without a branch of its own.
                    size_t n = std::min<size_t>(v.size(), UINT16_MAX);
                    u16(static_cast<uint16_t>(n));
                    for (size_t i = 0; i < n; ++i) i32(v[i]);
                }
            },
            value);
    }
    // One byte holds the count, so entries past 255 are dropped; the reader's own limit is
    // maxValuesPerMessage.
    void values(const WireValues& values) {
        size_t n = std::min<size_t>(values.size(), UINT8_MAX);
        u8(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) value(values[i]);
    }
    void player(const RoomPlayer& p) {
        i32(p.actor);
        shortText(p.nickname);
    }

private:
    std::vector<uint8_t>& out;
};

// Reads fields in order; the first failure is kept (with the field's path) and every later read fails too.
class Reader {
public:
    // Neither the bytes nor the message name is copied; both must outlive the Reader. The name
    // only serves as the start of error texts.
    Reader(std::span<const uint8_t> bytes, const char* message) : data(bytes), message(message) {}

    // An empty error text is the success state. fail always writes a non-empty text, so a failure
    // cannot be mistaken for success.
    bool ok() const { return error.empty(); }
    const std::string& errorText() const { return error; }
    size_t remaining() const { return data.size() - pos; }

    // Returns false in all cases so that a check can end with "return fail(...)". Only the first
    // call sets the text: later failures are mostly consequences of the first and would hide the
    // cause.
    bool fail(std::string_view field, std::string_view why) {
        if (error.empty()) error = fmt::format("{}.{}: {}", message, field, why);
        return false;
    }

    // The one place that moves the position, and so the bounds check behind the typed reads.
    // Comparing n with what remains, instead of adding it to the position, cannot overflow. On
    // success the pointer leads into the packet itself; with n of 0 it may be one past the end and
    // must not be read.
    bool take(size_t n, std::string_view field, const uint8_t*& at) {
        if (!ok()) return false;
        if (remaining() < n) {
            return fail(field, fmt::format("needs {} more bytes at offset {}, the packet has {}", n, pos, remaining()));
        }
        at = data.data() + pos;
        pos += n;
        return true;
    }
    bool u8(std::string_view field, uint8_t& v) {
        const uint8_t* at = nullptr;
        if (!take(1, field, at)) return false;
        v = at[0];
        return true;
    }
    bool u16(std::string_view field, uint16_t& v) {
        const uint8_t* at = nullptr;
        if (!take(2, field, at)) return false;
        // Undoes Writer::u16: the bytes 34 12 give 0x34 | 0x1200, which is 0x1234.
        v = static_cast<uint16_t>(at[0] | (at[1] << 8));
        return true;
    }
    bool u32(std::string_view field, uint32_t& v) {
        const uint8_t* at = nullptr;
        if (!take(4, field, at)) return false;
        // The bytes are widened to unsigned first; shifted as int, a top byte of 0x80 or more
        // would reach the sign bit.
        v = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
            (static_cast<uint32_t>(at[3]) << 24);
        return true;
    }
    bool i32(std::string_view field, int32_t& v) {
        uint32_t u = 0;
        if (!u32(field, u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool f32(std::string_view field, float& v) {
        uint32_t u = 0;
        if (!u32(field, u)) return false;
        v = std::bit_cast<float>(u);
        // One NaN would spread through later arithmetic and fail every comparison, so non-finite
        // floats stop here. The output already holds the bad value by then, so callers must go by
        // the result.
        if (!std::isfinite(v)) return fail(field, "float is not finite");
        return true;
    }
    bool boolean(std::string_view field, bool& v) {
        uint8_t b = 0;
        if (!u8(field, b)) return false;
        // Only the two bytes Writer produces are accepted, which leaves one encoding for each
        // truth value.
        if (b > 1) return fail(field, fmt::format("bool must be 0 or 1, not {}", b));
        v = b == 1;
        return true;
    }
    // The components share the field's name in errors, and && fixes their order on the wire and
    // stops at the first failure.
    bool vec3(std::string_view field, Vec3& v) { return f32(field, v.x) && f32(field, v.y) && f32(field, v.z); }
    bool quat(std::string_view field, Quat& q) {
        return f32(field, q.x) && f32(field, q.y) && f32(field, q.z) && f32(field, q.w);
    }
    // Copies the bytes out of the packet, then checks them. A length of 0 gives an empty text and
    // is no error.
    bool textBytes(std::string_view field, size_t n, std::string& out) {
        const uint8_t* at = nullptr;
        if (!take(n, field, at)) return false;
        out.assign(reinterpret_cast<const char*>(at), n);
        if (!isUtf8(out)) return fail(field, "text is not UTF-8");
        return true;
    }
    // The length must be read before it is used, which && guarantees. Empty texts and control
    // characters pass; name below is the stricter form.
    bool shortText(std::string_view field, std::string& out) {
        uint8_t n = 0;
        return u8(field, n) && textBytes(field, n, out);
    }
    // A name of something the game looks up: 1..maxNameBytes printable characters.
    bool name(std::string_view field, std::string& out, size_t limit = maxNameBytes) {
        // Emptiness is checked here because isPrintableUtf8 accepts an empty text. The limit
        // counts bytes, not characters: a name of 10 two-byte letters counts as 20.
        if (!shortText(field, out)) return false;
        if (out.empty()) return fail(field, "name is empty");
        if (out.size() > limit) return fail(field, fmt::format("name is {} bytes, over {}", out.size(), limit));
        if (!isPrintableUtf8(out)) return fail(field, "name has control characters");
        return true;
    }
    // Reads the tag and then the payload that belongs to it. The output is assigned only after the
    // payload was read whole, so a failed read leaves it as it was. A tag that matches no case
    // drops out of the switch and is reported at the end.
    bool value(std::string_view field, WireValue& out) {
        uint8_t tag = 0;
        if (!u8(field, tag)) return false;
        switch (static_cast<ValueType>(tag)) {
            case ValueType::Bool: {
                bool v = false;
                if (!boolean(field, v)) return false;
                out = v;
                return true;
            }
            case ValueType::Int: {
                int32_t v = 0;
                if (!i32(field, v)) return false;
                out = v;
                return true;
            }
            case ValueType::Float: {
                float v = 0;
                if (!f32(field, v)) return false;
                out = v;
                return true;
            }
            case ValueType::String: {
                uint16_t n = 0;
                if (!u16(field, n)) return false;
                // Checked before textBytes, so an over-long string is refused without being
                // copied.
                if (n > maxTextBytes) return fail(field, fmt::format("string is {} bytes, over {}", n, maxTextBytes));
                std::string v;
                if (!textBytes(field, n, v)) return false;
                out = std::move(v);
                return true;
            }
            case ValueType::Vector: {
                Vec3 v;
                if (!vec3(field, v)) return false;
                out = v;
                return true;
            }
            case ValueType::Rotation: {
                Quat q;
                if (!quat(field, q)) return false;
                out = q;
                return true;
            }
            case ValueType::IntArray: {
                uint16_t n = 0;
                if (!u16(field, n)) return false;
                if (n > maxIntArrayLength) {
                    return fail(field, fmt::format("int array has {} entries, over {}", n, maxIntArrayLength));
                }
                // The length is checked against what is left before anything is allocated.
                if (remaining() < size_t{n} * 4) {
                    return fail(field, fmt::format("int array of {} needs {} bytes, the packet has {}", n,
                                                   size_t{n} * 4, remaining()));
                }
                std::vector<int32_t> v(n);
                // The results can be ignored: the check above proved that all the bytes are there.
                // For 3 entries it asked for 12 bytes, and each read takes 4.
                for (auto& entry : v) i32(field, entry);
                out = std::move(v);
                return true;
            }
        }
        return fail(field, fmt::format("unknown value type {}", tag));
    }
    // The count is limited before the resize, so a packet cannot ask for more slots than
    // maxValuesPerMessage. A failure names the entry, such as "args[2]", and leaves the output
    // partly filled.
    bool values(std::string_view field, WireValues& out) {
        uint8_t n = 0;
        if (!u8(field, n)) return false;
        if (n > maxValuesPerMessage) {
            return fail(field, fmt::format("{} values, over {}", n, maxValuesPerMessage));
        }
        out.clear();
        out.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (!value(fmt::format("{}[{}]", field, i), out[i])) return false;
        }
        return true;
    }
    bool player(std::string_view field, RoomPlayer& p) { return i32(field, p.actor) && shortText(field, p.nickname); }
    // Unlike target, accepts any byte. A code without a name still decodes, and reasonName prints
    // it as "unknown reason".
    bool reason(std::string_view field, Reason& r) {
        uint8_t v = 0;
        if (!u8(field, v)) return false;
        r = static_cast<Reason>(v);
        return true;
    }
    bool target(std::string_view field, CallTarget& t) {
        uint8_t v = 0;
        if (!u8(field, v)) return false;
        // Everything above Master is refused, so Master has to stay the highest enumerator; one
        // added after it would be rejected here.
        if (v > static_cast<uint8_t>(CallTarget::Master)) return fail(field, fmt::format("unknown call target {}", v));
        t = static_cast<CallTarget>(v);
        return true;
    }
    // Must end the reading of a message: bytes left over mean that sender and receiver disagree on
    // the layout, even when the fields themselves looked right. An earlier error is kept, since
    // its leftover bytes say nothing new.
    bool finish() {
        if (ok() && remaining() != 0) {
            error = fmt::format("{}: {} bytes after the end of the message", message, remaining());
        }
        return ok();
    }

    // Walks the text one character at a time. The lead byte tells how many bytes follow and gives
    // the top bits of the code point; each following byte adds six. For C3 A9 the lead gives 3,
    // and 3 * 64 + 0x29 is 0xE9. An empty text is valid.
    static bool isUtf8(std::string_view text) {
        size_t i = 0;
        while (i < text.size()) {
            auto c = static_cast<unsigned char>(text[i]);
            size_t extra;
            uint32_t cp;
            if (c < 0x80) {
                ++i;
                // The leads C0 and C1 are missing from the next range because they could only
                // start overlong two-byte forms. That is why the overlong check further down needs
                // only the three- and four-byte cases.
                continue;
            } else if (c >= 0xC2 && c <= 0xDF) {
                extra = 1;
                cp = c & 0x1F;
            } else if (c >= 0xE0 && c <= 0xEF) {
                extra = 2;
                cp = c & 0x0F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                // F4 can still lead past the end of Unicode: F4 90 80 80 gives 0x110000, which the
                // check after the loop refuses.
                extra = 3;
                cp = c & 0x07;
            } else {
                return false;
            }
            // i + extra is the index of the character's last byte. A lone C3 at the end of the
            // text gives 1 against a size of 1, so it is cut short.
            if (i + extra >= text.size()) return false;
            for (size_t k = 1; k <= extra; ++k) {
                auto cc = static_cast<unsigned char>(text[i + k]);
                // A following byte has the form 10xxxxxx; the mask keeps the two top bits and the
                // next line takes the other six.
                if ((cc & 0xC0) != 0x80) return false;
                cp = (cp << 6) | (cc & 0x3F);
            }
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
            if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
                (cp >= 0xD800 && cp <= 0xDFFF)) {
                return false;
            }
            i += extra + 1;
        }
        return true;
    }

private:
    std::span<const uint8_t> data;
    // Bytes consumed so far. It never passes the end of the data, so the subtraction in remaining
    // cannot wrap.
    size_t pos = 0;
    const char* message;
    std::string error;
};

// Maps a message struct to its kind at compile time. The general form has no body, so a message
// type without a line in the list below does not build.
template <class T>
constexpr MessageKind kindFor();
// Works only while the struct and its enumerator are spelled the same. Batch gets no line, because
// it is a frame around messages and has no struct to encode.
#define CROWN_ROOM_KIND(T)               \
    template <>                          \
    constexpr MessageKind kindFor<T>() { \
        return MessageKind::T;           \
    }
CROWN_ROOM_KIND(Hello)
CROWN_ROOM_KIND(SetNickname)
CROWN_ROOM_KIND(JoinRandom)
CROWN_ROOM_KIND(CreateRoom)
CROWN_ROOM_KIND(LeaveRoom)
CROWN_ROOM_KIND(LoadScene)
CROWN_ROOM_KIND(Spawn)
CROWN_ROOM_KIND(Destroy)
CROWN_ROOM_KIND(Call)
CROWN_ROOM_KIND(Stream)
CROWN_ROOM_KIND(Welcome)
CROWN_ROOM_KIND(JoinRandomFailed)
CROWN_ROOM_KIND(CreateFailed)
CROWN_ROOM_KIND(Joined)
CROWN_ROOM_KIND(PlayerEntered)
CROWN_ROOM_KIND(PlayerLeft)
CROWN_ROOM_KIND(Left)
CROWN_ROOM_KIND(NicknameChanged)
CROWN_ROOM_KIND(SceneLoaded)
CROWN_ROOM_KIND(Spawned)
CROWN_ROOM_KIND(Destroyed)
CROWN_ROOM_KIND(Called)
CROWN_ROOM_KIND(Streamed)
CROWN_ROOM_KIND(Refused)
CROWN_ROOM_KIND(Goodbye)
#undef CROWN_ROOM_KIND

void writeBody(Writer& w, const Hello& m) {
    // With protocol 1, version "1.0" and nickname "Al" the body is 01 00, 03 31 2E 30, 02 41 6C: 2
    // + 4 + 3 = 9 bytes, and encode puts the kind byte in front. Changing the order or width of a
    // field here needs the same change in readBody.
    w.u16(m.protocol);
    w.shortText(m.gameVersion);
    w.shortText(m.nickname);
}
void writeBody(Writer& w, const SetNickname& m) {
    w.shortText(m.nickname);
}
// No fields: the packet is the kind byte alone, and finish refuses anything after it.
void writeBody(Writer&, const JoinRandom&) {}
void writeBody(Writer& w, const CreateRoom& m) {
    w.u8(m.maxPlayers);
}
void writeBody(Writer&, const LeaveRoom&) {}
void writeBody(Writer& w, const LoadScene& m) {
    w.shortText(m.scene);
}
void writeBody(Writer& w, const Spawn& m) {
    // A template name of 5 bytes makes a body of 4 + 6 + 12 + 16 + 1 = 39 bytes.
    w.i32(m.viewId);
    w.shortText(m.templateName);
    w.vec3(m.position);
    w.quat(m.rotation);
    w.u8(m.group);
}
void writeBody(Writer& w, const Destroy& m) {
    w.i32(m.viewId);
}
void writeBody(Writer& w, const Call& m) {
    w.i32(m.viewId);
    w.u8(static_cast<uint8_t>(m.target));
    w.shortText(m.method);
    w.values(m.args);
}
void writeBody(Writer& w, const Stream& m) {
    w.i32(m.viewId);
    w.values(m.fields);
}
void writeBody(Writer& w, const Welcome& m) {
    w.u16(m.protocol);
    w.u32(m.clientId);
}
void writeBody(Writer& w, const JoinRandomFailed& m) {
    w.shortText(m.reason);
}
void writeBody(Writer& w, const CreateFailed& m) {
    w.u8(static_cast<uint8_t>(m.code));
    w.shortText(m.reason);
}
void writeBody(Writer& w, const Joined& m) {
    w.shortText(m.room);
    w.i32(m.actor);
    w.i32(m.masterActor);
    w.u8(m.maxPlayers);
    // The count written and the loop use the same limited number; otherwise the reader would
    // expect more players than follow.
    size_t n = std::min<size_t>(m.players.size(), UINT8_MAX);
    w.u8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) w.player(m.players[i]);
}
void writeBody(Writer& w, const PlayerEntered& m) {
    w.player(m.player);
}
void writeBody(Writer& w, const PlayerLeft& m) {
    w.player(m.player);
    w.i32(m.masterActor);
    w.u8(static_cast<uint8_t>(m.why));
}
void writeBody(Writer&, const Left&) {}
void writeBody(Writer& w, const NicknameChanged& m) {
    w.player(m.player);
}
void writeBody(Writer& w, const SceneLoaded& m) {
    w.i32(m.actor);
    w.shortText(m.scene);
}
void writeBody(Writer& w, const Spawned& m) {
    // The layout of Spawn with the owner's number in front.
    w.i32(m.owner);
    w.i32(m.viewId);
    w.shortText(m.templateName);
    w.vec3(m.position);
    w.quat(m.rotation);
    w.u8(m.group);
}
void writeBody(Writer& w, const Destroyed& m) {
    w.i32(m.viewId);
}
void writeBody(Writer& w, const Called& m) {
    // Call's layout with two differences: the sender comes first and the target is not passed on.
    w.i32(m.sender);
    w.i32(m.viewId);
    w.shortText(m.method);
    w.values(m.args);
}
void writeBody(Writer& w, const Streamed& m) {
    w.i32(m.sender);
    w.i32(m.viewId);
    w.values(m.fields);
}
void writeBody(Writer& w, const Refused& m) {
    // The kind is a plain byte and not a MessageKind, so a refusal can also name a kind byte that
    // has no enumerator.
    w.u8(m.kind);
    w.u8(static_cast<uint8_t>(m.code));
    w.shortText(m.reason);
}
void writeBody(Writer& w, const Goodbye& m) {
    w.u8(static_cast<uint8_t>(m.code));
    w.shortText(m.reason);
}

bool readBody(Reader& r, Hello& m) {
    // The version must be a non-empty printable name within maxVersionBytes. The nickname is only
    // checked to be UTF-8 here, so an empty one still decodes.
    return r.u16("protocol", m.protocol) && r.name("gameVersion", m.gameVersion, maxVersionBytes) &&
           r.shortText("nickname", m.nickname);
}
bool readBody(Reader& r, SetNickname& m) {
    return r.shortText("nickname", m.nickname);
}
bool readBody(Reader&, JoinRandom&) {
    return true;
}
bool readBody(Reader& r, CreateRoom& m) {
    if (!r.u8("maxPlayers", m.maxPlayers)) return false;
    // Zero is refused as well as too many, so a decoded CreateRoom has a count from 1 to
    // maxRoomPlayers.
    if (m.maxPlayers < 1 || m.maxPlayers > maxRoomPlayers) {
        return r.fail("maxPlayers", fmt::format("{} is outside 1..{}", m.maxPlayers, maxRoomPlayers));
    }
    return true;
}
bool readBody(Reader&, LeaveRoom&) {
    return true;
}
bool readBody(Reader& r, LoadScene& m) {
    return r.name("scene", m.scene);
}
bool readBody(Reader& r, Spawn& m) {
    // Only the form is checked: the floats are finite and the name is printable. Whether the view
    // id may be used is not decided by decoding.
    return r.i32("viewId", m.viewId) && r.name("templateName", m.templateName) && r.vec3("position", m.position) &&
           r.quat("rotation", m.rotation) && r.u8("group", m.group);
}
bool readBody(Reader& r, Destroy& m) {
    return r.i32("viewId", m.viewId);
}
bool readBody(Reader& r, Call& m) {
    return r.i32("viewId", m.viewId) && r.target("target", m.target) && r.name("method", m.method) &&
           r.values("args", m.args);
}
bool readBody(Reader& r, Stream& m) {
    return r.i32("viewId", m.viewId) && r.values("fields", m.fields);
}
bool readBody(Reader& r, Welcome& m) {
    return r.u16("protocol", m.protocol) && r.u32("clientId", m.clientId);
}
bool readBody(Reader& r, JoinRandomFailed& m) {
    return r.shortText("reason", m.reason);
}
bool readBody(Reader& r, CreateFailed& m) {
    return r.reason("code", m.code) && r.shortText("reason", m.reason);
}
bool readBody(Reader& r, Joined& m) {
    uint8_t n = 0;
    // The count is read last in the chain, so past this test it is known to be set.
    if (!(r.name("room", m.room) && r.i32("actor", m.actor) && r.i32("masterActor", m.masterActor) &&
          r.u8("maxPlayers", m.maxPlayers) && r.u8("players", n))) {
        return false;
    }
    // The writer can put up to 255 players in the message; the stricter room limit applies here,
    // before the list is resized.
    if (n > maxRoomPlayers) return r.fail("players", fmt::format("{} players, over {}", n, maxRoomPlayers));
    m.players.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!r.player(fmt::format("players[{}]", i), m.players[i])) return false;
    }
    return true;
}
bool readBody(Reader& r, PlayerEntered& m) {
    return r.player("player", m.player);
}
bool readBody(Reader& r, PlayerLeft& m) {
    return r.player("player", m.player) && r.i32("masterActor", m.masterActor) && r.reason("why", m.why);
}
bool readBody(Reader&, Left&) {
    return true;
}
bool readBody(Reader& r, NicknameChanged& m) {
    return r.player("player", m.player);
}
bool readBody(Reader& r, SceneLoaded& m) {
    return r.i32("actor", m.actor) && r.name("scene", m.scene);
}
bool readBody(Reader& r, Spawned& m) {
    return r.i32("owner", m.owner) && r.i32("viewId", m.viewId) && r.name("templateName", m.templateName) &&
           r.vec3("position", m.position) && r.quat("rotation", m.rotation) && r.u8("group", m.group);
}
bool readBody(Reader& r, Destroyed& m) {
    return r.i32("viewId", m.viewId);
}
bool readBody(Reader& r, Called& m) {
    return r.i32("sender", m.sender) && r.i32("viewId", m.viewId) && r.name("method", m.method) &&
           r.values("args", m.args);
}
bool readBody(Reader& r, Streamed& m) {
    return r.i32("sender", m.sender) && r.i32("viewId", m.viewId) && r.values("fields", m.fields);
}
bool readBody(Reader& r, Refused& m) {
    return r.u8("kind", m.kind) && r.reason("code", m.code) && r.shortText("reason", m.reason);
}
bool readBody(Reader& r, Goodbye& m) {
    return r.reason("code", m.code) && r.shortText("reason", m.reason);
}

// Reads one body as type T. The output is replaced only after the whole body was accepted, so a
// failed decode leaves the caller's message as it was.
template <class T>
bool decodeAs(std::span<const uint8_t> body, Message& out, DecodeError& error) {
    Reader r(body, messageKindName(kindFor<T>()));
    T m;
    // The result is not needed: Reader remembers a failure, and finish reports it together with
    // leftover bytes.
    readBody(r, m);
    if (!r.finish()) {
        error.text = r.errorText();
        return false;
    }
    out = std::move(m);
    return true;
}

}  // namespace

ValueType typeOf(const WireValue& value) {
    // The tag is the position of the type inside the variant, so the order of ValueType must match
    // the order of WireValue's types. Reordering either one changes the wire format.
    return static_cast<ValueType>(value.index());
}

const char* valueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Bool:
            return "bool";
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
        case ValueType::Vector:
            return "vector";
        case ValueType::Rotation:
            return "rotation";
        case ValueType::IntArray:
            return "int array";
    }
    return "unknown";
}

const char* reasonName(Reason reason) {
    switch (reason) {
        case Reason::None:
            return "none";
        case Reason::Malformed:
            return "malformed message";
        case Reason::UnknownKind:
            return "unknown message kind";
        case Reason::Oversize:
            return "message too large";
        case Reason::NotInRoom:
            return "not in a room";
        case Reason::AlreadyInRoom:
            return "already in a room";
        case Reason::NotOwner:
            return "not the view's owner";
        case Reason::NotMaster:
            return "not the master";
        case Reason::BadNickname:
            return "bad nickname";
        case Reason::BadView:
            return "bad view id";
        case Reason::UnknownView:
            return "unknown view";
        case Reason::RoomLimit:
            return "room limit reached";
        case Reason::NoHello:
            return "no hello";
        case Reason::VersionMismatch:
            return "protocol version mismatch";
        case Reason::RateLimit:
            return "too many messages";
        case Reason::TooManyFaults:
            return "too many faults";
        case Reason::JoinTimeout:
            return "join timeout";
        case Reason::IdleTimeout:
            return "idle timeout";
        case Reason::ServerClosing:
            return "server closing";
        case Reason::ServerFull:
            return "server full";
        case Reason::Dropped:
            return "connection lost";
        case Reason::Disconnected:
            return "disconnected";
    }
    // Reached for bytes without an enumerator, which Reader::reason lets through.
    return "unknown reason";
}

// The names are literals, which lets Reader keep the pointer it gets from here without copying.
const char* messageKindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Hello:
            return "Hello";
        case MessageKind::SetNickname:
            return "SetNickname";
        case MessageKind::JoinRandom:
            return "JoinRandom";
        case MessageKind::CreateRoom:
            return "CreateRoom";
        case MessageKind::LeaveRoom:
            return "LeaveRoom";
        case MessageKind::LoadScene:
            return "LoadScene";
        case MessageKind::Spawn:
            return "Spawn";
        case MessageKind::Destroy:
            return "Destroy";
        case MessageKind::Call:
            return "Call";
        case MessageKind::Stream:
            return "Stream";
        case MessageKind::Welcome:
            return "Welcome";
        case MessageKind::JoinRandomFailed:
            return "JoinRandomFailed";
        case MessageKind::CreateFailed:
            return "CreateFailed";
        case MessageKind::Joined:
            return "Joined";
        case MessageKind::PlayerEntered:
            return "PlayerEntered";
        case MessageKind::PlayerLeft:
            return "PlayerLeft";
        case MessageKind::Left:
            return "Left";
        case MessageKind::NicknameChanged:
            return "NicknameChanged";
        case MessageKind::SceneLoaded:
            return "SceneLoaded";
        case MessageKind::Spawned:
            return "Spawned";
        case MessageKind::Destroyed:
            return "Destroyed";
        case MessageKind::Called:
            return "Called";
        case MessageKind::Streamed:
            return "Streamed";
        case MessageKind::Refused:
            return "Refused";
        case MessageKind::Goodbye:
            return "Goodbye";
        case MessageKind::Batch:
            return "Batch";
    }
    return "unknown";
}

MessageKind kindOf(const Message& message) {
    // The kind follows from the type held, so a message cannot carry a kind that contradicts its
    // fields.
    return std::visit([](const auto& m) { return kindFor<std::decay_t<decltype(m)>>(); }, message);
}

// Replaces the contents of the buffer but keeps its capacity, so one buffer can be reused without
// allocating each time. The size is not checked here; decode refuses packets over maxMessageBytes.
void encode(const Message& message, std::vector<uint8_t>& out) {
    out.clear();
    Writer w(out);
    w.u8(static_cast<uint8_t>(kindOf(message)));
    std::visit([&w](const auto& m) { writeBody(w, m); }, message);
}

std::vector<uint8_t> encode(const Message& message) {
    std::vector<uint8_t> out;
    encode(message, out);
    return out;
}

// Checks the size, then lets the kind byte choose the type. Returns false with a text on any
// error, and leaves the message untouched in that case.
bool decode(std::span<const uint8_t> bytes, Message& out, DecodeError& error) {
    // Must come first, since the kind is read from byte 0 further down.
    if (bytes.empty()) {
        error.text = "empty packet";
        return false;
    }
    if (bytes.size() > maxMessageBytes) {
        error.text = fmt::format("packet of {} bytes, over {}", bytes.size(), maxMessageBytes);
        return false;
    }
    // A packet of one byte leaves an empty body, which is right for kinds without fields such as
    // LeaveRoom.
    auto body = bytes.subspan(1);
    switch (static_cast<MessageKind>(bytes[0])) {
        case MessageKind::Hello:
            return decodeAs<Hello>(body, out, error);
        case MessageKind::SetNickname:
            return decodeAs<SetNickname>(body, out, error);
        case MessageKind::JoinRandom:
            return decodeAs<JoinRandom>(body, out, error);
        case MessageKind::CreateRoom:
            return decodeAs<CreateRoom>(body, out, error);
        case MessageKind::LeaveRoom:
            return decodeAs<LeaveRoom>(body, out, error);
        case MessageKind::LoadScene:
            return decodeAs<LoadScene>(body, out, error);
        case MessageKind::Spawn:
            return decodeAs<Spawn>(body, out, error);
        case MessageKind::Destroy:
            return decodeAs<Destroy>(body, out, error);
        case MessageKind::Call:
            return decodeAs<Call>(body, out, error);
        case MessageKind::Stream:
            return decodeAs<Stream>(body, out, error);
        case MessageKind::Welcome:
            return decodeAs<Welcome>(body, out, error);
        case MessageKind::JoinRandomFailed:
            return decodeAs<JoinRandomFailed>(body, out, error);
        case MessageKind::CreateFailed:
            return decodeAs<CreateFailed>(body, out, error);
        case MessageKind::Joined:
            return decodeAs<Joined>(body, out, error);
        case MessageKind::PlayerEntered:
            return decodeAs<PlayerEntered>(body, out, error);
        case MessageKind::PlayerLeft:
            return decodeAs<PlayerLeft>(body, out, error);
        case MessageKind::Left:
            return decodeAs<Left>(body, out, error);
        case MessageKind::NicknameChanged:
            return decodeAs<NicknameChanged>(body, out, error);
        case MessageKind::SceneLoaded:
            return decodeAs<SceneLoaded>(body, out, error);
        case MessageKind::Spawned:
            return decodeAs<Spawned>(body, out, error);
        case MessageKind::Destroyed:
            return decodeAs<Destroyed>(body, out, error);
        case MessageKind::Called:
            return decodeAs<Called>(body, out, error);
        case MessageKind::Streamed:
            return decodeAs<Streamed>(body, out, error);
        case MessageKind::Refused:
            return decodeAs<Refused>(body, out, error);
        case MessageKind::Goodbye:
            return decodeAs<Goodbye>(body, out, error);
        // Batches have to go through splitPacket first; one that arrives here is an error.
        case MessageKind::Batch:
            error.text = "a batch is split into its messages, never decoded as one";
            return false;
    }
    error.text = fmt::format("unknown message kind {}", bytes[0]);
    return false;
}

// Writes only the count byte and the values, with no kind byte, so the result is read back by
// decodeValues and not by decode.
void encodeValues(const WireValues& values, std::vector<uint8_t>& out) {
    out.clear();
    Writer w(out);
    w.values(values);
}

bool decodeValues(std::span<const uint8_t> bytes, WireValues& out, DecodeError& error) {
    Reader r(bytes, "values");
    // Fills the output directly, so after a failure it may hold part of the values and should not
    // be used.
    r.values("values", out);
    if (!r.finish()) {
        error.text = r.errorText();
        return false;
    }
    return true;
}

// The pieces are views into the packet and are not copied, so the packet must stay alive and
// unchanged while they are in use. The pieces are not decoded here; an unknown kind inside a batch
// shows up only in decode.
bool splitPacket(std::span<const uint8_t> packet, std::vector<std::span<const uint8_t>>& out, DecodeError& error) {
    out.clear();
    if (packet.empty() || packet[0] != batchKind) {
        // Passed on whole, even when empty or too large: decode makes those checks for a single
        // message.
        out.push_back(packet);
        return true;
    }
    if (packet.size() > maxMessageBytes) {
        error.text = fmt::format("packet of {} bytes, over {}", packet.size(), maxMessageBytes);
        return false;
    }
    Reader r(packet.subspan(1), "Batch");
    uint8_t count = 0;
    if (!r.u8("count", count)) {
        error.text = r.errorText();
        return false;
    }
    // A lone message is sent without the frame (see Batcher::packet), so a count of 0 or 1 is
    // never produced by a proper batch.
    if (count < 2) {
        error.text = fmt::format("Batch.count: a batch holds 2 to {} messages, not {}", maxBatchMessages, count);
        return false;
    }
    // Two messages of 1 and 3 bytes make a packet of 10: kind and count, then 01 00 and 1 byte,
    // then 03 00 and 3 bytes. Errors only leave the loop, because finish below reports them.
    for (size_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        const uint8_t* at = nullptr;
        if (!r.u16(fmt::format("messages[{}].length", i), length)) break;
        // Checked before the take, as the kind byte of the piece is read right after it.
        if (length == 0) {
            r.fail(fmt::format("messages[{}].length", i), "a message is at least its kind byte");
            break;
        }
        if (!r.take(length, fmt::format("messages[{}]", i), at)) break;
        // Batches do not nest, so the caller needs to split only once.
        if (at[0] == batchKind) {
            r.fail(fmt::format("messages[{}]", i), "a batch inside a batch");
            break;
        }
        out.emplace_back(at, length);
    }
    if (!r.finish()) {
        error.text = r.errorText();
        // All or nothing: pieces found before the error are dropped, so no half of a broken batch
        // is handled.
        out.clear();
        return false;
    }
    return true;
}

// Returns false when the message does not fit, leaving the batch unchanged; it can be added again
// after clear. The 2 is the length in front of the message: with a limit of 1200 and 1000 bytes
// held, 198 more fit exactly and 199 do not. The first message is taken whatever its size,
// otherwise one over the limit could never be sent.
bool Batcher::add(std::span<const uint8_t> message) {
    if (count > 0 && (count >= maxBatchMessages || bytes.size() + 2 + message.size() > limit)) return false;
    bytes.push_back(static_cast<uint8_t>(message.size()));
    bytes.push_back(static_cast<uint8_t>(message.size() >> 8));
    bytes.insert(bytes.end(), message.begin(), message.end());
    // Kept up to date on each add, so the bytes form a complete packet at any time once two
    // messages are in.
    bytes[1] = static_cast<uint8_t>(++count);
    return true;
}

// A single message goes out bare: the 4 bytes skipped are the batch kind, the count and the
// two-byte length. The view leads into the batcher's own buffer, so use it before the next add or
// clear. With nothing added it is only the header, which splitPacket refuses.
std::span<const uint8_t> Batcher::packet() const {
    std::span<const uint8_t> all(bytes);
    return count == 1 ? all.subspan(4) : all;
}

// Puts back the two header bytes that add relies on: it writes the count into byte 1 without
// checking that it exists.
void Batcher::clear() {
    bytes.clear();
    bytes.push_back(batchKind);
    bytes.push_back(0);
    count = 0;
}

bool isPrintableUtf8(std::string_view text) {
    // Has to pass first: the byte scan below relies on C2 appearing only as a lead byte with one
    // byte after it.
    if (!Reader::isUtf8(text)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        // U+0080..U+009F are C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return true;
}

}  // namespace crown::room
