// How the filtered entry fields see a key press: as the character it types,
// or as a key that is no character (navigation, Enter, Tab, Delete) and is
// left to the field and its dialog.
#pragma once

#include <optional>

class QKeyEvent;

namespace fq::widgets {

// The character a key press types, with Ctrl+letter giving its control code
// (Ctrl+C is 3, Ctrl+V 22, Ctrl+X 24); nullopt for keys that type none.
std::optional<char32_t> TypedCharacter(const QKeyEvent* event);

}  // namespace fq::widgets
