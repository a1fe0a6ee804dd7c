#pragma once

// The virtual-key codes of hotkeys: the number each key name of a hotkey text stands for, and
// what the system-wide key grabs turn into X keysyms. Fixed numbers, one per key, whatever the
// keyboard or the toolkit calls the keys.

namespace vk {

inline constexpr unsigned kShift = 16;
inline constexpr unsigned kControl = 17;
inline constexpr unsigned kAlt = 18;
inline constexpr unsigned kSpace = 32;
inline constexpr unsigned kPageUp = 33;
inline constexpr unsigned kPageDown = 34;
inline constexpr unsigned kEnd = 35;
inline constexpr unsigned kHome = 36;
inline constexpr unsigned kLeft = 37;
inline constexpr unsigned kUp = 38;
inline constexpr unsigned kRight = 39;
inline constexpr unsigned kDown = 40;
inline constexpr unsigned kInsert = 45;
inline constexpr unsigned kDelete = 46;

// The digits and the letters are their own (capital) characters: '0' to '9', 'A' to 'Z'.
inline constexpr unsigned k0 = '0';
inline constexpr unsigned k9 = '9';
inline constexpr unsigned kA = 'A';
inline constexpr unsigned kZ = 'Z';

// The number pad: its digits kNumPad0 to kNumPad9 run on without a gap.
inline constexpr unsigned kNumPad0 = 96;
inline constexpr unsigned kNumPad9 = 105;
inline constexpr unsigned kMultiply = 106;
inline constexpr unsigned kAdd = 107;
inline constexpr unsigned kSubtract = 109;
inline constexpr unsigned kDecimal = 110;  // the "Del ." key
inline constexpr unsigned kDivide = 111;

// F1 to F12 run on without a gap.
inline constexpr unsigned kF1 = 112;
inline constexpr unsigned kF12 = 123;

// The punctuation keys, named after what they carry on a US keyboard.
inline constexpr unsigned kSemicolon = 186;
inline constexpr unsigned kEquals = 187;
inline constexpr unsigned kComma = 188;
inline constexpr unsigned kMinus = 189;
inline constexpr unsigned kPeriod = 190;
inline constexpr unsigned kSlash = 191;
inline constexpr unsigned kGrave = 192;
inline constexpr unsigned kBracketLeft = 219;
inline constexpr unsigned kBackslash = 220;
inline constexpr unsigned kBracketRight = 221;
inline constexpr unsigned kApostrophe = 222;

}  // namespace vk
