// The friends picker of the route forms: a bottom sheet that offers the people the signed-in user
// follows or who follow them, searched by name, refuses a person who has blocked co-authorship
// with the route's owner, and leads to the own friend QR code and to the QR scanner.
//
// The sheet lives on the window's overlay above the session's provider scope, so it reads the
// caller's container through a handle and listens to it (nothing is read once it is gone).
//
//   std::optional<core::AuthorRef> who = co_await showCoAuthorPicker(this, ownerId, leaveOut);
#pragma once

#include "core/utils/name_utils.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace dorv::routes {
class RouteRepository;
}  // namespace dorv::routes

namespace dorv::routes::editor {

// The repository the picker asks whether a person refuses co-authorship with the route's owner:
// none by itself (a choice then fails as a check that could not be made). The routes feature binds
// it to its route repository for every session's container (register_routes.cpp).
extern const platform::state::Provider<std::shared_ptr<RouteRepository>> coAuthorRepositoryProvider;

// One offered person: avatar, capitalised name, supporter badge and an add icon; nothing until
// the user's document is loaded, when it is missing, or when the name does not match the search.
class CoAuthorFriendRow : public QWidget {
  Q_OBJECT
 public:
  // `searchKey` is trimmed and lower-cased; `onTap` gets the display name as stored.
  CoAuthorFriendRow(platform::state::ProviderContainer* container, QString uid, QString searchKey,
                    std::function<void(QString name)> onTap, QWidget* parent = nullptr);
  ~CoAuthorFriendRow() override;
  const QString& uid() const { return uid_; }
  // Whether the row shows (its user is loaded and matches the search).
  bool shown() const { return shown_; }
  QString shownName() const { return shownName_; }
  void setSearchKey(QString key);
  void tap();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Listening;
  void sync();
  void applySearch();
  QString uid_;
  QString searchKey_;
  std::function<void(QString)> onTap_;
  bool loaded_ = false;
  bool shown_ = false;
  bool pressed_ = false;
  QString shownName_;
  QString storedName_;
  QWidget* body_ = nullptr;
  platform::state::ContainerHandle container_;
  std::unique_ptr<Listening> listening_;
  platform::async::LifetimeGuard lifetime_;
};

// The sheet's content. `onClose` closes the sheet with a person or none.
class CoAuthorPickerSheet : public QWidget {
  Q_OBJECT
 public:
  CoAuthorPickerSheet(platform::state::ProviderContainer* container, QString ownerId, QSet<QString> leaveOut,
                      std::function<void(std::optional<core::AuthorRef>)> onClose, QWidget* parent = nullptr);
  ~CoAuthorPickerSheet() override;

  // The refusal check; by default coAuthorRepositoryProvider of the container.
  void setRepository(std::shared_ptr<RouteRepository> repository) { repository_ = std::move(repository); }

  QLineEdit* searchField() const { return search_; }
  // The red line under the search field (empty when none).
  QString errorText() const;
  bool busy() const { return busy_; }
  // The rows built for the current candidates, in order.
  QList<CoAuthorFriendRow*> rows() const { return rows_; }
  // The ids offered now (before the search), in order.
  const QStringList& offered() const { return offered_; }
  // The text in place of the list: the failure or the empty list (empty when there is a list or
  // while the lists load).
  // The text the placeholder shows now (it follows a change of language).
  QString placeholderText() const;
  bool loading() const { return loading_; }

  platform::async::Task<void> choose(QString uid, QString name);
  void showMyQr();
  void scan();

 private:
  struct Listening;
  void sync();
  void setError(std::optional<QString> text);
  void rebuildRows(const QStringList& offered);
  void showPlaceholder(QWidget* placeholder, const QString& text);
  void applySearch();
  void close(std::optional<core::AuthorRef> picked);

  QString ownerId_;
  QSet<QString> leaveOut_;
  std::function<void(std::optional<core::AuthorRef>)> onClose_;
  std::shared_ptr<RouteRepository> repository_;
  bool busy_ = false;
  bool loading_ = false;
  bool closed_ = false;
  QStringList offered_;
  QList<CoAuthorFriendRow*> rows_;
  QLineEdit* search_;
  QLabel* error_;
  QWidget* listHost_;
  QVBoxLayout* list_;
  QWidget* placeholder_ = nullptr;
  QString placeholderText_;
  platform::state::ContainerHandle container_;
  std::unique_ptr<Listening> listening_;
  platform::async::LifetimeGuard lifetime_;
};

// Opens the picker as a bottom sheet over `context`; completes with the picked person, or none.
platform::async::Task<std::optional<core::AuthorRef>> showCoAuthorPicker(QWidget* context, QString ownerId,
                                                                         QSet<QString> leaveOut);

}  // namespace dorv::routes::editor
