// Cutting user text to a length limit without splitting a character.
#pragma once

#include <QString>

namespace dorv::core {

// What a length limit counts: Unicode code points (what a reader sees as characters, a surrogate
// pair counting once) or UTF-16 units (what a stored field's size is bounded by).
enum class TextUnit { codePoints, utf16Units };

// `text` cut to at most `limit` units; a surrogate pair is never split, so a cut that would end
// inside one ends before it. A negative limit counts as 0.
QString cutAtCodePoint(const QString& text, qsizetype limit, TextUnit unit = TextUnit::codePoints);

// The number of code points of `text` (a lone surrogate counts as one).
qsizetype codePointCount(const QString& text);

}  // namespace dorv::core
