// The boulders of the live scoring screen's body: the climber's status summary, then one tile per
// boulder where the climber enters results, built lazily as the list scrolls. New results, the
// enabled flag and the highlight reach the built tiles without building them again.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/scoring.h"
#include "features/competitions/presentation/providers/competition_providers.h"

class QStackedWidget;

namespace dorv::platform::ui {
class LazyList;
}

namespace dorv::competitions {

// The boulders of the scoring body: the status summary, then one tile per boulder, built lazily.
class CompLiveBoulderList final : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QList<CompetitionBoulder> boulders;
    QMap<QString, BoulderAttempt> results;
    ClimberAttemptsArgs args;
    QString climberName;
    bool enabled = false;
    bool showGrades = false;
    bool showDescription = false;
    bool showTags = false;
    bool showAuthors = false;
    QString creatorName;
    std::optional<QString> highlighted;
  };
  using Change = std::function<void(const BoulderAttempt&)>;
  // The height a row is taken to have before it is built.
  static constexpr int kRowEstimate = 380;

  explicit CompLiveBoulderList(Change change, QWidget* parent = nullptr);
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }
  platform::ui::LazyList* list() const { return list_; }
  // The tile of the boulder when it is built.
  QWidget* builtTile(const QString& boulderId) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildRow(int index);

  Inputs inputs_;
  Change change_;
  int side_ = -1;  // the side space the built rows have
  QStackedWidget* stack_;
  QWidget* empty_;
  platform::ui::LazyList* list_;
};

}  // namespace dorv::competitions
