// What a boulder's live tile does with taps, free of views: the climber's current result, the
// filter of repeated taps, the result of each control, the top's confirmation, which stored
// result the tile takes over, and the authors and holds it shows. The tile (pages layer) draws it.
//
//   BoulderTileModel model(compId, uid, name, boulder.id, stored);
//   if (auto next = model.incFailed(deviceNow)) push(model.accept(*next));
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/ranking.h"
#include "features/routes/domain/climbing_route.h"

namespace dorv::competitions {

class BoulderTileModel {
 public:
  static constexpr qint64 kTapGapMs = 110;

  BoulderTileModel(QString compId, QString uid, QString climberName, QString boulderId,
                   std::optional<BoulderAttempt> stored);

  // The local result, or a fresh empty one stamped now on the server clock.
  BoulderAttempt current() const;
  const std::optional<BoulderAttempt>& local() const { return local_; }

  // Taps less than 110 ms after the last accepted one are refused; a clock that went back is not.
  bool acceptTap(const QDateTime& deviceNow);
  // How many taps were accepted so far (each gives a selection click).
  int acceptedTaps() const { return acceptedTaps_; }

  // The controls: the new result (not yet normalized, stamped now) or none when the tap is refused
  // or the control does nothing in this state. Enabled is checked by the tile first.
  std::optional<BoulderAttempt> incFailed(const QDateTime& deviceNow);
  std::optional<BoulderAttempt> decFailed(const QDateTime& deviceNow);
  std::optional<BoulderAttempt> incZone(const QDateTime& deviceNow);
  std::optional<BoulderAttempt> decZone(const QDateTime& deviceNow);
  std::optional<BoulderAttempt> undoTop(const QDateTime& deviceNow);
  // Whether the top's confirmation opens; it sets the confirming flag.
  bool beginTop(const QDateTime& deviceNow);
  bool isConfirming() const { return confirming_; }
  // The confirmation closed: the topped result when confirmed, the tile still enabled and the
  // result still untopped.
  std::optional<BoulderAttempt> finishTop(bool confirmed, bool enabled);

  // The normalized result, which becomes the local one.
  BoulderAttempt accept(const BoulderAttempt& next);
  // New inputs: takes the stored result over when it is newer than the local one.
  void adopt(const std::optional<BoulderAttempt>& stored);

  // The creator (or the fallback), then the co-authors, capitalized, each name once whatever its case.
  static QStringList authorNames(const CompetitionBoulder& boulder, const QString& fallbackAuthor);
  // The boulder's holds as route points; unknown types are movement holds, unknown sizes medium.
  static QList<routes::RoutePoint> routePoints(const CompetitionBoulder& boulder);
  // The attempt of the top: attemptsToTop, else failed + 1, at least 1.
  static qint64 topAttempt(const BoulderAttempt& result);

 private:
  static BoulderAttempt stamped(BoulderAttempt result);

  QString compId_;
  QString uid_;
  QString climberName_;
  QString boulderId_;
  std::optional<BoulderAttempt> local_;
  bool hadStored_ = false;
  std::optional<QDateTime> lastTap_;
  int acceptedTaps_ = 0;
  bool confirming_ = false;
};

}  // namespace dorv::competitions
