/*
 * Walks UTF-16 text one code point at a time, to count or to cut it.
 */
#include "core/utils/text_cut.h"

namespace dorv::core {

namespace {

// Whether the characters at `i` and `i + 1` form one surrogate pair.
bool pairAt(const QString& text, qsizetype i) {
  return i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
}

}  // namespace

qsizetype codePointCount(const QString& text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); i += pairAt(text, i) ? 2 : 1) ++count;
  return count;
}

QString cutAtCodePoint(const QString& text, qsizetype limit, TextUnit unit) {
  if (limit <= 0) return {};
  qsizetype end = 0;
  qsizetype used = 0;
  while (end < text.size()) {
    const qsizetype width = pairAt(text, end) ? 2 : 1;
    // The cost depends on the unit, the step does not: with limit 2, "a✨b" gives "a✨", while a
    // pair after "a" fits as code points but not as UTF-16 units.
    const qsizetype cost = unit == TextUnit::codePoints ? 1 : width;
    if (used + cost > limit) break;
    used += cost;
    end += width;
  }
  return end == text.size() ? text : text.left(end);
}

}  // namespace dorv::core
