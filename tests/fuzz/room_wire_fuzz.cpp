// libFuzzer target: any bytes as a room protocol packet, as a batch of them, and as a bare value list. Nothing may
// crash, trip the sanitizers or allocate past the wire limits; a refused packet must say why, and an accepted one must
// encode back to exactly the same bytes, since every message and value has one encoding.
//   room_wire_fuzz tests/fuzz/corpus/room_wire_fuzz
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/room/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    crown::room::Message message;
    crown::room::DecodeError error;
    if (crown::room::decode(bytes, message, error)) {
        std::vector<uint8_t> again = crown::room::encode(message);
        if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    } else if (error.text.empty()) {
        std::abort();
    }

    // A batch splits into messages that batch again to the very same bytes; a broken frame says why.
    std::vector<std::span<const uint8_t>> parts;
    crown::room::DecodeError splitError;
    if (crown::room::splitPacket(bytes, parts, splitError)) {
        if (size > 0 && data[0] == crown::room::batchKind) {
            crown::room::Batcher batch;
            for (auto part : parts)
                if (!batch.add(part)) std::abort();
            auto again = batch.packet();
            if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
        } else if (parts.size() != 1) {
            std::abort();
        }
    } else if (splitError.text.empty()) {
        std::abort();
    }

    crown::room::WireValues values;
    crown::room::DecodeError valuesError;
    if (crown::room::decodeValues(bytes, values, valuesError)) {
        std::vector<uint8_t> again;
        crown::room::encodeValues(values, again);
        if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    } else if (valuesError.text.empty()) {
        std::abort();
    }
    return 0;
}
