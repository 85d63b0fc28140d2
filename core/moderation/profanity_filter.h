// Finds rude words in texts written by users and masks them for display. The matching sees
// through the usual disguises: digits and symbols for letters, accents, Cyrillic spelling and
// Cyrillic look-alike letters inside Latin words, sound-alike letters, repeated letters, letters
// separated by blanks and up to two "*" for hidden letters.
//
//   if (ProfanityFilter::hasProfanity(text)) refuse();
//   label->setText(ProfanityFilter::censor(name));   // "shit!" -> "s***!"
//
// All calls come from the UI thread: the lists are built at first use and the masked texts are
// cached process-wide without locking.
#pragma once

#include <QString>

#include <optional>

namespace dorv::core {

class ProfanityFilter {
 public:
  ProfanityFilter() = delete;

  // The censor cache is emptied whenever it holds more than this many texts.
  static constexpr int kCensorCacheLimit = 400;

  // Each word that contains a rude word keeps its first letter; its other letters become "*".
  // Blanks and the punctuation around words stay as they were.
  static QString censor(const QString& text);
  static bool hasProfanity(const std::optional<QString>& text);
  // The list entry that matched (normalised) or the offending token; none for a clean text.
  static std::optional<QString> findProfanity(const QString& text);

  // The normalised letters of a lower-case word (a to z and "*" only); exposed for tests.
  static QString mapChars(const QString& word, bool lookalikes);
  // The number of distinct entries of each list after normalisation, for tests of the lists.
  struct ListSizes {
    int words = 0, stems = 0, allowed = 0;
  };
  static ListSizes distinctListSizes();
  static int censorCacheSize();
};

}  // namespace dorv::core
