// Small marks that explain or qualify what is next to them: info dots, rule badges, the marks of
// private and hidden content with the visibility explanations and switch, supporter badges and
// their ring around a profile photo, and the link from a wall's name to the wall.
#pragma once

#include "core/widgets/interaction.h"
#include "core/widgets/support_tier.h"

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorv::platform::ui {
class Switch;
}

namespace dorv::core {

// An info-outline icon (17 px, muted) that opens a dialog with the title (when given), the body
// and an "OK" button.
class InfoDot : public KeyTapDetector {
  Q_OBJECT
 public:
  explicit InfoDot(const QString& body, const QString& title = {}, QWidget* parent = nullptr);
};

// Looks like an InfoDot and calls its own tap action.
class InfoDotButton : public KeyTapDetector {
  Q_OBJECT
 public:
  explicit InfoDotButton(std::function<void()> onTap, QWidget* parent = nullptr);
};

// A field label followed by an InfoDot with the body and the same title.
class InfoTitle : public QWidget {
  Q_OBJECT
 public:
  InfoTitle(const QString& title, const QString& body, QWidget* parent = nullptr);
};

// A small chip of a route rule: icon (11 px) and label (10 px, 600) on a 7 % brand tint.
class RuleBadge : public QWidget {
  Q_OBJECT
 public:
  RuleBadge(const QString& icon, const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_, label_;
};

// The same tint as a 20 x 20 box holding the icon.
class RuleIconBox : public QWidget {
  Q_OBJECT
 public:
  explicit RuleIconBox(const QString& icon, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
};

// The grey eye-off mark of a private route; activating it explains what private means.
class PrivateRouteBadge : public KeyTapDetector {
  Q_OBJECT
 public:
  explicit PrivateRouteBadge(int iconSize = 16, QWidget* parent = nullptr);
  static void explain(QWidget* context);
};

// An amber pill "Hidden" with an eye-off icon.
class HiddenBadge : public QWidget {
  Q_OBJECT
 public:
  explicit HiddenBadge(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Opens the explanation of hidden walls or routes.
void showVisibilityInfo(QWidget* context, bool wall);

// A 32 x 32 info button that opens the visibility explanation.
class VisibilityInfoButton : public QWidget {
  Q_OBJECT
 public:
  explicit VisibilityInfoButton(bool wall, QWidget* parent = nullptr);
};

// The visibility switch at the end of the create forms.
class HideOnCreateTile : public QWidget {
  Q_OBJECT
 public:
  HideOnCreateTile(bool hidden, std::function<void(bool)> onChanged, bool forWall, bool forcedByWall,
                   QWidget* parent = nullptr);
  bool shownHidden() const { return hidden_ || forced_; }
  QString subtitle() const;
  platform::ui::Switch* switchControl() const { return switch_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool hidden_, forced_;
  QString subtitle_;
  platform::ui::Switch* switch_;
};

// A supporter badge: the tier's icon in its colour, or its image in a white circle with an outline.
class SupportTierBadge : public QWidget {
  Q_OBJECT
 public:
  SupportTierBadge(const SupportTier& tier, double size, QWidget* parent = nullptr);
  const SupportTier& tier() const { return tier_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SupportTier tier_;
  double size_;
};

// Where the badges of a ring sit around an 84 px avatar centred at (56, 56) of a 112 px square.
struct BadgeRingSlot {
  SupportTier tier;
  int count = 1;
  double angle = 0;  // radians, y downward
  QPointF topLeft;   // of the 20 px badge, in the square's coordinates
};
// The tiers of the ids (counted, unknown ids dropped), ranked by cents, highest first, with their
// places on the 120-degree arc above the avatar.
QList<BadgeRingSlot> badgeRingLayout(const QStringList& badgeIds);

// Supporter badges on an arc above an avatar; with no tier, the avatar alone.
class BadgeRingWidget : public QWidget {
  Q_OBJECT
 public:
  BadgeRingWidget(const QStringList& badgeIds, QWidget* avatar, QWidget* parent = nullptr);
  const QList<BadgeRingSlot>& ringSlots() const { return ringSlots_; }
  bool hasRing() const { return !ringSlots_.isEmpty(); }
  // The margin around the 112 px square that leaves room for badges reaching beyond it.
  static constexpr int kOverhang = 12;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<BadgeRingSlot> ringSlots_;
};

// Makes the child a link to the wall's page ("/walls/<id>"); a blank id leaves it plain.
class WallLink : public KeyTapDetector {
  Q_OBJECT
 public:
  WallLink(const QString& wallId, QWidget* child, QWidget* parent = nullptr);
  bool isLink() const { return isLink_; }

 private:
  bool isLink_ = false;
};

}  // namespace dorv::core
