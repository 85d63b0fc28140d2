// The header card of a profile: the photo inside the ring of supporter badges, the name, the line
// under it (the month of joining unless the caller gives another), the role and supporter chips,
// the bio, the figures (sends when given, followers, following) and one action at the bottom. The
// own profile and another climber's profile both show it; the caller chooses what it passes. Also
// the heading of the sections below it and the own profile's button to the editor.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/auth/user_role.h"
#include "features/auth/domain/app_user.h"

class QFont;
class QLabel;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::profile {

struct ProfileHeroInputs {
  auth::AppUser user;
  core::UserRole role = core::UserRole::climber;
  std::optional<qint64> sendCount;  // without it there is no sends figure
  std::optional<qint64> followerCount;
  std::optional<qint64> followingCount;
  std::function<void()> onFollowersTap;
  std::function<void()> onSendsTap;
  std::function<void()> onFollowingTap;
  std::optional<QString> subtitle;  // replaces the month of joining
};

namespace internal {
class HeroStat;
}

class ProfileHero final : public QWidget {
  Q_OBJECT
 public:
  // Takes `action`.
  ProfileHero(ProfileHeroInputs inputs, QWidget* action, QWidget* parent = nullptr);
  const ProfileHeroInputs& inputs() const { return inputs_; }
  // The figures as they arrive, without building the card again.
  void setCounts(std::optional<qint64> sends, std::optional<qint64> followers, std::optional<qint64> following);
  bool hasSendsFigure() const { return sends_ != nullptr; }

  // The chips as the table gives them, in order: their labels (for tests and the walk).
  QStringList chipLabels() const;
  QString subtitleText() const;
  // The initial the avatar shows without a photo: the first letter of the trimmed name upper-cased,
  // "L" for a blank name.
  static QString initialOf(const QString& displayName);
  // The name as the card writes it in `width`: at most two lines, the second cut with an
  // ellipsis when the name goes on.
  static QString nameLines(const QString& name, const QFont& font, int width);
  // The badge ids of the ring: the user's, or the tier id alone when there are none.
  static QStringList badgeIdsOf(const auth::AppUser& user);

  static constexpr int kAvatarSize = 84;
  static constexpr int kNameLines = 2;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* event) override;

 private:
  void retext();
  ProfileHeroInputs inputs_;
  QLabel* subtitle_;
  QLabel* bio_ = nullptr;
  QWidget* chipRow_ = nullptr;
  internal::HeroStat* sends_ = nullptr;
  internal::HeroStat* followers_;
  internal::HeroStat* following_;
  QStringList chipLabels_;
};

// The heading of a section below the header, with more room above than below.
class ProfileSectionTitle final : public QWidget {
  Q_OBJECT
 public:
  // The title follows the language in use.
  explicit ProfileSectionTitle(std::function<QString(const l10n::AppLocalizations&)> title, QWidget* parent = nullptr);
};

// The own profile's action: a stadium-shaped button on an accent tint with a pencil and
// "Edit profile"; it opens the editor.
class EditProfileButton final : public QWidget {
  Q_OBJECT
 public:
  explicit EditProfileButton(QWidget* parent = nullptr);
};

}  // namespace dorv::profile
