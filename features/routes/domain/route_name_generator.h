// Random two-word Slovak route names: an adjective and a noun of the same grammatical gender, so
// that the adjective's ending agrees with the noun ("Modrá Skala"). Built once from the two
// word-list assets (one word a line) on a background worker, then only read.
//
// Characters are Unicode code points throughout: a letter outside the basic plane counts once and
// is never split.
//
//   const RouteNameGenerator names = RouteNameGenerator::fromText(adjectives, nouns);
//   core::RandomSource random(7);
//   const QString name = names.next(random);
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace dorv::core {
class RandomSource;
}

namespace dorv::routes {

enum class WordGender { masculine, feminine, neuter };

class RouteNameGenerator {
 public:
  static constexpr int kGenderCount = 3;

  RouteNameGenerator() = default;
  // The adjectives text and the nouns text, LF or CRLF lines. A line shorter than 2 characters,
  // a phrase, or a word whose gender the rules cannot tell is skipped; a word listed twice counts
  // twice. Pure, so it may run on any thread.
  static RouteNameGenerator fromText(const QString& adjectives, const QString& nouns);

  static std::optional<WordGender> adjectiveGender(const QString& word);
  static std::optional<WordGender> nounGender(const QString& word);

  // The number of names one gender can start: the smaller of its adjective and noun counts.
  int count(WordGender gender) const;
  bool isEmpty() const;
  const QStringList& adjectives(WordGender gender) const { return adjectives_[static_cast<int>(gender)]; }
  const QStringList& nouns(WordGender gender) const { return nouns_[static_cast<int>(gender)]; }

  // Three draws: a usable gender, then an adjective and a noun of it, joined by one blank. With
  // no usable gender, the current catalogue's name for a new route, without drawing at all; so
  // it runs on the UI thread.
  QString next(core::RandomSource& random) const;

 private:
  std::array<QStringList, kGenderCount> adjectives_;
  std::array<QStringList, kGenderCount> nouns_;
};

}  // namespace dorv::routes
