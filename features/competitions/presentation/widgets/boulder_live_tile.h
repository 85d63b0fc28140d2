// One boulder on the climber's live scoring screen: number, name, grade, authors, rules, tags,
// description and photos with the marked holds, and the three result controls (failed attempts,
// the attempt of the zone, the top with its confirmation). Every accepted change hands a complete,
// normalized result to the owner's change action; the result logic is BoulderTileModel's.
//
//   auto* tile = new BoulderLiveTile(inputs, [sync](BoulderAttempt a) -> Task<void> { ... });
//   tile->setInputs(next);   // a newer stored result replaces the shown one, an echo does not
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/ranking.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

class QLabel;
class QVBoxLayout;

namespace dorv::routes {
class RoutePhotoPager;
}

namespace dorv::competitions {

class BoulderTileModel;

class BoulderLiveTile : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    CompetitionBoulder boulder;
    std::optional<BoulderAttempt> stored;  // the climber's result as the scorecard holds it
    QString competitionId;
    QString uid;
    QString climberName;
    bool enabled = true;
    bool showGrades = true;
    bool showDescription = true;
    bool showTags = true;
    bool showAuthors = true;
    QString fallbackAuthor;  // the competition's creator, for boulders without one
    bool highlighted = false;
  };
  using ChangeAction = std::function<platform::async::Task<void>(BoulderAttempt)>;

  BoulderLiveTile(Inputs inputs, ChangeAction onChange, QWidget* parent = nullptr);
  ~BoulderLiveTile() override;

  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }
  // The result the tile shows.
  BoulderAttempt current() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void build();
  void render();
  void rebuildChips();
  void act(const std::function<std::optional<BoulderAttempt>()>& step);
  void addTop();
  platform::async::Task<void> confirmTop();
  platform::async::Task<void> push(BoulderAttempt result);

  Inputs inputs_;
  ChangeAction onChange_;
  std::unique_ptr<BoulderTileModel> model_;
  QWidget* card_ = nullptr;
  QWidget* outline_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* badge_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* grade_ = nullptr;
  QLabel* pill_ = nullptr;
  QWidget* authorsRow_ = nullptr;
  QLabel* authors_ = nullptr;
  QWidget* authorsIcon_ = nullptr;
  QWidget* chips_ = nullptr;
  QLabel* description_ = nullptr;
  routes::RoutePhotoPager* photos_ = nullptr;
  QWidget* failedRow_ = nullptr;
  QWidget* zoneRow_ = nullptr;
  QWidget* topRow_ = nullptr;
  QLabel* summary_ = nullptr;
  QString chipsKey_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::competitions
