// The analytics events of one user waiting to be written, with the batch being written (or that
// was being written when the application stopped), and their stored form "an_queue".
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

#include "platform/docdb/value.h"

namespace dorv::core {

struct AnalyticsEvent {
  QString name;
  qint64 time = 0;  // milliseconds since the Unix epoch
  std::optional<QString> key;
  std::optional<std::variant<qint64, double>> value;

  // {"n": name, "t": time, "k": key when not empty, "v": value when given}
  QJsonObject toJson() const;
  platform::docdb::Map toMap() const;
  // An object whose "n" is a text and "t" an integer; a "k" that is no text and a "v" that is no
  // number are dropped.
  static std::optional<AnalyticsEvent> fromJson(const QJsonValue& json);
  bool operator==(const AnalyticsEvent&) const = default;
};

struct InflightBatch {
  QString id;
  QList<AnalyticsEvent> events;
  bool operator==(const InflightBatch&) const = default;
};

class EventQueue {
 public:
  static constexpr int kCapacity = 400;
  static constexpr int kBatchSize = 100;

  // Appends; beyond the capacity the oldest pending events go.
  void add(const AnalyticsEvent& event);
  // The batch in flight again (same id and events), else a new one of the oldest pending events
  // with an id from `makeId`; none when nothing is pending.
  std::optional<InflightBatch> nextBatch(const std::function<QString()>& makeId);
  // Drops the batch in flight when it has this id.
  void sent(const QString& batchId);
  bool isEmpty() const { return pending_.isEmpty() && !inflight_; }
  // Empties the pending list and drops the batch in flight; the owner stays.
  void clear();

  QString encode() const;
  // Replaces the queue by a stored form; an unreadable one leaves the queue empty.
  void restore(const QString& text);

  const QString& owner() const { return owner_; }
  void setOwner(const QString& uid) { owner_ = uid; }
  const QList<AnalyticsEvent>& pending() const { return pending_; }
  const std::optional<InflightBatch>& inflight() const { return inflight_; }

 private:
  QList<AnalyticsEvent> pending_;
  std::optional<InflightBatch> inflight_;
  QString owner_;
};

}  // namespace dorv::core
