// Which browser key-downs reach the program, and as which PC key.
#include "host/web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonalvia::web {
namespace {

// The event lists the physical key's code, then the text it produces, then the flags for Ctrl,
// Alt, Meta and AltGr, which are false when left out. `key` counts only for a Press and stays
// empty otherwise.
struct Case {
  const char* name;
  BrowserKey event;
  KeyAction action;
  Key key;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Decide : public ::testing::TestWithParam<Case> {};

TEST_P(Decide, AsThePcKeyboardReportsIt) {
  const Case& c = GetParam();
  const KeyDecision d = decideKey(c.event);
  EXPECT_EQ(d.action, c.action);
  // With no press there is no key to compare, so what decideKey leaves in `key` for the other
  // actions is not pinned down.
  if (c.action == KeyAction::Press) {
    EXPECT_EQ(d.key, c.key);
  }
}

constexpr auto P = KeyAction::Press;
constexpr auto N = KeyAction::None;

// The text decides before the code: Numpad8 is the up arrow or the digit 8 depending on what the
// browser says it produced. The code steps in when the text is "Unidentified", as for Enter. Ctrl,
// Alt or Meta alone leaves the key to the browser, but with the AltGr flag set Ctrl and Alt are
// ignored, and the backslash gets through. The euro sign fails with or without AltGr, since code
// page 437 has no byte for it. Case names become test names, so they must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, Decide,
    ::testing::Values(
        Case{"Digit", {"Digit1", "1"}, P, {'1', 0}}, Case{"Letter", {"KeyA", "a"}, P, {'a', 0}},
        Case{"ShiftedLetter", {"KeyA", "A"}, P, {'A', 0}},
        Case{"Space", {"Space", " "}, P, {32, 0}},
        // The umlauts and ß as code page 437 bytes.
        Case{"UmlautA", {"Quote", "ä"}, P, {0x84, 0}},
        Case{"UmlautO", {"Semicolon", "Ö"}, P, {0x99, 0}},
        Case{"Sharp", {"Minus", "ß"}, P, {0xE1, 0}}, Case{"Enter", {"Enter", "Enter"}, P, {13, 0}},
        Case{"KeypadEnter", {"NumpadEnter", "Enter"}, P, {13, 0}},
        Case{"Escape", {"Escape", "Escape"}, P, {27, 0}},
        Case{"Backspace", {"Backspace", "Backspace"}, P, {8, 0}},
        Case{"Tab", {"Tab", "Tab"}, P, {9, 0}}, Case{"Up", {"ArrowUp", "ArrowUp"}, P, {0, 72}},
        Case{"Down", {"ArrowDown", "ArrowDown"}, P, {0, 80}},
        Case{"Left", {"ArrowLeft", "ArrowLeft"}, P, {0, 75}},
        Case{"Right", {"ArrowRight", "ArrowRight"}, P, {0, 77}},
        Case{"Home", {"Home", "Home"}, P, {0, 71}}, Case{"End", {"End", "End"}, P, {0, 79}},
        Case{"PageUp", {"PageUp", "PageUp"}, P, {0, 73}},
        Case{"PageDown", {"PageDown", "PageDown"}, P, {0, 81}},
        Case{"Insert", {"Insert", "Insert"}, P, {0, 82}},
        Case{"Delete", {"Delete", "Delete"}, P, {0, 83}}, Case{"F1", {"F1", "F1"}, P, {0, 59}},
        Case{"F5IsTheProgramsNotAReload", {"F5", "F5"}, P, {0, 63}},
        Case{"F10", {"F10", "F10"}, P, {0, 68}},
        // Num Lock off: the keypad is the second set of cursor keys; on, it types digits.
        Case{"KeypadUp", {"Numpad8", "ArrowUp"}, P, {0, 72}},
        Case{"KeypadDigit", {"Numpad8", "8"}, P, {'8', 0}},
        Case{"UnidentifiedEnter", {"Enter", "Unidentified"}, P, {13, 0}},
        Case{"F11IsThePages", {"F11", "F11"}, KeyAction::FullScreen, {}},
        // The browser's own keys.
        Case{"F12", {"F12", "F12"}, N, {}}, Case{"CtrlLetter", {"KeyR", "r", true}, N, {}},
        Case{"CtrlEnter", {"Enter", "Enter", true}, N, {}},
        Case{"AltDigit", {"Digit1", "1", false, true}, N, {}},
        Case{"AltLeft", {"ArrowLeft", "ArrowLeft", false, true}, N, {}},
        Case{"MetaLetter", {"KeyC", "c", false, false, true}, N, {}},
        // AltGr reported as Ctrl+Alt still types its character.
        Case{"AltGrBackslash", {"Minus", "\\", true, true, false, true}, P, {'\\', 0}},
        Case{"AltGrEuroHasNoByte", {"KeyE", "€", true, true, false, true}, N, {}},
        Case{"DeadKey", {"Equal", "Dead"}, N, {}}, Case{"Shift", {"ShiftLeft", "Shift"}, N, {}},
        Case{"CapsLock", {"CapsLock", "CapsLock"}, N, {}},
        Case{"NoCp437Character", {"KeyX", "\xe2\x82\xac"}, N, {}}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
}  // namespace tonalvia::web
