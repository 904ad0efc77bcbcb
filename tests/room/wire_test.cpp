// The room protocol's binary form: every message and value type survives a round trip with one encoding, the
// documented byte layout holds, and hostile packets (cut short, padded, oversize, unknown kinds and types,
// non-finite floats, bad bools, broken UTF-8) come back as an error naming the message and the field.
#include "platform/room/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace crown::room {
namespace {

using Bytes = std::vector<uint8_t>;

// Encodes, decodes and encodes again, so a field that decode drops or alters shows as a byte
// difference even when nobody compares it by name. It uses EXPECT because gtest's ASSERT macros
// need a void function; after a failed decode the caller still gets a Message, and a std::get for
// another kind then throws.
Message roundTrip(const Message& message) {
    Bytes bytes = encode(message);
    Message back;
    DecodeError error;
    EXPECT_TRUE(decode(bytes, back, error)) << messageKindName(kindOf(message)) << ": " << error.text;
    EXPECT_EQ(kindOf(back), kindOf(message));
    // One encoding: what came back encodes to the very same bytes.
    EXPECT_EQ(encode(back), bytes) << messageKindName(kindOf(message));
    return back;
}

// Returns the error text for the caller to match. If the packet decodes after all, the failure is
// recorded here and the text comparison in the caller still runs.
std::string decodeError(const Bytes& bytes) {
    Message out;
    DecodeError error;
    EXPECT_FALSE(decode(bytes, out, error)) << "decoded what should have been refused";
    return error.text;
}

// Twelve values that between them hold each value type in an ordinary and, where there is one, an
// awkward form: the largest int, a negative zero, a two-byte letter, an empty string and an empty
// array. The explicit int32_t and std::string pick the variant alternative, so a literal can't
// land on a neighbouring type.
const WireValues everyType = {true,
                              false,
                              int32_t{-7},
                              int32_t{std::numeric_limits<int32_t>::max()},
                              1.5f,
                              -0.0f,
                              std::string("héllo"),
                              std::string(),
                              Vec3{1, -2, 3.25f},
                              Quat{0, 0.7071f, 0, 0.7071f},
                              std::vector<int32_t>{100001, 100002, -1},
                              std::vector<int32_t>{}};

TEST(RoomWire, EveryMessageSurvivesARoundTrip) {
    std::vector<Message> messages = {
        Hello{protocolVersion, "1", "Ann"},
        SetNickname{"Bö"},
        JoinRandom{},
        CreateRoom{2},
        LeaveRoom{},
        LoadScene{"Lobby"},
        Spawn{100001, "Castle", {1, 2, 3}, {0, 1, 0, 0}, 0},
        Destroy{100001},
        Call{100001, CallTarget::Master, "ClientSpawn", {Vec3{1, 0.25f, 3}, int32_t{2}}},
        Stream{100002, {10.5f, Vec3{1, 2, 3}, Quat{}, true}},
        Welcome{protocolVersion, 42},
        JoinRandomFailed{"no open room"},
        CreateFailed{Reason::RoomLimit, "room limit"},
        Joined{"room-1", 2, 1, 2, {{1, "Ann"}, {2, "Bob"}}},
        PlayerEntered{{2, "Bob"}},
        PlayerLeft{{1, "Ann"}, 2, Reason::Dropped},
        Left{},
        NicknameChanged{{1, "Anna"}},
        SceneLoaded{1, "Battle"},
        Spawned{1, 100001, "Castle", {1, 2, 3}, {0, 1, 0, 0}, 0},
        Destroyed{100001},
        Called{1, 100001, "StartGame", everyType},
        Streamed{1, 100002, {1.0f, 2.0f}},
        Refused{static_cast<uint8_t>(MessageKind::Call), Reason::NotOwner, "not yours"},
        Goodbye{Reason::ServerClosing, "server shutting down"},
    };
    // Only the number is compared with the variant's alternatives, so listing one kind twice could
    // hide another that is missing. A new message type needs its own entry above.
    EXPECT_EQ(messages.size(), std::variant_size_v<Message>) << "a message kind is missing from this table";
    for (auto& m : messages) roundTrip(m);

    auto called = std::get<Called>(roundTrip(Called{1, 7, "M", everyType}));
    ASSERT_EQ(called.args.size(), everyType.size());
    for (size_t i = 0; i < everyType.size(); ++i) {
        // The alternative is compared before the value, so a value that came back as another type
        // is told apart from one that came back with the wrong contents.
        EXPECT_EQ(called.args[i].index(), everyType[i].index()) << i;
        EXPECT_TRUE(called.args[i] == everyType[i]) << i;
    }
    auto joined = std::get<Joined>(roundTrip(Joined{"room-9", 2, 1, 2, {{1, "Ann"}, {2, "Bob"}}}));
    EXPECT_EQ(joined.room, "room-9");
    EXPECT_EQ(joined.players, (std::vector<RoomPlayer>{{1, "Ann"}, {2, "Bob"}}));
    // The negative zero keeps its sign: floats travel as their bits.
    auto streamed = std::get<Streamed>(roundTrip(Streamed{1, 2, {-0.0f}}));
    // The == comparison can't catch a lost sign, since -0.0f == 0.0f is true; signbit looks at the
    // sign itself.
    EXPECT_TRUE(std::signbit(std::get<float>(streamed.fields[0])));
}

// The layout the protocol document gives, byte for byte.
TEST(RoomWire, ValuesHaveTheDocumentedLayout) {
    struct Case {
        const char* name;
        WireValue value;
        Bytes bytes;  // after the count byte
    };
    // Each value is a type byte and then its data, low byte first: -2 is 0xFFFFFFFE and travels as
    // FE FF FF FF, 1.0f is 0x3F800000 and travels as 00 00 80 3F. Strings and int arrays put a
    // two-byte count in front, and the default rotation shows its 1 in the last of four floats.
    const std::vector<Case> cases = {
        {"bool", true, {0, 1}},
        {"int", int32_t{-2}, {1, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"float", 1.0f, {2, 0x00, 0x00, 0x80, 0x3F}},
        {"string", std::string("ab"), {3, 2, 0, 'a', 'b'}},
        {"vector", Vec3{1, 0, 0}, {4, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rotation", Quat{}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}},
        {"int array", std::vector<int32_t>{1, 256}, {6, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (auto& c : cases) {
        Bytes out;
        encodeValues({c.value}, out);
        // encodeValues writes the number of values first, and each case encodes a single value.
        Bytes expected = {1};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, expected) << c.name;
    }
    // The id has four different bytes, so a swapped order can't pass: 0x01020304 goes out as 4, 3,
    // 2, 1. Then come the target (1), the method name with a one-byte length, unlike the two bytes
    // of a string value, and an argument count of 0.
    Bytes call = encode(Call{0x01020304, CallTarget::Others, "Go", {}});
    EXPECT_EQ(call, (Bytes{9, 4, 3, 2, 1, 1, 2, 'G', 'o', 0}));
}

// Builds a Call by hand around raw argument bytes, which lets a test send what encode would not
// produce. The count is written as given and not checked against valueBytes, so a packet can
// announce 65 values and carry none.
Bytes callWith(const Bytes& valueBytes, uint8_t count = 1) {
    Bytes bytes = {static_cast<uint8_t>(MessageKind::Call), 1, 0, 0, 0, 0, 1, 'M', count};
    bytes.insert(bytes.end(), valueBytes.begin(), valueBytes.end());
    return bytes;
}

// Gives a float's four bytes low byte first. The shifts work on the number, not on memory, so the
// result is the same whatever the byte order of the machine.
Bytes floatBytes(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

TEST(RoomWire, HostilePacketsAreRefusedWithTheFieldNamed) {
    Bytes nan = {2};
    auto nanBits = floatBytes(std::numeric_limits<float>::quiet_NaN());
    nan.insert(nan.end(), nanBits.begin(), nanBits.end());
    // A vector whose second component is infinite while the first and third are 0, so a check of
    // the first float alone would let it through.
    Bytes inf = {4, 0, 0, 0, 0};
    auto infBits = floatBytes(std::numeric_limits<float>::infinity());
    inf.insert(inf.end(), infBits.begin(), infBits.end());
    inf.insert(inf.end(), {0, 0, 0, 0});
    Bytes longString = {3, 0x01, 0x04};  // 1025 bytes announced
    // All 1025 announced bytes are really present, so the length limit is the only reason left to
    // refuse the string.
    longString.resize(longString.size() + 1025, 'x');
    // Announces 65535 ints and carries none. The expected error is the limit, not missing bytes,
    // so the count has to be checked before the data is looked for.
    Bytes hugeArray = {6, 0xFF, 0xFF};
    Bytes emptyMethodCall = {static_cast<uint8_t>(MessageKind::Call), 1, 0, 0, 0, 0, 0, 0};
    Bytes controlName = {static_cast<uint8_t>(MessageKind::LoadScene), 2, 'a', '\n'};
    // One byte over the limit, with a valid kind in front, so the refusal must come from the size
    // and not from an unknown kind.
    Bytes oversize(maxMessageBytes + 1, 0);
    oversize[0] = static_cast<uint8_t>(MessageKind::Stream);

    struct Case {
        const char* name;
        Bytes bytes;
        // Matched as a part of the error text, so a case may leave out the tail of a message.
        const char* expected;
    };
    // The three UTF-8 cases after "bytes after the end" differ: C3 28 is a lead byte without its
    // continuation, C0 80 spells NUL in two bytes where one is enough, and ED A0 80 is U+D800,
    // half of a surrogate pair. In "cut short" an int has two of its four bytes.
    const std::vector<Case> cases = {
        {"empty packet", {}, "empty packet"},
        {"unknown kind", {200}, "unknown message kind 200"},
        {"unknown value type", callWith({9}), "Call.args[0]: unknown value type 9"},
        {"NaN float", callWith(nan), "Call.args[0]: float is not finite"},
        {"infinite vector", callWith(inf), "Call.args[0]: float is not finite"},
        {"bool of 2", callWith({0, 2}), "Call.args[0]: bool must be 0 or 1, not 2"},
        {"string over the limit", callWith(longString), "Call.args[0]: string is 1025 bytes, over 1024"},
        {"int array over the limit", callWith(hugeArray), "Call.args[0]: int array has 65535 entries, over 1024"},
        {"int array longer than the packet", callWith({6, 3, 0, 1, 0, 0, 0}), "Call.args[0]: int array of 3"},
        {"too many values", callWith({}, 65), "Call.args: 65 values, over 64"},
        {"cut short", callWith({1, 1, 2}), "Call.args[0]: needs 4 more bytes"},
        {"bytes after the end", callWith({0, 1, 7}), "Call: 1 bytes after the end of the message"},
        {"broken UTF-8", callWith({3, 2, 0, 0xC3, 0x28}), "Call.args[0]: text is not UTF-8"},
        {"overlong UTF-8", callWith({3, 2, 0, 0xC0, 0x80}), "Call.args[0]: text is not UTF-8"},
        {"surrogate", callWith({3, 3, 0, 0xED, 0xA0, 0x80}), "Call.args[0]: text is not UTF-8"},
        {"empty method", emptyMethodCall, "Call.method: name is empty"},
        {"control character in a name", controlName, "LoadScene.scene: name has control characters"},
        {"unknown call target", {9, 1, 0, 0, 0, 3, 1, 'M', 0}, "Call.target: unknown call target 3"},
        {"room of three", {static_cast<uint8_t>(MessageKind::CreateRoom), 3}, "CreateRoom.maxPlayers: 3 is outside"},
        {"oversize", oversize, "packet of 16385 bytes, over 16384"},
        {"hello without version", {1, 1, 0, 0, 0}, "Hello.gameVersion: name is empty"},
    };
    for (auto& c : cases) {
        std::string error = decodeError(c.bytes);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": got \"" << error << "\"";
    }
}

// Every prefix of a valid packet but the whole is refused, and nothing past the end is read.
TEST(RoomWire, EveryTruncationOfAValidPacketIsRefused) {
    Bytes whole = encode(Called{1, 100001, "MoveSelectedRPC", everyType});
    for (size_t n = 0; n < whole.size(); ++n) {
        // The prefix is copied into a vector of exactly n bytes. A view into the whole packet
        // would leave valid bytes behind the cut, and a read past the end would go unnoticed by a
        // memory checker.
        Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
        Message out;
        DecodeError error;
        EXPECT_FALSE(decode(cut, out, error)) << "prefix of " << n << " bytes decoded";
        EXPECT_FALSE(error.text.empty()) << n;
    }
}

// Splits a packet and copies each part out. A span owns no memory, and some callers pass a
// temporary packet, so the copies are what remains usable after the call.
std::vector<Bytes> partsOf(const Bytes& packet) {
    std::vector<std::span<const uint8_t>> parts;
    DecodeError error;
    EXPECT_TRUE(splitPacket(packet, parts, error)) << error.text;
    std::vector<Bytes> out;
    for (auto part : parts) out.emplace_back(part.begin(), part.end());
    return out;
}

TEST(RoomWire, ABatchCarriesItsMessagesInOrderAndALoneMessageTravelsBare) {
    Bytes call = encode(Call{100001, CallTarget::Others, "MoveSelectedRPC", {Vec3{4, 0, 9}}});
    Bytes stream = encode(Stream{100002, {80.0f, true}});
    Batcher batch;
    ASSERT_TRUE(batch.add(call));
    // Copied before the next add, since the same batcher then goes on to hold two messages in a
    // different form.
    Bytes lone(batch.packet().begin(), batch.packet().end());
    EXPECT_EQ(lone, call) << "one message goes without the batch frame";
    EXPECT_EQ(partsOf(lone), std::vector<Bytes>{call});

    ASSERT_TRUE(batch.add(stream));
    Bytes two(batch.packet().begin(), batch.packet().end());
    // The documented layout: the kind, a count, then each message with a u16 length in front.
    Bytes expected = {batchKind, 2, static_cast<uint8_t>(call.size()), 0};
    expected.insert(expected.end(), call.begin(), call.end());
    // Both lengths are written as one byte and a zero high byte, which holds only while each
    // message here stays under 256 bytes. The call is 36.
    expected.insert(expected.end(), {static_cast<uint8_t>(stream.size()), 0});
    expected.insert(expected.end(), stream.begin(), stream.end());
    EXPECT_EQ(two, expected);
    EXPECT_EQ(partsOf(two), (std::vector<Bytes>{call, stream}));

    batch.clear();
    EXPECT_TRUE(batch.empty());
    ASSERT_TRUE(batch.add(stream));
    EXPECT_EQ(Bytes(batch.packet().begin(), batch.packet().end()), stream) << "a cleared batcher starts afresh";
}

TEST(RoomWire, ABatcherKeepsToItsLimits) {
    Bytes stream = encode(Stream{100002, {80.0f, Vec3{1, 2, 3}}});
    // By bytes: a stream batch fits one datagram.
    Batcher streams(streamBatchBytes);
    size_t taken = 0;
    while (streams.add(stream)) ++taken;
    // The frame costs two bytes, kind and count, and each message two more for its length. The
    // formula holds as long as the byte limit is reached before the 255 message limit.
    EXPECT_EQ(taken, (streamBatchBytes - 2) / (stream.size() + 2));
    EXPECT_LE(streams.packet().size(), streamBatchBytes);
    // By count: 255 messages at most, since the count is one byte.
    Batcher many;
    // The shortest message, a lone kind byte, so each one takes three bytes in the batch and 255
    // of them come to 767 with the frame. That lets the count run out before the bytes do.
    Bytes leave = encode(LeaveRoom{});
    taken = 0;
    while (many.add(leave)) ++taken;
    EXPECT_EQ(taken, maxBatchMessages);
    EXPECT_EQ(partsOf(Bytes(many.packet().begin(), many.packet().end())).size(), maxBatchMessages);
    // A lone message over the limit is still taken, bare; a second one is not.
    Batcher small(16);
    // The method name alone is 29 characters against a limit of 16. After the refused second add
    // the packet must still be the first message unchanged, without a batch frame.
    Bytes big = encode(Call{100001, CallTarget::All, "AMethodNameLongerThanTheLimit", {}});
    EXPECT_TRUE(small.add(big));
    EXPECT_FALSE(small.add(leave));
    EXPECT_EQ(Bytes(small.packet().begin(), small.packet().end()), big);
}

TEST(RoomWire, MalformedBatchesAreRefusedWithThePlaceNamed) {
    Bytes leave = encode(LeaveRoom{});
    // A LeaveRoom with its two-byte length in front, three bytes in all, which the cases below use
    // as a well-formed entry.
    Bytes framed = {1, 0, leave[0]};
    // A complete batch of two, eight bytes long and valid by itself, so being inside another batch
    // is the only thing wrong with it.
    Bytes nested = {batchKind, 2};
    nested.insert(nested.end(), framed.begin(), framed.end());
    nested.insert(nested.end(), framed.begin(), framed.end());
    Bytes nestedFramed = {static_cast<uint8_t>(nested.size()), 0};
    nestedFramed.insert(nestedFramed.end(), nested.begin(), nested.end());
    auto batch = [](std::initializer_list<Bytes> pieces) {
        Bytes out;
        for (const Bytes& p : pieces) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // The second length is 0x3FF0, or 16368, and the resize leaves more than that behind it. The
    // entry is therefore not cut short, and the size of the whole packet has to be what is
    // reported.
    Bytes huge = batch({{batchKind, 2}, framed, {0xF0, 0x3F}});
    huge.resize(maxMessageBytes + 1, 0);
    struct Case {
        const char* name;
        Bytes packet;
        std::string error;
    };
    // Offsets in these errors count from after the kind byte. In "fewer than counted" the count is
    // at 0 and the two entries take 1 to 6, so the third length is missed at offset 7.
    std::vector<Case> cases = {
        {"no count", {batchKind}, "Batch.count: needs 1 more bytes at offset 0, the packet has 0"},
        {"empty", {batchKind, 0}, "Batch.count: a batch holds 2 to 255 messages, not 0"},
        {"one message", batch({{batchKind, 1}, framed}), "Batch.count: a batch holds 2 to 255 messages, not 1"},
        {"fewer than counted", batch({{batchKind, 3}, framed, framed}),
         "Batch.messages[2].length: needs 2 more bytes at offset 7, the packet has 0"},
        {"length past the end", batch({{batchKind, 2}, framed, {5, 0, leave[0]}}),
         "Batch.messages[1]: needs 5 more bytes at offset 6, the packet has 1"},
        {"a zero length", batch({{batchKind, 2}, framed, {0, 0}}),
         "Batch.messages[1].length: a message is at least its kind byte"},
        {"a batch inside", batch({{batchKind, 2}, framed, nestedFramed}), "Batch.messages[1]: a batch inside a batch"},
        {"bytes after the last", batch({{batchKind, 2}, framed, framed, {7}}),
         "Batch: 1 bytes after the end of the message"},
        {"oversize", huge, "packet of 16385 bytes, over 16384"},
    };
    for (const auto& c : cases) {
        std::vector<std::span<const uint8_t>> parts;
        DecodeError error;
        EXPECT_FALSE(splitPacket(c.packet, parts, error)) << c.name;
        // A refused packet yields no parts at all, even when good messages came before the bad
        // place, as the two in "fewer than counted" do.
        EXPECT_TRUE(parts.empty()) << c.name;
        // The whole text is compared here, so rewording an error or changing how offsets are
        // counted breaks these cases.
        EXPECT_EQ(error.text, c.error) << c.name;
    }
    // A batch is never one message to decode.
    EXPECT_EQ(decodeError(batch({{batchKind, 2}, framed, framed})),
              "a batch is split into its messages, never decoded as one");
}

TEST(RoomWire, PrintableTextRefusesControlCharacters) {
    struct Case {
        std::string text;
        bool printable;
    };
    // The length of 5 keeps the NUL inside the string, where a plain literal would end at it. C2
    // 85 is U+0085, a control character that a test for bytes below 0x20 would miss, while C2 A0
    // is U+00A0, just past that control range, and passes. Empty text counts as printable, though
    // an empty name is refused when a message is decoded.
    const std::vector<Case> cases = {
        {"Ann", true},
        {"", true},
        {"Zoë 東", true},
        {"tab\there", false},
        {std::string("nul\0x", 5), false},
        {"del\x7F", false},
        {"c1\xC2\x85", false},
        {"bad\xFF", false},
        {"cut\xE6\x9D", false},
        {"nbsp\xC2\xA0", true},
    };
    for (auto& c : cases) EXPECT_EQ(isPrintableUtf8(c.text), c.printable) << c.text;
}

}  // namespace
}  // namespace crown::room
