// The organizer console's settings tab: the competition's name and place (saved 800 ms after the
// last keystroke, or at once when the tab closes), cover photo and map, what climbers see (six
// switches and the freeze of the ranking), the climber password, the planned start, the length and
// the overtime rule (CompScheduleCard), the run buttons and, for the creator and administrators,
// the delete button. Every change is a partial update of the competition document; the tab follows
// the live document and never overwrites text that is still being typed.
//
//   auto* tab = new CompSettingsTab(comp);
//   tab->setRunCard(new CompRunCard(comp));                     // the console's run buttons
//   tab->setOnDelete([=] { runCompAction(tab, comp, "delete"); });
#pragma once

#include <QLabel>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"

class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace dorv::core {
class DorvTextField;
class DorvButton;
class DorvChip;
}  // namespace dorv::core
namespace dorv::platform::ui {
class Switch;
}

namespace dorv::competitions {

// A section heading of the settings tab.
class Section final : public QLabel {
  Q_OBJECT
 public:
  explicit Section(const QString& text, QWidget* parent = nullptr);
};

// One image setting: a thumbnail, the label, an optional hint, "Change" and an optional wall action.
class ImageRow final : public QWidget {
  Q_OBJECT
 public:
  ImageRow(const QString& objectName, QWidget* parent = nullptr);
  void set(const QString& label, const std::optional<QString>& url, bool busy, std::function<void()> pick,
           const std::optional<QString>& hint, const std::optional<QString>& wallLabel,
           std::function<void()> wallAction);
  std::optional<QString> url() const { return url_; }

 private:
  QWidget* thumb_;
  QLabel* label_;
  QLabel* hint_;
  core::DorvButton* change_;
  core::DorvButton* wall_;
  std::optional<QString> url_;
  std::function<void()> pick_;
  std::function<void()> wallAction_;
};

// The planned start, the length (saved 900 ms after the last keystroke, on submit or when the card
// closes) and the overtime switch.
class CompScheduleCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompScheduleCard(CompetitionEntity competition, QWidget* parent = nullptr);
  ~CompScheduleCard() override;
  const CompetitionEntity& comp() const { return comp_; }
  void setCompetition(const CompetitionEntity& competition);
  // The length field's text as a stored length: none below 1 or without a number, else 1..1440.
  static std::optional<qint64> minutesOf(const QString& text);
  // Where the date picker opens and the start it proposes, for the stored start and now.
  static QDateTime proposedStart(const std::optional<QDateTime>& stored, const QDateTime& now);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void saveMinutes();
  platform::async::Task<void> pickStart();
  platform::async::Task<void> patch(platform::docdb::Map fields);
  void showValues();

  CompetitionEntity comp_;
  bool edited_ = false;
  platform::async::ScopedTimer timer_;
  bool timerPending_ = false;
  QLabel* startCaption_;
  QLabel* start_;
  core::DorvButton* anytime_;
  core::DorvButton* change_;
  core::DorvTextField* minutes_;
  QLabel* minutesLabel_;
  QLabel* minutesSuffix_;
  QLabel* overtimeTitle_;
  QLabel* overtimeHint_;
  platform::ui::Switch* overtime_;
  platform::async::LifetimeGuard lifetime_;
};

class CompSettingsTab final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompSettingsTab(CompetitionEntity competition, QWidget* parent = nullptr);
  ~CompSettingsTab() override;

  const CompetitionEntity& comp() const { return comp_; }
  // A newer document of the competition (the console passes each one).
  void setCompetition(const CompetitionEntity& competition);
  // The run buttons' card content (the tab takes ownership); none: an empty card.
  void setRunCard(QWidget* runCard);
  // What the delete button does (the console's delete action with its confirmation).
  void setOnDelete(std::function<void()> onDelete) { onDelete_ = std::move(onDelete); }

  bool hasDeleteSection() const;
  bool isUploading() const { return uploading_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  // The page's parts, top to bottom.
  void addSection();
  QWidget* basicsBox();
  QWidget* switchesBox();
  QWidget* freezeChooser();
  QWidget* passwordBox();
  QWidget* dangerZone();
  void typed(const QString& key);
  void saveTexts();
  platform::async::Task<void> pickImage(bool cover);
  platform::async::Task<void> savePassword();
  platform::async::Task<void> patch(platform::docdb::Map fields);
  void takeStoredTexts();
  void showValues();

  CompetitionEntity comp_;
  QSet<QString> edited_;
  platform::async::ScopedTimer typing_;
  bool typingPending_ = false;
  bool showPassword_ = false;
  bool uploading_ = false;
  std::optional<QString> wallCover_;
  std::optional<QString> wallMap_;
  std::optional<QString> mapUrl_;
  bool mayDelete_ = false;
  std::function<void()> onDelete_;

  QVBoxLayout* page_;
  core::DorvTextField* name_;
  core::DorvTextField* place_;
  ImageRow* cover_;
  ImageRow* map_;
  QWidget* visibilitySlot_;
  struct SwitchRow {
    QString field;
    QWidget* row;
    QLabel* title;
    QLabel* subtitle;
    platform::ui::Switch* toggle;
  };
  QList<SwitchRow> switches_;
  QWidget* freeze_;
  QLabel* freezeTitle_;
  QList<core::DorvChip*> freezeChips_;
  core::DorvTextField* password_;
  QPushButton* eye_;
  core::DorvButton* savePassword_;
  CompScheduleCard* schedule_;
  QVBoxLayout* runCard_;
  QWidget* runCardBox_;
  QWidget* dangerSection_;
  core::DorvButton* delete_;
  QList<Section*> sections_;
  QList<QLabel*> fieldLabels_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::competitions
