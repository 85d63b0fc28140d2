/*
 * Turns stored polls and votes into checked values and holds the arithmetic around them. Decoding
 * rests on ofKind and number, which throw WrongKind for a present field of another kind; the
 * fromDoc methods catch it and return none, so it does not reach their callers. Missing and null
 * fields keep the struct's defaults. sanitizePollText and voteIndices bring an answer towards the
 * form the vote rules accept, and pollResults turns the stored counts into rows.
 */
#include "features/polls/domain/poll.h"

#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/utils/fs_parse.h"
#include "core/utils/text_cut.h"

namespace dorv::polls {

namespace {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

// Thrown while decoding, caught by fromDoc: a field of another kind than the layout names.
struct WrongKind {};

// Null counts as missing. The pointer leads into data, so it is valid while that map lives
// unchanged.
const Value* field(const Map& data, const char* key) {
  const auto it = data.constFind(QLatin1String(key));
  return it == data.cend() || it->isNull() ? nullptr : &*it;
}

const Value* ofKind(const Map& data, const char* key, ValueType kind) {
  const Value* v = field(data, key);
  if (v && v->type() != kind) throw WrongKind{};
  return v;
}

const Value* number(const Map& data, const char* key) {
  const Value* v = field(data, key);
  if (v && !v->isNumber()) throw WrongKind{};
  return v;
}

// Does not throw: a date of another kind, or one that does not parse, reads as no date, and the
// rest of the poll still decodes.
std::optional<QDateTime> dateOf(const Map& data, const char* key) {
  const Value* v = field(data, key);
  if (!v) return std::nullopt;
  if (v->type() == ValueType::Timestamp) return v->toTimestamp().toDateTime().toLocalTime();
  if (v->type() == ValueType::String) {
    const QDateTime parsed = QDateTime::fromString(v->toString(), Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional(parsed.toLocalTime()) : std::nullopt;
  }
  return std::nullopt;
}

// Keeps 0x09, 0x0A and 0x0D, the tab and the line breaks; characters from 0x80 up are not touched.
bool isRemovedControl(char16_t c) {
  return (c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

}  // namespace

QString pollTypeName(PollType type) {
  switch (type) {
    case PollType::yesNo:
      return QStringLiteral("yes_no");
    case PollType::single:
      return QStringLiteral("single");
    case PollType::multiple:
      return QStringLiteral("multiple");
    case PollType::text:
      return QStringLiteral("text");
  }
  return QStringLiteral("single");
}

// Compares with pollTypeName, so both directions use one set of texts.
PollType pollTypeFromString(const QString& text) {
  for (PollType type : {PollType::yesNo, PollType::single, PollType::multiple, PollType::text})
    if (pollTypeName(type) == text) return type;
  return PollType::single;
}

std::optional<PollEntity> PollEntity::fromDoc(const QString& id, const Map& data) {
  try {
    PollEntity poll;
    poll.id = id;
    if (const Value* v = ofKind(data, "question", ValueType::String)) poll.question = v->toString().trimmed();
    if (const Value* v = ofKind(data, "description", ValueType::String)) poll.description = v->toString().trimmed();
    if (const Value* v = ofKind(data, "type", ValueType::String)) poll.type = pollTypeFromString(v->toString());
    if (const Value* v = ofKind(data, "options", ValueType::Array))
      for (const Value& option : v->toArray()) {
        // Blank entries are left out, so an index counts the entries that remain: in ["A", "",
        // "B"] the B is option 1. pollOptionCount skips blanks too, and the backend's index checks
        // depend on that.
        const QString text = core::FsParse::textForm(option).trimmed();
        if (!option.isNull() && !text.isEmpty()) poll.options.append(text);
      }
    poll.allowOptionalText = data.value(QStringLiteral("allowOptionalText")).identical(Value(true));
    if (const Value* v = ofKind(data, "textPlaceholder", ValueType::String))
      poll.textPlaceholder = v->toString().trimmed();
    if (const Value* v = number(data, "textMaxLength")) {
      const qint64 max = v->toInt();
      // A missing limit keeps 240, a stored 0 or 5000 becomes 2000, and 300 stays 300.
      poll.textMaxLength = max <= 0 || max > kPollAnswerMaxLength ? kPollAnswerMaxLength : max;
    }
    if (const Value* v = ofKind(data, "yesLabel", ValueType::String)) poll.yesLabel = v->toString().trimmed();
    if (const Value* v = ofKind(data, "noLabel", ValueType::String)) poll.noLabel = v->toString().trimmed();
    // Shown unless the field is exactly false, whereas active and allowOptionalText need exactly
    // true; another kind of value in these three does not reject the poll.
    poll.showResultsAfterVote = !data.value(QStringLiteral("showResultsAfterVote")).identical(Value(false));
    poll.active = data.value(QStringLiteral("active")).identical(Value(true));
    poll.scheduledStart = dateOf(data, "scheduledStart");
    poll.scheduledEnd = dateOf(data, "scheduledEnd");
    if (const Value* v = ofKind(data, "voteCounts", ValueType::Map))
      for (auto it = v->toMap().cbegin(); it != v->toMap().cend(); ++it)
        poll.voteCounts.insert(it.key(), it.value().isNumber() ? it.value().toInt() : 0);
    if (const Value* v = number(data, "totalVotes")) poll.totalVotes = v->toInt();
    poll.createdAt = dateOf(data, "createdAt");
    return poll;
  } catch (const WrongKind&) {
    return std::nullopt;
  }
}

QStringList PollEntity::localizedOptions(const QString& yes, const QString& no) const {
  if (type != PollType::yesNo) return options;
  const QString ownYes = yesLabel.trimmed();
  const QString ownNo = noLabel.trimmed();
  // A stored "Áno" gives way to the word passed in, while a label such as "Sure" stays.
  return {ownYes.isEmpty() || ownYes == kDefaultYesLabel ? yes : ownYes,
          ownNo.isEmpty() || ownNo == kDefaultNoLabel ? no : ownNo};
}

bool PollEntity::isVisibleAt(const QDateTime& at) const {
  if (!active) return false;
  if (scheduledStart && at < *scheduledStart) return false;
  if (scheduledEnd && at > *scheduledEnd) return false;
  return true;
}

QDateTime PollEntity::createdOrEpoch() const {
  return createdAt.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime));
}

std::optional<PollVote> PollVote::fromDoc(const Map& data) {
  try {
    PollVote vote;
    if (const Value* v = ofKind(data, "optionIndices", ValueType::Array))
      for (const Value& index : v->toArray()) {
        const qint64 i = index.isNumber() ? index.toInt() : -1;
        if (i >= 0) vote.optionIndices.append(int(i));
      }
    if (const Value* v = ofKind(data, "selectedLabels", ValueType::Array))
      for (const Value& label : v->toArray()) vote.selectedLabels.append(core::FsParse::textForm(label));
    if (const Value* v = ofKind(data, "textResponse", ValueType::String)) vote.textResponse = v->toString().trimmed();
    const Value created = data.value(QStringLiteral("createdAt"));
    if (created.type() == ValueType::Timestamp) vote.createdAt = created.toTimestamp().toDateTime().toLocalTime();
    return vote;
  } catch (const WrongKind&) {
    return std::nullopt;
  }
}

QString sanitizePollText(const QString& text, qint64 maxLength) {
  // 1. Every run from a "<" to the next ">"; a "<" without one stays.
  QString untagged;
  untagged.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('<')) {
      // A tag is skipped by moving i to its ">". "1 < 2 and 3 > 2" loses everything from "<" to
      // ">", while "a < b" is kept whole.
      const qsizetype end = text.indexOf(QLatin1Char('>'), i + 1);
      if (end >= 0) {
        i = end;
        continue;
      }
    }
    untagged.append(text[i]);
  }
  // 2. Control characters but tab, line feed and carriage return.
  QString clean;
  clean.reserve(untagged.size());
  for (QChar c : std::as_const(untagged))
    if (!isRemovedControl(c.unicode())) clean.append(c);
  // 3, 4. Trimmed; a formula's first character behind a blank.
  QString result = clean.trimmed();
  // Comes after the tags and the trim, so "<b>=1</b>" is recognised as "=1" and becomes " =1".
  if (!result.isEmpty() && QStringLiteral("=+-@").contains(result.front())) result.prepend(QLatin1Char(' '));
  // 5. Cut, never inside a character, and white space at the end removed.
  if (maxLength > 0 && result.size() > maxLength) {
    // The added blank counts towards the limit: with 5, " =1+2+3" becomes " =1+2". White space
    // left at the end by the cut goes as well, but at least one character stays.
    result = core::cutAtCodePoint(result, maxLength, core::TextUnit::utf16Units);
    while (!result.isEmpty() && result.back().isSpace() && result.size() > 1) result.chop(1);
  }
  return result;
}

