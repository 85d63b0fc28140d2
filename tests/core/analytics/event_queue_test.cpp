/*
 * Checks the event queue on its own, without clock, store or writer. Events are added, moved into
 * a batch, confirmed as sent, and carried through text and back. One batch at a time is in flight,
 * and its id has to be confirmed before the next one is made. The encoded text holds the owner,
 * the pending events and that batch; restoring it replaces what the queue held before and skips
 * entries it cannot use.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/analytics/event_queue.h"
#include "tests/core/data/qt_printers.h"

namespace dorv::core {
namespace {

// The number goes into both name and time, so a test can tell which events are left: event(2) is
// e2 at time 1002.
AnalyticsEvent event(int i) {
  return AnalyticsEvent{QStringLiteral("e%1").arg(i), 1000 + i, std::nullopt, std::nullopt};
}

TEST(EventQueueTest, CapacityBatchesAndTheBatchInFlight) {
  EventQueue q;
  for (int i = 1; i <= 401; ++i) q.add(event(i));
  ASSERT_EQ(q.pending().size(), 400);
  EXPECT_EQ(q.pending().front().name, QStringLiteral("e2")) << "the 401st event drops the oldest";

  int ids = 0;
  auto makeId = [&] { return QStringLiteral("b%1").arg(++ids); };
  const auto first = q.nextBatch(makeId);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, QStringLiteral("b1"));
  EXPECT_EQ(first->events.size(), 100);
  EXPECT_EQ(q.pending().size(), 300);
  // makeId is not called for a repeated batch: the next new one below is b2, not b3.
  EXPECT_EQ(q.nextBatch(makeId), first) << "the same batch again until it is sent";
  // An id that does not match leaves the batch in flight, so only its own confirmation releases
  // it.
  q.sent(QStringLiteral("other"));
  EXPECT_TRUE(q.inflight());
  q.sent(QStringLiteral("b1"));
  EXPECT_FALSE(q.inflight());
  EXPECT_EQ(q.nextBatch(makeId)->id, QStringLiteral("b2"));
  // 200 events are pending and b2 is in flight at this point; clear() drops both, and an empty
  // queue yields no batch.
  q.clear();
  EXPECT_TRUE(q.isEmpty());
  EXPECT_FALSE(q.nextBatch(makeId));
}

TEST(EventQueueTest, EncodeAndRestoreKeepOwnerEventsAndTheBatchInFlight) {
  EventQueue q;
  q.setOwner(QStringLiteral("alice"));
  q.add(AnalyticsEvent{QStringLiteral("screen"), 5, QStringLiteral("walls"), std::nullopt});
  q.add(AnalyticsEvent{QStringLiteral("session_end"), 6, std::nullopt, qint64(600)});
  q.add(AnalyticsEvent{QStringLiteral("training_done"), 7, QStringLiteral("k"), 2.5});
  // Takes the three events so far into the batch, so the event added next is alone in pending and
  // becomes entry 0 of the stored list.
  q.nextBatch([] { return QStringLiteral("id1"); });
  q.add(AnalyticsEvent{QStringLiteral("later"), 8, QString(), std::nullopt});

  const QJsonObject stored = QJsonDocument::fromJson(q.encode().toUtf8()).object();
  EXPECT_EQ(stored.value("u").toString(), QStringLiteral("alice"));
  EXPECT_EQ(stored.value("f").toObject().value("id").toString(), QStringLiteral("id1"));
  EXPECT_FALSE(stored.value("e").toArray().at(0).toObject().contains("k")) << "an empty key is left out";

  EventQueue back;
  back.restore(q.encode());
  EXPECT_EQ(back.owner(), QStringLiteral("alice"));
  EXPECT_EQ(back.inflight(), q.inflight());
  ASSERT_EQ(back.pending().size(), 1);
  EXPECT_EQ(back.pending()[0].name, QStringLiteral("later"));
  // JSON has a single number type, so restoring has to pick the variant's alternative: 600 comes
  // back as qint64, 2.5 as double.
  EXPECT_EQ(back.inflight()->events[1].value, (std::optional<std::variant<qint64, double>>(qint64(600))));
  EXPECT_EQ(back.inflight()->events[2].value, (std::optional<std::variant<qint64, double>>(2.5)));
}

TEST(EventQueueTest, RestoreKeepsOnlyValidEvents) {
  struct Case {
    const char* name;
    const char* stored;
    int pending;
    bool inflight;
    const char* owner;
  };
  // In the row of invalid entries only a and d survive: the others have a name that is no text, no
  // time, a fractional time, or are no object at all. A bad owner does not cost the events their
  // place, but a batch needs both a text id and at least one valid event.
  const Case cases[] = {
      {"empty text", "", 0, false, ""},
      {"not JSON", "{oops", 0, false, ""},
      {"a list", "[1,2]", 0, false, ""},
      {"owner not a text", R"({"u":5,"e":[{"n":"a","t":1}]})", 1, false, ""},
      {"invalid entries skipped",
       R"({"u":"a","e":[{"n":"a","t":1},{"n":1,"t":1},{"n":"b"},{"n":"c","t":1.5},"x",{"n":"d","t":2,"k":3,"v":"x"}]})",
       2, false, "a"},
      {"batch without valid events is dropped", R"({"u":"a","e":[],"f":{"id":"b","e":[{"n":1}]}})", 0, false, "a"},
      {"batch id not a text", R"({"u":"a","e":[],"f":{"id":3,"e":[{"n":"a","t":1}]}})", 0, false, "a"},
      {"valid batch", R"({"u":"a","e":[],"f":{"id":"b","e":[{"n":"a","t":1}]}})", 0, true, "a"},
  };
  for (const Case& c : cases) {
    EventQueue q;
    // The queue starts out filled, so the rows expecting no events and no owner show that unusable
    // text empties it too instead of leaving the old state.
    q.setOwner(QStringLiteral("previous"));
    q.add(event(1));
    q.restore(QString::fromUtf8(c.stored));
    EXPECT_EQ(q.pending().size(), c.pending) << c.name;
    EXPECT_EQ(q.inflight().has_value(), c.inflight) << c.name;
    EXPECT_EQ(q.owner(), QString::fromUtf8(c.owner)) << c.name;
  }
  EventQueue q;
  q.restore(QStringLiteral(R"({"u":"a","e":[{"n":"d","t":2,"k":3,"v":"x"}]})"));
  ASSERT_EQ(q.pending().size(), 1);
  EXPECT_FALSE(q.pending()[0].key) << "a key that is no text is dropped";
  EXPECT_FALSE(q.pending()[0].value) << "a value that is no number is dropped";
}

}  // namespace
}  // namespace dorv::core
