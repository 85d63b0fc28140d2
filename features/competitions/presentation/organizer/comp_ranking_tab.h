// The organizer console's ranking tab: the ranking the device computes from every result on the
// current boulders (also while the ranking is hidden from climbers), numbered by position with the
// medal and potato marks, the three downloads (PDF, Excel, image), and for scorecard competitions
// the climbers without the application (guests) and each climber's results sheet, where an
// organizer corrects the result on every boulder and locks or unlocks the scorecard.
//
//   tabs->addWidget(new RankingTab(compId));
//   co_await showClimberResultsSheet(this, uid, compId);
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/scoring.h"
#include "features/competitions/presentation/organizer/ranking_exports.h"
#include "core/localization/language_change.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/provider_container.h"
#include "platform/ui/lazy_list.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorv::competitions {

enum class RankingExportKind { png, xlsx, pdf };

// The rows of the ranking tab below its header (the downloads and the guest button): a list that
// builds the rows in view (and a little beyond), and on a new ranking writes the changed rows'
// texts in place, so that one corrected climber costs one row whatever the size of the field.
class RankingRowList final : public platform::ui::LazyList {
  Q_OBJECT
 public:
  using Header = std::function<QWidget*()>;
  using OnTap = std::function<void(const QString& uid)>;
  RankingRowList(Header header, OnTap onTap, QWidget* parent = nullptr);

  // `tappable`: a row opens the climber's results sheet.
  void setRows(QList<CompScore> rows, QSet<QString> locked, bool tappable);
  // Builds the header and every built row again (another language or theme).
  void rebuildAll();
  // Row widgets made so far, and rows whose texts a new ranking changed, for tests and benchmarks.
  int rowsBuilt() const { return rowsBuilt_; }
  int rowsRewritten() const { return rowsRewritten_; }

 private:
  QWidget* build(int index);

  Header header_;
  OnTap onTap_;
  QList<CompScore> rows_;
  QSet<QString> locked_;
  bool tappable_ = false;
  int rowsBuilt_ = 0;
  int rowsRewritten_ = 0;
};

class RankingTab final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit RankingTab(QString compId, QWidget* parent = nullptr);
  ~RankingTab() override;

  const QString& compId() const { return compId_; }
  // What the tab shows: "loading", "error", "empty" or "rows".
  QString state() const { return state_; }
  const QList<CompScore>& rows() const { return rows_; }
  const QSet<QString>& lockedUids() const { return locked_; }
  bool isScorecardCompetition() const { return scorecards_; }
  // The list of rows while the tab shows them.
  RankingRowList* rowList() const { return list_; }

  // The downloads the buttons start; each finishes when its file is saved or its failure shown.
  platform::async::Task<void> download(RankingExportKind kind);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  QWidget* listHeader();
  QWidget* downloadSection();
  QPushButton* addGuestButton();

  QString compId_;
  QString state_ = QStringLiteral("loading");
  bool scorecards_ = false;
  QList<CompScore> rows_;
  QList<BoulderAttempt> attempts_;  // on the current boulders
  QList<CompetitionBoulder> boulders_;
  QSet<QString> locked_;
  std::exception_ptr error_;
  QString shownKey_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  RankingRowList* list_ = nullptr;  // the content while it shows rows
  bool listScorecards_ = false;     // what the list's header was built for
  platform::async::LifetimeGuard lifetime_;
};

// The line of one boulder in a climber's results sheet: the boulder's name, the tries with minus
// and plus, and the zone and top chips; every control reports (attempts, zone, top).
class BoulderResultRow final : public QWidget {
  Q_OBJECT
 public:
  using OnChange = std::function<void(qint64 attempts, bool zone, bool top)>;
  BoulderResultRow(CompetitionBoulder boulder, std::optional<BoulderAttempt> current, OnChange onChange,
                   QWidget* parent = nullptr);

 private:
  void restyle();
  CompetitionBoulder boulder_;
  std::optional<BoulderAttempt> current_;
  QLabel* name_;
  QLabel* tries_;
  QLabel* triesLabel_;
  QPushButton* minus_;
  QPushButton* plus_;
  QPushButton* zone_;
  QPushButton* top_;
};

// The results sheet's content: one climber's scorecard with its totals, the lock switch and a
// line per boulder; it follows the scorecards and boulders of the competition.
class ClimberResultsSheet final : public QWidget {
  Q_OBJECT
 public:
  ClimberResultsSheet(platform::state::ProviderContainer* container, QString compId, QString uid,
                      QWidget* parent = nullptr);
  ~ClimberResultsSheet() override;
  bool isLoading() const { return !card_.has_value(); }
  // Rebuilds on a later turn (once however often it is asked).
  void scheduleRebuild();

 private:
  void rebuild();
  platform::async::Task<void> set(Scorecard card, CompetitionBoulder boulder, qint64 attempts, bool zone, bool top);
  platform::async::Task<void> setLocked(bool locked);

  platform::state::ProviderContainer* container_;
  QString compId_;
  QString uid_;
  std::optional<Scorecard> card_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  bool pending_ = false;
  std::vector<platform::state::ProviderSubscription> subscriptions_;
  platform::async::LifetimeGuard lifetime_;
};

// Opens the results sheet at 85 % of the window's height (dragged within 40-95 %); finishes when
// it closes.
platform::async::Task<void> showClimberResultsSheet(QWidget* context, QString uid, QString compId);
// Asks for a guest's name and adds the guest's scorecard.
platform::async::Task<void> addCompGuest(QWidget* context, QString compId);
// The dialog after a saved download: the path, copying it, OK.
platform::async::Task<void> showSavedDialog(QWidget* context, QString path, core::LocalText title);

}  // namespace dorv::competitions
