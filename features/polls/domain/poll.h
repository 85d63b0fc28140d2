// The home polls and their votes as the application reads `polls/{id}` and
// `polls/{pollId}/votes/{uid}`, and the cleaning of a written answer.
//
//   if (std::optional<PollEntity> poll = PollEntity::fromDoc(id, data)) ...   // none: a field of the wrong kind
//   const QString answer = sanitizePollText(typed, poll->textMaxLength);
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "platform/docdb/value.h"

namespace dorv::polls {

enum class PollType { yesNo, single, multiple, text };

// The stored text of a type ("yes_no", "single", "multiple", "text").
QString pollTypeName(PollType type);
// Exactly a stored text (case-sensitive, untrimmed); anything else is `single`.
PollType pollTypeFromString(const QString& text);

// The labels a yes/no poll stores when it has none of its own.
inline const QString kDefaultYesLabel = QStringLiteral("Áno");
inline const QString kDefaultNoLabel = QStringLiteral("Nie");
inline constexpr int kDefaultTextMaxLength = 240;
// The longest text answer the rules take: a poll asking for more (or setting no limit) gets this.
inline constexpr int kPollAnswerMaxLength = 2000;

struct PollEntity {
  QString id;
  QString question;
  std::optional<QString> description;
  PollType type = PollType::single;
  QStringList options;
  bool allowOptionalText = false;
  std::optional<QString> textPlaceholder;
  qint64 textMaxLength = kDefaultTextMaxLength;
  QString yesLabel = kDefaultYesLabel;
  QString noLabel = kDefaultNoLabel;
  bool showResultsAfterVote = true;
  bool active = false;
  std::optional<QDateTime> scheduledStart;
  std::optional<QDateTime> scheduledEnd;
  QMap<QString, qint64> voteCounts;
  qint64 totalVotes = 0;
  std::optional<QDateTime> createdAt;

  // None when a field holds a value of another kind than the poll's layout names.
  static std::optional<PollEntity> fromDoc(const QString& id, const platform::docdb::Map& data);

  // The option texts shown: for a yes/no poll its own labels, or the given words in place of the
  // default Slovak ones; the options of any other poll.
  QStringList localizedOptions(const QString& yes, const QString& no) const;
  // The labels a vote stores.
  QStringList effectiveOptions() const { return localizedOptions(kDefaultYesLabel, kDefaultNoLabel); }
  qint64 countForOptionIndex(int index) const { return voteCounts.value(QString::number(index), 0); }
  // Active, and `at` within the schedule (both bounds included).
  bool isVisibleAt(const QDateTime& at) const;
  // For sorting: a poll without a creation time as of 1 January 2000, local time.
  QDateTime createdOrEpoch() const;

  bool operator==(const PollEntity&) const = default;
};

struct PollVote {
  QList<int> optionIndices;  // negative entries dropped
  QStringList selectedLabels;
  std::optional<QString> textResponse;
  std::optional<QDateTime> createdAt;

  // None when a field holds a value of another kind.
  static std::optional<PollVote> fromDoc(const platform::docdb::Map& data);
  bool operator==(const PollVote&) const = default;
};

// Tags, control characters (but tab and line breaks) and outer white space removed; a leading
// "=", "+", "-" or "@" gets a blank in front (a spreadsheet never reads the answer as a formula);
// cut to `maxLength` UTF-16 units (when above 0), never inside a character.
QString sanitizePollText(const QString& text, qint64 maxLength);

// What a vote's indices become: valid for the options, once each, ascending; one for a yes/no
// or single-choice poll; none for a text poll.
QList<int> voteIndices(const PollEntity& poll, const QList<int>& indices);

// One row of the results a voter sees.
struct PollResult {
  double share = 0;  // of the bar, 0..1
  int percent = 0;   // rounded, halves away from zero
  bool own = false;  // one of the voter's options
  bool operator==(const PollResult&) const = default;
};
// What the counts are divided by: `totalVotes`, or 1 while nothing is counted.
qint64 pollResultsDivisor(const PollEntity& poll);
// One row per option; while the backend has counted nothing the voter's own options count one.
QList<PollResult> pollResults(const PollEntity& poll, const PollVote& vote, qsizetype optionCount);

class PollValidationException : public std::exception {
 public:
  explicit PollValidationException(bool missingText) : missingText(missingText) {}
  const char* what() const noexcept override { return "poll answer incomplete"; }
  bool missingText;
};
class PollProfanityException : public std::exception {
 public:
  const char* what() const noexcept override { return "poll answer has a rude word"; }
};
class PollAlreadyVotedException : public std::exception {
 public:
  const char* what() const noexcept override { return "already voted in this poll"; }
};

}  // namespace dorv::polls
