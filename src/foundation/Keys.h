#pragma once

// The keys as the windows' Qt-free logic knows them: the few keys a window or a plot reacts to.
// The widgets (the gui/ folders) map the toolkit's key events onto them; every other key is
// Other. Modifiers travel beside the key, as each logic needs them.

#include <cstdint>

enum class TKey : uint8_t {
    Other,
    Enter,      // Return, or Enter of the numeric keypad
    F2,         // F2
    KeypadPlus, // the "+" of the numeric keypad; the one of the main keys is typed
    // The arrow keys.
    Left,
    Up,
    Right,
    Down,
    // The digits (from the main keys or the numeric keypad alike) and the letters the counting
    // window counts and takes back with, whatever the case.
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Q,
    W,
    E,
    R,
    T,
    Z,
};

// The character a digit or letter key shows on the keyboard ('1', 'Q'); 0 for any other key.
constexpr char KeyCharacter(TKey key) {
    switch (key) {
    case TKey::Digit1:
        return '1';
    case TKey::Digit2:
        return '2';
    case TKey::Digit3:
        return '3';
    case TKey::Digit4:
        return '4';
    case TKey::Digit5:
        return '5';
    case TKey::Q:
        return 'Q';
    case TKey::W:
        return 'W';
    case TKey::E:
        return 'E';
    case TKey::R:
        return 'R';
    case TKey::T:
        return 'T';
    case TKey::Z:
        return 'Z';
    default:
        return 0;
    }
}
