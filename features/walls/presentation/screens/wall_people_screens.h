// The people of one wall: everybody connected with it (who pinned it, tried or sent one of its
// routes, or set one), and the ranking of its climbers by the routes they sent.
#pragma once

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/routes/domain/route_stat.h"
#include "platform/async/stream.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::core {
class PageStack;
}
namespace dorv::walls {

// One stream of the union of the sets the sources last gave; the first union comes as soon as any
// source answered, and an error of any source is passed on.
platform::async::Stream<QSet<QString>> combineSets(QList<platform::async::Stream<QSet<QString>>> sources);

// The user ids of one kind of document of the wall: a missing field adds nobody, a value that is
// no text fails the source.
QSet<QString> idsOfField(const QList<platform::docdb::Map>& documents, const QString& field);

class WallClimbersScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit WallClimbersScreen(QString wallId, QWidget* parent = nullptr);
  // The ids listed, in order.
  QStringList listedIds() const { return listed_; }
  // "loading", "error", "empty" or "list".
  QString state() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show(const QString& state, QWidget* body);
  // The list's side inset for the screen's width (the rows bring 16 px of their own).
  void applySide();
  QString wallId_;
  core::PageStack* pages_;
  QStringList listed_;
  QPointer<QLayout> list_;
};

struct LeaderboardEntry {
  QString uid;
  QString name;
  std::optional<QString> photoUrl;
  int sends = 0;
  bool operator==(const LeaderboardEntry&) const = default;
};

class WallLeaderboardScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  WallLeaderboardScreen(QString wallId, QString wallName, QWidget* parent = nullptr);
  // Most sends first; equal counts in the order their climbers were first met.
  static QList<LeaderboardEntry> buildRanking(const QList<routes::RouteStat>& sends);
  // "🥇", "🥈", "🥉", then "#4", "#5", ...
  static QString rankMark(int place);
  QString titleText() const;
  QList<LeaderboardEntry> shown() const { return shown_; }
  QString state() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void show(const QString& state, QWidget* body);
  QString wallId_;
  QString wallName_;
  QLabel* title_ = nullptr;
  core::PageStack* pages_;
  QList<LeaderboardEntry> shown_;
};

}  // namespace dorv::walls
