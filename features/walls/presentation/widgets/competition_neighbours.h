// What the walls tab shows of the competitions feature that the feature does not give yet, under
// the name it will give it.
#pragma once

#include <QString>
#include <QWidget>

namespace dorv::walls::internal {

// Stand-in until replaced by the competitions feature: the pinned card of one competition, its
// name alone.
class PinnedCompCard final : public QWidget {
 public:
  PinnedCompCard(const QString& compId, const QString& name, QWidget* parent = nullptr);
};

}  // namespace dorv::walls::internal
