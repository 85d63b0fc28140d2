// The meetups tab: the upcoming meetups the signed-in user may see, grouped by day under their
// headers and narrowed by a category filter, below the card that starts a new meetup; and
// `openNewMeetup`, which checks the ban and the five slots before it opens the editor.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/invites/domain/invite.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::core {
class PageStack;
}
namespace dorv::platform::ui {
class ScrollView;
}
namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::invites {

namespace internal {
class AddCard;
class CategoryFilter;
}  // namespace internal

// The rows of the list for a selection: the meetups of the category (all without one), with a day
// header before the first meetup of each day. A row is either a header (`day` set) or a meetup.
struct MeetupListRow {
  std::optional<QDateTime> day;
  std::optional<Invite> invite;
};
QList<MeetupListRow> meetupListRows(const QList<Invite>& invites, std::optional<InviteCategory> category);

// Checks that the signed-in user may create a meetup, then opens the editor and waits until it is
// closed, or explains in a dialog with "OK" why not (a ban, five active meetups). Signed out:
// nothing. An error of the slot read reaches the caller.
platform::async::Task<void> openNewMeetup(QWidget* context, platform::state::ProviderContainer& container);

class MeetupsScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit MeetupsScreen(QWidget* parent = nullptr);
  ~MeetupsScreen() override;

  std::optional<InviteCategory> selectedCategory() const { return selected_; }
  bool isBusy() const { return busy_; }
  // "loading", "error" or "list".
  QString state() const;
  // The ids of the listed meetups in order, and the texts of the day headers.
  QStringList listedIds() const;
  QStringList dayHeaders() const;
  // The add card's "{count}/5 active", empty without active meetups.
  QString addCardPill() const;

  // The add button's and the add card's action.
  void add();

  static constexpr int kBottomSpace = 110;
  static constexpr int kFilterHeight = 52;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  platform::async::Task<void> runAdd();
  platform::async::Task<void> showSafetyNote();
  void select(std::optional<InviteCategory> category);
  void rebuildList();
  void setBusy(bool busy);

  std::optional<InviteCategory> selected_;
  bool busy_ = false;
  QList<Invite> invites_;
  std::optional<QString> viewer_;
  int activeCount_ = 0;
  internal::CategoryFilter* filter_;
  core::PageStack* pages_;
  platform::ui::ScrollView* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  internal::AddCard* addCard_ = nullptr;
  QString shownState_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::invites
