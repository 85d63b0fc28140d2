/*
 * Holds one user's unsent events and converts them to and from the JSON text kept on the device.
 * Events enter at the end of the pending list, move from its front into a single batch in flight,
 * and leave when sent names that batch. Until then nextBatch returns the same batch, so a repeated
 * write keeps its id. encode and restore carry both parts and the owner across a restart.
 */
#include "core/analytics/event_queue.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace dorv::core {

namespace {

QJsonArray eventsJson(const QList<AnalyticsEvent>& events) {
  QJsonArray out;
  for (const AnalyticsEvent& e : events) out.append(e.toJson());
  return out;
}

// Broken entries are skipped one by one, and a value that is no array gives an empty list.
QList<AnalyticsEvent> validEvents(const QJsonValue& list) {
  QList<AnalyticsEvent> out;
  for (const QJsonValue& entry : list.toArray())
    if (std::optional<AnalyticsEvent> e = AnalyticsEvent::fromJson(entry)) out.append(std::move(*e));
  return out;
}

// The limit lies just below 2^53 (9007199254740992), up to which a double holds every integer
// exactly, so the cast to qint64 loses nothing. 12.0 passes; 12.5 and NaN do not.
bool isWhole(double d) { return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15; }

}  // namespace

QJsonObject AnalyticsEvent::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("n"), name);
  o.insert(QStringLiteral("t"), time);
  // An empty key is left out like a missing one and so comes back from fromJson as no key.
  if (key && !key->isEmpty()) o.insert(QStringLiteral("k"), *key);
  if (value) {
    if (const auto* i = std::get_if<qint64>(&*value))
      o.insert(QStringLiteral("v"), *i);
    else
      o.insert(QStringLiteral("v"), std::get<double>(*value));
  }
  return o;
}

// Mirrors toJson field for field in the database's value type; fromJson reads only the JSON form.
platform::docdb::Map AnalyticsEvent::toMap() const {
  platform::docdb::Map m;
  m.insert(QStringLiteral("n"), name);
  m.insert(QStringLiteral("t"), time);
  if (key && !key->isEmpty()) m.insert(QStringLiteral("k"), *key);
  if (value) {
    if (const auto* i = std::get_if<qint64>(&*value))
      m.insert(QStringLiteral("v"), *i);
    else
      m.insert(QStringLiteral("v"), std::get<double>(*value));
  }
  return m;
}

std::optional<AnalyticsEvent> AnalyticsEvent::fromJson(const QJsonValue& json) {
  if (!json.isObject()) return std::nullopt;
  const QJsonObject o = json.toObject();
  const QJsonValue n = o.value(QStringLiteral("n"));
  const QJsonValue t = o.value(QStringLiteral("t"));
  // The time is checked before toInteger, which would turn a fraction into 0 and date the event to
  // 1970.
  if (!n.isString() || !t.isDouble() || !isWhole(t.toDouble())) return std::nullopt;
  AnalyticsEvent e;
  e.name = n.toString();
  e.time = t.toInteger();
  const QJsonValue k = o.value(QStringLiteral("k"));
  if (k.isString()) e.key = k.toString();
  const QJsonValue v = o.value(QStringLiteral("v"));
  if (v.isDouble()) {
    const double d = v.toDouble();
    // JSON has a single number type, so a double 3.0 that was stored comes back as the integer 3.
    if (isWhole(d))
      e.value = static_cast<qint64>(d);
    else
      e.value = d;
  }
  return e;
}

void EventQueue::add(const AnalyticsEvent& event) {
  pending_.append(event);
  // The batch in flight does not count towards the 400. Removing the whole excess also trims a
  // longer restored list.
  if (pending_.size() > kCapacity) pending_.remove(0, pending_.size() - kCapacity);
}

std::optional<InflightBatch> EventQueue::nextBatch(const std::function<QString()>& makeId) {
  if (inflight_) return inflight_;
  if (pending_.isEmpty()) return std::nullopt;
  const qsizetype n = std::min<qsizetype>(kBatchSize, pending_.size());
  InflightBatch batch{makeId(), pending_.mid(0, n)};
  // Batched events leave the pending list, so later additions cannot push them out. Of 150
  // pending, 100 move and 50 stay.
  pending_.remove(0, n);
  inflight_ = batch;
  return batch;
}

void EventQueue::sent(const QString& batchId) {
  // An id that does not match, or no batch in flight, leaves the queue unchanged.
  if (inflight_ && inflight_->id == batchId) inflight_.reset();
}

void EventQueue::clear() {
  pending_.clear();
  inflight_.reset();
}

QString EventQueue::encode() const {
  QJsonObject o;
  o.insert(QStringLiteral("u"), owner_);
  o.insert(QStringLiteral("e"), eventsJson(pending_));
  // "f" is written only while a batch is in flight; its events are not repeated in "e".
  if (inflight_) {
    QJsonObject f;
    f.insert(QStringLiteral("id"), inflight_->id);
    f.insert(QStringLiteral("e"), eventsJson(inflight_->events));
    o.insert(QStringLiteral("f"), f);
  }
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void EventQueue::restore(const QString& text) {
  // Emptied first, so each early return below leaves no events and no owner.
  clear();
  owner_.clear();
  if (text.isEmpty()) return;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
  const QJsonObject o = doc.object();
  const QJsonValue u = o.value(QStringLiteral("u"));
  owner_ = u.isString() ? u.toString() : QString();
  pending_ = validEvents(o.value(QStringLiteral("e")));
  const QJsonValue f = o.value(QStringLiteral("f"));
  if (f.isObject() && f.toObject().value(QStringLiteral("id")).isString()) {
    QList<AnalyticsEvent> events = validEvents(f.toObject().value(QStringLiteral("e")));
    // A batch without valid events is dropped, as nextBatch would otherwise hand out an empty one
    // ahead of the pending events.
    if (!events.isEmpty())
      inflight_ = InflightBatch{f.toObject().value(QStringLiteral("id")).toString(), std::move(events)};
  }
}

}  // namespace dorv::core
