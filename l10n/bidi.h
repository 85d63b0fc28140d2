// Text a climber wrote, placed inside a catalogue text: between the first-strong isolate and its
// closing mark (U+2068, U+2069) when it holds a right-to-left letter or a bidi control, so that
// its direction, or an override or embedding left open in it, stays inside it and turns neither
// the words nor the numbers around it. Text without either is returned as it is, and text that is
// isolated already is not isolated twice. Every catalogue parameter of type UserText goes through
// it (the generated accessors call it).
#pragma once

#include <QString>

namespace dorv::l10n {

QString isolatedText(const QString& text);

}  // namespace dorv::l10n
