// The climbers of the community with a search field ("/users"). The directory is filtered at
// once on every keystroke; 350 ms after the last one the trimmed text also searches the backend
// for users beyond the directory's first 300. Users hidden by the content shield are left out.
#pragma once

#include <QList>
#include <QString>

#include "features/auth/domain/app_user.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace dorv::platform::ui {
class LazyList;
}

namespace dorv::core {
class ContentShield;
}

namespace dorv::users {

using auth::AppUser;

// What the screen lists before the shield: the directory unchanged for an empty query; else the
// directory users whose lower-cased name or e-mail contains the lower-cased query (not trimmed),
// then the remote users passing the same test not yet present, sorted by lower-cased name.
QList<AppUser> filterUsers(const QList<AppUser>& directory, const QList<AppUser>& remote, const QString& query);

class UsersScreen final : public platform::state::ConsumerWidget {
 public:
  static constexpr int kDebounceMs = 350;

  explicit UsersScreen(QWidget* parent = nullptr);
  ~UsersScreen() override;

  const QString& query() const { return query_; }
  const QString& searchQuery() const { return searchQuery_; }
  // The uids listed now, in order.
  QStringList listedUids() const;
  // How many rows were built since the screen opened (rows are built lazily, as they come into view).
  int rowsBuilt() const { return rowsBuilt_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void onText(const QString& text);
  void setQuery(const QString& text);

  QLineEdit* search_;
  QStackedLayout* stack_;
  QWidget* loader_;
  QWidget* errorHolder_;
  QLabel* empty_;
  platform::ui::LazyList* list_;
  int rowsBuilt_ = 0;
  QList<AppUser> shown_;
  QString query_, searchQuery_;
  platform::async::ScopedTimer debounce_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::users
