/*
 * Shows one competition as a card and decides where a tap on it leads. A function of the
 * competition and the user id yields the look: locked or not, and the destination if there is one.
 * The constructor builds the widgets with the look for an unknown user; each refresh derives it
 * again from the current user and sets the icon, the cursor and the tap action. The card paints
 * its own shadow and gradient, while the content and the optional photo lie above them in a
 * translucent face.
 */
#include "features/competitions/presentation/widgets/pinned_comp_card.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"

namespace dorv::competitions {

namespace {

constexpr double kCardRadius = 20;

QLabel* whiteLabel(int pixelSize, QFont::Weight weight, double opacity) {
  auto* label = new QLabel;
  // Plain text keeps markup in a competition's name or location from being interpreted.
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                           .arg(core::withOpacity(Qt::white, opacity).name(QColor::HexArgb)));
  return label;
}

// A small fully rounded label in extra bold white letters; white at 25 % without a colour.
QLabel* badge(const QString& objectName) {
  QLabel* label = whiteLabel(11, QFont::ExtraBold, 1.0);
  label->setObjectName(objectName);
  label->setContentsMargins(8, 3, 8, 3);
  return label;
}

// The style sheet set here replaces the one from whiteLabel, so the white letters have to be named
// again. Without a colour the badge darkens what lies behind it with black at 30 %.
void setBadgeColour(QLabel* label, std::optional<QColor> colour) {
  // Darker than the card behind it, so that the small white letters stay legible on every gradient.
  const QColor fill = colour.value_or(core::withOpacity(Qt::black, 0.3));
  label->setStyleSheet(
      QStringLiteral("color: white; background: %1; border-radius: 9px;").arg(fill.name(QColor::HexArgb)));
}

// The photo behind the card's content, clipped to the card's corners.
class CardPhoto final : public QWidget {
 public:
  explicit CardPhoto(const QString& url, QWidget* parent) : QWidget(parent) {
    // Lets clicks through to what lies beneath, so the photo does not swallow a tap on the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    image_ = new core::DorvCachedImage(
        url, [] { return new QWidget; }, [] { return new QWidget; }, 0, this);
    image_->setObjectName(QStringLiteral("pinnedCompPhoto"));
    auto* faded = new QGraphicsOpacityEffect(image_);
    faded->setOpacity(0.35);
    image_->setGraphicsEffect(faded);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The image is in no layout, so its size and the rounded mask are both renewed on each resize;
    // a mask left from a smaller size would cut the photo off.
    image_->setGeometry(rect());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }

 private:
  core::DorvCachedImage* image_;
};

// The card's content over its gradient; the photo, when there is one, fills it from behind.
class CardFace final : public QWidget {
 public:
  explicit CardFace(const std::optional<QString>& photoUrl) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Created before the layout adds the card's content, and so the lowest of the siblings: Qt
    // stacks later children above earlier ones. A missing or empty url leaves the gradient bare.
    if (photoUrl && !photoUrl->isEmpty()) photo_ = new CardPhoto(*photoUrl, this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (photo_) photo_->setGeometry(rect());
  }

 private:
  QWidget* photo_ = nullptr;
};

}  // namespace

PinnedCompLook pinnedCompLook(const CompetitionEntity& comp, const std::optional<QString>& uid) {
  PinnedCompLook look;
  // An organizer who is also listed as a spectator does not count as one, and nobody is a
  // spectator without a user id.
  look.spectator = uid && !uid->isEmpty() && comp.spectatorIds.contains(*uid) && !comp.isOrganizer(*uid);
  look.running = comp.status == CompetitionStatus::running;
  // A spectator may open the card in every status, others only while the competition runs. A
  // scheduled competition is thus locked and without a destination for a climber, but leads a
  // spectator to the watch location.
  look.locked = !look.running && !look.spectator;
  if (look.spectator) {
    look.destination = core::compWatchLocation(comp.id);
  } else if (look.running) {
    look.destination = core::compGateLocation(comp.id);
  }
  return look;
}

