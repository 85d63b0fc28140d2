// The views of contacts: the section of contact tiles on a profile (two tiles a row, or a muted
// note when there are none) and the single tile, which a meetup's detail also shows. A tap opens
// the contact's link in the application that handles it; a contact without a link does nothing,
// except an "other" contact, which is copied. A long press copies the trimmed text.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/profile/domain/profile_contact.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"

class QLabel;

namespace dorv::profile {

class ProfileContactTile final : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileContactTile(ProfileContact contact, std::function<void()> onOpen = {}, QWidget* parent = nullptr);
  ~ProfileContactTile() override;
  const ProfileContact& contact() const { return contact_; }
  QString caption() const;
  QString shownLabel() const;

  // What a tap and a long press do.
  void open();
  void copy();

  static constexpr std::chrono::milliseconds kLongPress{500};

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void retext();
  void elide();

  ProfileContact contact_;
  std::function<void()> onOpen_;
  QLabel* caption_;
  QLabel* label_;
  QString fullLabel_;
  bool pressed_ = false;
  bool held_ = false;
  bool focusRing_ = false;
  platform::async::ScopedTimer hold_;
  platform::async::LifetimeGuard lifetime_;
};

// The tiles in rows of two, 10 px apart; with no contacts the `emptyText` in small muted text, or
// nothing at all (the section then takes no room).
class ProfileContactsSection final : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileContactsSection(QList<ProfileContact> contacts, std::optional<QString> emptyText = std::nullopt,
                                  QWidget* parent = nullptr);
  const QList<ProfileContactTile*>& tiles() const { return tiles_; }

  static constexpr int kGap = 10;

 private:
  QList<ProfileContactTile*> tiles_;
  QLabel* empty_ = nullptr;
};

}  // namespace dorv::profile
