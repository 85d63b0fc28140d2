// What the walls tab shows of the competitions feature, under the names that feature will give
// it. Until it exists nothing runs and nothing is scheduled: the provider lists no competition and
// the card is never built.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "platform/state/stream_provider.h"

namespace dorv::walls::internal {

enum class CompetitionStatus { scheduled, running, paused, finished };

struct ActiveCompetition {
  QString id;
  QString name;
  CompetitionStatus status = CompetitionStatus::scheduled;
  bool operator==(const ActiveCompetition&) const = default;
};

// Stand-in until replaced by the competitions feature: the competitions to pin above and below
// the walls; none.
extern const platform::state::StreamProvider<QList<ActiveCompetition>> activeCompetitionProvider;

// Stand-in until replaced by the competitions feature: the pinned card of one competition.
class PinnedCompCard final : public QWidget {
 public:
  explicit PinnedCompCard(const ActiveCompetition& competition, QWidget* parent = nullptr);
};

}  // namespace dorv::walls::internal