PinnedCompCard::PinnedCompCard(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), competition_(std::move(competition)) {
  setObjectName(QStringLiteral("pinnedCompCard_") + competition_.id);
  // No user has been read yet; this look serves until the first refresh.
  look_ = pinnedCompLook(competition_, std::nullopt);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 12);  // the gap between stacked cards

  auto* face = new CardFace(competition_.photoUrl);
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(14);

  auto* trophy = new core::MaterialIcon(QStringLiteral("emoji_events"), 24, Qt::white);
  trophy->setFixedSize(44, 44);
  trophy->setAlignment(Qt::AlignCenter);
  trophy->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                            .arg(core::withOpacity(Qt::white, 0.2).name(QColor::HexArgb)));
  row->addWidget(trophy, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* badges = new QHBoxLayout;
  badges->setSpacing(6);
  titleBadge_ = badge(QStringLiteral("pinnedCompTitleBadge"));
  setBadgeColour(titleBadge_, std::nullopt);
  statusBadge_ = badge(QStringLiteral("pinnedCompStatusBadge"));
  setBadgeColour(statusBadge_, competition_.status == CompetitionStatus::running
                                   ? std::optional<QColor>(QColor::fromRgba(kCompDeepGreen))
                                   : std::nullopt);
  badges->addWidget(titleBadge_);
  badges->addWidget(statusBadge_);
  badges->addStretch(1);
  column->addLayout(badges);
  name_ = whiteLabel(17, QFont::Bold, 1.0);
  name_->setObjectName(QStringLiteral("pinnedCompName"));
  name_->setMinimumWidth(0);
  // The label's own width is ignored, so a long name cannot stretch the card; the tooltip holds
  // the name as well.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(name_);
  location_ = whiteLabel(13, QFont::Normal, 0.85);
  location_->setObjectName(QStringLiteral("pinnedCompLocation"));
  location_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A hidden label takes no space in the column, so a card without a location shows no gap there.
  location_->setVisible(!competition_.location.isEmpty());
  column->addWidget(location_);
  row->addLayout(column, 1);

  trailing_ = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, Qt::white);
  trailing_->setObjectName(QStringLiteral("pinnedCompTrailing"));
  row->addWidget(trailing_, 0, Qt::AlignVCenter);

  tap_ = new core::KeyTapDetector(face);
  tap_->setObjectName(QStringLiteral("pinnedCompTap"));
  tap_->setRingRadius(kCardRadius);
  outer->addWidget(tap_);

  core::onLanguageChange(this, [this] { updateTexts(); });
  core::onThemeChange(this, [this] { update(); });
  updateTexts();
}

void PinnedCompCard::refresh(platform::state::WidgetRef& ref) {
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  look_ = pinnedCompLook(competition_, user ? std::optional<QString>(user->uid) : std::nullopt);
  trailing_->setText(look_.locked ? QStringLiteral("lock") : QStringLiteral("chevron_right"));
  tap_->setCursor(look_.destination ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (look_.destination) {
    // The action keeps its own copy of the destination, since look_ may change, and looks up the
    // router at the time of the tap; without a router nothing happens.
    tap_->setOnTap([this, to = *look_.destination] {
      if (platform::router::Router* router = platform::router::Router::of(this)) router->push(to);
    });
  } else {
    // Clears the action of an earlier refresh, which would otherwise stay when the user changes
    // and the card becomes locked.
    tap_->setOnTap({});
  }
  update();
}

void PinnedCompCard::updateTexts() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  titleBadge_->setText(l.compTitle());
  switch (competition_.status) {
    case CompetitionStatus::scheduled:
      statusBadge_->setText(l.compPreparing());
      statusBadge_->show();
      break;
    case CompetitionStatus::running:
      statusBadge_->setText(l.compRunning());
      statusBadge_->show();
      break;
    case CompetitionStatus::finished:
    case CompetitionStatus::migrated:
      statusBadge_->hide();
      break;
  }
  // Label and tooltip share the one censored text, so that hovering does not reveal the uncensored
  // name.
  const QString name = core::CensorContext::censor(this, competition_.name);
  name_->setText(name);
  name_->setToolTip(core::plainToolTip(name));
  location_->setText(competition_.location);
}

void PinnedCompCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Painting follows the box of tap_, not the whole widget, so the 12 px margin below stays free
  // for the shadow, which reaches 6 px down.
  const QRectF box = QRectF(tap_->geometry());
  // The soft shadow: muted on a locked card, the accent otherwise.
  const QColor shadow = look_.locked ? core::AppColorsX::col(this).textMuted : QColor::fromRgba(kCompBlue);
  // Each layer grows by i on all sides and sits 3 px lower: with i = 3 the top edge is level with
  // the card and the bottom is 6 px below it. At 8 % each they add up to about 22 % where all
  // three overlap.
  for (int i = 3; i >= 1; --i) {
    QPainterPath spread;
    spread.addRoundedRect(box.adjusted(-i, -i + 3, i, i + 3), kCardRadius + i, kCardRadius + i);
    p.fillPath(spread, core::withOpacity(shadow, 0.24 / 3));
  }
  QLinearGradient gradient(box.topLeft(), box.bottomRight());
  if (look_.locked) {
    gradient.setColorAt(0, QColor::fromRgba(kPinnedLockedFrom));
    gradient.setColorAt(1, QColor::fromRgba(kPinnedLockedTo));
  } else {
    gradient.setColorAt(0, QColor::fromRgba(kPinnedCardFrom));
    gradient.setColorAt(1, QColor::fromRgba(kPinnedCardTo));
  }
  QPainterPath path;
  path.addRoundedRect(box, kCardRadius, kCardRadius);
  p.fillPath(path, gradient);
  // The grey of a locked card is dimmed further, so that its white texts stay legible.
  if (look_.locked) p.fillPath(path, core::withOpacity(Qt::black, 0.3));
}

}  // namespace dorv::competitions
