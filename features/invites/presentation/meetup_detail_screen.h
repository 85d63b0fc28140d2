// One meetup's page: under a collapsing header in the category's colours (its photo when it has
// one) the category and who sees it, the place, the day, time, place and wall rows, the owner, the
// description and the contacts. Others open a contact (which is recorded), report the meetup or
// block its owner; the owner edits or deletes it. The page follows the document: a deleted
// meetup, or one of a user the viewer blocked or was blocked by, reads "This invite no longer
// exists."
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QVBoxLayout;

#include <optional>

#include "features/invites/domain/invite.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

namespace dorv::core {
class PageStack;
}
namespace dorv::profile {
struct ProfileContact;
}

namespace dorv::invites {

struct MeetupStyle;

// The menu's items by their values ("edit", "delete", "report", "block", "adminCancel",
// "adminBan") for the viewer's role.
QStringList meetupMenuItems(bool own, bool active, bool adminMode);

// The web map search of the place as stored: "{host}/maps/search/?api=1&query={place}", the place
// percent-encoded as one query value. The host is the setting DORV_MAP_SEARCH_URL.
QUrl meetupMapSearchUrl(const QString& place);

// The contacts a meetup's page shows: each contact whose kind is a profile contact kind, slot 0.
QList<profile::ProfileContact> meetupContactTiles(const Invite& invite);

class MeetupDetailScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit MeetupDetailScreen(QString inviteId, QWidget* parent = nullptr);
  ~MeetupDetailScreen() override;

  const QString& inviteId() const { return inviteId_; }
  // "loading", "error", "missing" or "detail".
  QString state() const;
  // The values of the menu as it would open now.
  QStringList menuItems() const;
  // Opens the menu at its button.
  void openMenu();

  static constexpr int kHeaderWithPhoto = 280;
  static constexpr int kHeaderWithoutPhoto = 200;
  static constexpr int kHeaderCollapsed = 56;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void showPlain(const QString& state, QWidget* body);
  void build();
  QWidget* buildBody();
  void addHeading(QVBoxLayout* column, const Invite& invite, const MeetupStyle& style);
  QWidget* buildInfoCard(const Invite& invite, const MeetupStyle& style);
  QWidget* buildOwnerCard(const Invite& invite);
  void addContactTiles(QVBoxLayout* column, const Invite& invite);
  void runMenuItem(const QString& item);
  void openMaps();
  void openContact(const profile::ProfileContact& contact);
  platform::async::Task<void> deleteMeetup();
  platform::async::Task<void> adminCancel();
  platform::async::Task<void> adminBan();

  QString inviteId_;
  std::optional<Invite> invite_;
  std::optional<QString> uid_;
  QString viewerName_;
  bool friend_ = false;
  bool blocked_ = false;
  bool adminMode_ = false;
  core::PageStack* pages_;
  QString built_;  // what the shown page was built from
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::invites
