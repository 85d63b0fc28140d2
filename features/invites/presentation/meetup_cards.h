// The views of one meetup in a list: its card (date tile, category and time line, place, details,
// chips and photo thumbnail), the date tile, the pill badge, the owner's chip, and the section of a
// user's upcoming meetups that a profile shows. A card opens the meetup's detail page.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/invites/domain/invite.h"
#include "features/invites/presentation/meetup_style.h"
#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::invites {

inline constexpr int kCardDateTile = 58;
inline constexpr int kCardThumb = 64;
inline constexpr int kCardGap = 10;

// The colour moved towards black (on a light background) or white (on a dark one) until text in it
// reads at a contrast of at least 4.5 to 1 on `background`: the categories' bright colours stay
// recognisable and stay legible in both themes.
QColor meetupInk(const QColor& colour, const QColor& background);
// Keeps the label's text (or icon) in meetupInk of the colour on the theme's card colour, now and
// after every change of theme; `tint` is the opacity of the colour behind it, if any, and `onPage`
// measures against the page's background instead of the card's.
void followMeetupInk(QWidget* label, QColor colour, double tint = 0, bool onPage = false);

// The first letter of the trimmed name upper-cased, "?" for a blank name.
QString meetupInitialOf(const QString& name);

// A pill: the colour at 12 % behind the optional icon and the label, both in the colour (the brand
// blue reads as the theme's accent).
class MeetupBadge final : public QWidget {
  Q_OBJECT
 public:
  MeetupBadge(QString label, QColor colour, QString icon = {}, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  QColor colour() const { return colour_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor shownColour() const;
  QString label_;
  QColor colour_;
  QString icon_;
};

// The day as a tile in the category's gradient: weekday, day of the month and month, in white.
class MeetupDateTile final : public QWidget {
  Q_OBJECT
 public:
  MeetupDateTile(QDateTime day, InviteCategory category, int size, QWidget* parent = nullptr);
  // The three lines in the view's language ("EEE" upper-cased, the day, "MMM" without dots).
  QStringList lines() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QDateTime day_;
  InviteCategory category_;
  int size_;
};

// The owner's small avatar and name (as stored), not tappable.
class MeetupOwnerChip final : public QWidget {
  Q_OBJECT
 public:
  MeetupOwnerChip(const QString& name, const std::optional<QString>& photoUrl, QWidget* parent = nullptr);
  QString initial() const { return initial_; }

 private:
  QString initial_;
};

// One meetup in a list; `viewerUid` is the signed-in user (their own meetup reads "Mine").
class MeetupCard final : public QWidget {
  Q_OBJECT
 public:
  MeetupCard(Invite invite, bool showOwner, std::optional<QString> viewerUid, QWidget* parent = nullptr);
  const Invite& invite() const { return invite_; }
  // The texts the card shows, in order: the first line, the place, the details.
  QString firstLine() const;
  QString placeText() const;
  QList<MeetupBadge*> badges() const;
  bool showsOwnerChip() const;

 private:
  Invite invite_;
};

// A user's upcoming meetups under the heading "Upcoming invites"; nothing at all (no room taken)
// for an empty id, while loading, on an error and without meetups.
class UserMeetupsSection final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit UserMeetupsSection(QString userId, QWidget* parent = nullptr);
  QStringList shownIds() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QString userId_;
  QVBoxLayout* column_;
  QStringList shown_;
  std::optional<QString> viewer_;
};

}  // namespace dorv::invites
