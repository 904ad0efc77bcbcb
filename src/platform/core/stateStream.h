#pragma once
// One update of a networked entity's state: the owner writes its values in a fixed order, every other device
// reads them back in that same order. A component takes part by declaring a stream operation (or a list of its
// fields) in its class; the operation asks isWriting() and then sends or receives each value.
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/callValue.h"

namespace crown {

class StateStream {
public:
    // A stream that appends what is sent to `out`.
    static StateStream writer(std::vector<CallValue>& out) { return StateStream(&out, {}); }
    // A stream that hands out `in` from the first value on.
    static StateStream reader(std::span<const CallValue> in) { return StateStream(nullptr, in); }

    bool isWriting() const { return out != nullptr; }
    bool isReading() const { return out == nullptr; }

    // Made in place in the list: a CallValue built first and moved in draws a false "maybe uninitialized" from
    // g++ 12's optimiser.
    template <class V>
    void send(V&& value) {
        if (out) out->emplace_back(std::forward<V>(value));
    }

    // The next value, when it has the kind of V; otherwise `fallback`, and the stream reads as failed from then on
    // (a layout that disagrees with the writer's is the reader's fault to report, not to crash on).
    template <class V>
    V receive(V fallback = V{}) {
        using Stored = typename detail::ValueOf<V>::Stored;
        if (failure.empty() && next >= in.size())
            failure = "the stream ended after " + std::to_string(in.size()) + " values, a " +
                      valueKindName(detail::ValueOf<V>::kind) + " was expected next";
        if (!failure.empty()) return fallback;
        const CallValue& v = in[next];
        if (const Stored* got = std::get_if<Stored>(&v)) {
            ++next;
            return *got;
        }
        failure = "value " + std::to_string(next + 1) + " of the stream is a " + valueKindName(kindOf(v)) + ", a " +
                  valueKindName(detail::ValueOf<V>::kind) + " was expected";
        return fallback;
    }

    // Writes `value` on the owner, reads into it elsewhere: one line keeps both sides in the same order.
    template <class V>
    void serialize(V& value) {
        if (isWriting())
            send(value);
        else
            value = receive<V>(value);
    }

    bool failed() const { return !failure.empty(); }
    const std::string& error() const { return failure; }
    // Reading: the values read so far; writing: the values written.
    size_t count() const { return out ? out->size() : next; }
    // Reading: values the reader did not take (a reader that stops early disagrees with the writer too).
    size_t unread() const { return out ? 0 : in.size() - next; }

private:
    StateStream(std::vector<CallValue>* o, std::span<const CallValue> i) : out(o), in(i) {}

    std::vector<CallValue>* out;
    std::span<const CallValue> in;
    size_t next = 0;
    std::string failure;
};

}  // namespace crown
