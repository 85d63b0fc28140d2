/*
 * Adds isolate marks around a text only when one of its characters calls for them. isolatedText
 * first looks for an outer isolate that already spans the whole text, then scans the characters
 * with needsIsolation.
 */
#include "l10n/bidi.h"

#include <algorithm>

namespace dorv::l10n {

namespace {
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool needsIsolation(QChar c) {
  switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
      return true;
    default:
      return false;
  }
}
}  // namespace

QString isolatedText(const QString& text) {
  if (text.size() >= 2 && text.front() == QChar(kFirstStrongIsolate) && text.back() == QChar(kPopDirectionalIsolate)) {
    // Isolated already, unless the closing mark belongs to an isolate inside.
    int depth = 0;
    // True when the first isolate ends before the last character: in FSI a PDI b FSI c PDI the
    // depth is zero at index 2, so the whole text still gets wrapped.
    bool closedEarly = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar::Direction d = text.at(i).direction();
      if (d == QChar::DirFSI || d == QChar::DirLRI || d == QChar::DirRLI) ++depth;
      if (d == QChar::DirPDI && --depth == 0 && i + 1 < text.size()) closedEarly = true;
    }
    if (!closedEarly && depth == 0) return text;
  }
  if (!std::any_of(text.cbegin(), text.cend(), needsIsolation)) return text;
  return QChar(kFirstStrongIsolate) + text + QChar(kPopDirectionalIsolate);
}

}  // namespace dorv::l10n
