/*
 * Translates between keys and their spelled names through one constant table, and resets the
 * one-frame half of the input snapshot. Both lookups scan the table from the top, so row order
 * decides which spelling wins for a key listed twice. The reset drops edges, scroll, typed text
 * and finished touches, while held keys, held buttons and the pointer position carry over.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>

namespace crown {
namespace {

struct KeyEntry {
    Key key;
    const char* name;
};

// Digits 0 to 3 have two rows. keyFromName takes both "Alpha1" and "1", while keyName stops at the
// first, "Alpha1", so the short spellings must stay last. A size above the number of rows would
// leave null names, which the length call cannot take.
constexpr std::array<KeyEntry, 68> keyNames{{
    {Key::A, "A"},
    {Key::B, "B"},
    {Key::C, "C"},
    {Key::D, "D"},
    {Key::E, "E"},
    {Key::F, "F"},
    {Key::G, "G"},
    {Key::H, "H"},
    {Key::I, "I"},
    {Key::J, "J"},
    {Key::K, "K"},
    {Key::L, "L"},
    {Key::M, "M"},
    {Key::N, "N"},
    {Key::O, "O"},
    {Key::P, "P"},
    {Key::Q, "Q"},
    {Key::R, "R"},
    {Key::S, "S"},
    {Key::T, "T"},
    {Key::U, "U"},
    {Key::V, "V"},
    {Key::W, "W"},
    {Key::X, "X"},
    {Key::Y, "Y"},
    {Key::Z, "Z"},
    {Key::Num0, "Alpha0"},
    {Key::Num1, "Alpha1"},
    {Key::Num2, "Alpha2"},
    {Key::Num3, "Alpha3"},
    {Key::Num4, "Alpha4"},
    {Key::Num5, "Alpha5"},
    {Key::Num6, "Alpha6"},
    {Key::Num7, "Alpha7"},
    {Key::Num8, "Alpha8"},
    {Key::Num9, "Alpha9"},
    {Key::Space, "Space"},
    {Key::Escape, "Escape"},
    {Key::Return, "Return"},
    {Key::Tab, "Tab"},
    {Key::Backspace, "Backspace"},
    {Key::Delete, "Delete"},
    {Key::Left, "LeftArrow"},
    {Key::Right, "RightArrow"},
    {Key::Up, "UpArrow"},
    {Key::Down, "DownArrow"},
    {Key::LeftShift, "LeftShift"},
    {Key::RightShift, "RightShift"},
    {Key::LeftControl, "LeftControl"},
    {Key::RightControl, "RightControl"},
    {Key::LeftAlt, "LeftAlt"},
    {Key::RightAlt, "RightAlt"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::F11, "F11"},
    {Key::F12, "F12"},
    {Key::Num0, "0"},
    {Key::Num1, "1"},
    {Key::Num2, "2"},
    {Key::Num3, "3"},
}};

}  // namespace

Key keyFromName(std::string_view name) {
    for (const auto& e : keyNames)
        if (name.size() == std::char_traits<char>::length(e.name) &&
            std::equal(name.begin(), name.end(), e.name, [](char a, char b) {
                // std::tolower is defined only for unsigned char values and EOF, hence the casts.
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return e.key;
    return Key::None;
}

const char* keyName(Key key) {
    for (const auto& e : keyNames)
        if (e.key == key) return e.name;
    return "None";
}

void InputState::beginNextFrame() {
    // Finished touches go first; after the loop below they would be Stationary and never leave.
    std::erase_if(touches,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (int b = 0; b < 3; ++b) mouseDown[b] = mouseUp[b] = false;
    keysDown.reset();
    keysUp.reset();
    mouseScrollDelta = {};
    typedText.clear();
}

}  // namespace crown