QList<int> voteIndices(const PollEntity& poll, const QList<int>& indices) {
  if (poll.type == PollType::text) return {};
  const int count = int(poll.effectiveOptions().size());
  QList<int> kept;
  for (int i : indices)
    if (i >= 0 && i < count && !kept.contains(i)) kept.append(i);
  std::sort(kept.begin(), kept.end());
  // A yes/no vote of [1, 0] has been sorted to [0, 1] and so becomes [0].
  if ((poll.type == PollType::yesNo || poll.type == PollType::single) && kept.size() > 1) kept = {kept.front()};
  return kept;
}

qint64 pollResultsDivisor(const PollEntity& poll) { return poll.totalVotes > 0 ? poll.totalVotes : 1; }

QList<PollResult> pollResults(const PollEntity& poll, const PollVote& vote, qsizetype optionCount) {
  const qint64 divisor = pollResultsDivisor(poll);
  QList<PollResult> rows;
  for (int i = 0; i < optionCount; ++i) {
    PollResult row;
    row.own = vote.optionIndices.contains(i);
    qint64 count = poll.countForOptionIndex(i);
    // Until the backend has counted the vote the total can still be 0; the voter's own option then
    // shows 1 of 1, so 100 percent.
    if (poll.totalVotes == 0 && row.own) count = 1;
    // Divided by votes, not choices, so the rows of a multiple poll can add up to more than 100
    // percent: with two votes, counts of 2 and 1 give 100 and 50. The clamp holds a count above
    // the total at 1.
    row.share = std::clamp(double(count) / double(divisor), 0.0, 1.0);
    row.percent = int(std::lround(row.share * 100));
    rows.append(row);
  }
  return rows;
}

}  // namespace dorv::polls
