/*
 * Draws contacts as tappable cards and lays them out two to a row. A tile's label is fixed at
 * construction, while its caption is looked up again in retext() so that it follows the language;
 * both are then cut to the present width by elide(). Mouse input runs through a small press state
 * shared by the press handler, the hold timer and the release handler, which ends in either open()
 * or copy(). Keys go straight to open(). The section builds its content once, in its constructor.
 */
#include "features/profile/presentation/profile_contacts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/text_styles.h"
#include "features/profile/presentation/contact_style.h"
#include "l10n/app_localizations.h"
#include "platform/device/clipboard.h"
#include "platform/device/haptics.h"
#include "platform/device/url_launcher.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/note_host.h"

namespace dorv::profile {

namespace {

constexpr int kBadgeSide = 40;
constexpr int kBadgeIcon = 22;
constexpr int kTilePadding = 12;
constexpr double kTileRadius = 16;
constexpr int kCaptionPixels = 12;
constexpr int kLabelPixels = 15;

}  // namespace

// The two labels are ordinary child widgets, while the card, its border and the badge are drawn by
// paintEvent() beneath them. A change of the margins here therefore has to be matched there.
ProfileContactTile::ProfileContactTile(ProfileContact contact, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), contact_(std::move(contact)), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("contactTile"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  // The left margin keeps the texts clear of the painted badge: 12 padding + 40 badge + 10 gap =
  // 62 px.
  row->setContentsMargins(kTilePadding + kBadgeSide + 10, kTilePadding, kTilePadding, kTilePadding);
  row->setSpacing(0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  caption_ = core::themedLabel(kCaptionPixels, QFont::Medium, &core::AppColors::textSecondary);
  caption_->setObjectName(QStringLiteral("contactCaption"));
  label_ = core::themedLabel(kLabelPixels, QFont::Bold, &core::AppColors::text);
  label_->setObjectName(QStringLiteral("contactLabel"));
  // A minimum width of 1 lets the layout squeeze the labels below the width of their text; without
  // it a long address would widen the tile instead of being elided.
  label_->setMinimumWidth(1);
  caption_->setMinimumWidth(1);
  texts->addWidget(caption_);
  texts->addWidget(label_);
  row->addLayout(texts, 1);
  // 40 + 2 * 12 = 64 px, so the badge keeps its padding above and below even if the two text lines
  // are lower.
  setMinimumHeight(kBadgeSide + 2 * kTilePadding);
  // The uncut label is kept apart from the widget's text, because the widget may hold a shortened
  // form.
  fullLabel_ = contact_.label();
  core::onLanguageChange(this, [this] { retext(); });
  core::onThemeChange(this, [this] { update(); });
}

// Ends the lifetime first, so a hold callback that still has a token sees it and leaves the
// members alone.
ProfileContactTile::~ProfileContactTile() { lifetime_.end(); }

// Kinds without a case of their own take the service name from their style, which is not looked up
// in the catalogue.
QString ProfileContactTile::caption() const {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  switch (contact_.kind) {
    case ContactKind::climbSite:
      return l.profileClimbSiteTile();
    case ContactKind::phone:
      return l.phoneNumber();
    case ContactKind::website:
      return l.profileWebsite();
    case ContactKind::other:
      return l.profileContactOther();
    default:
      return contactStyle(contact_.kind, contact_.slot).serviceName;
  }
}

QString ProfileContactTile::shownLabel() const { return fullLabel_; }

// The accessible name is built before elide() runs, while the caption widget still holds its full
// text, so screen readers get neither part shortened.
void ProfileContactTile::retext() {
  caption_->setText(caption());
  setAccessibleName(caption_->text() + QStringLiteral(": ") + fullLabel_);
  elide();
}

// Both texts are cut afresh from their full form, not from what is displayed, so a tile that grows
// wider gets its letters back. The width is held at 1 or more for a label that has not been laid
// out yet.
void ProfileContactTile::elide() {
  const int width = std::max(1, label_->width());
  label_->setText(label_->fontMetrics().elidedText(fullLabel_, Qt::ElideRight, width));
  caption_->setText(caption_->fontMetrics().elidedText(caption(), Qt::ElideRight, std::max(1, caption_->width())));
}

// Without a link there is no haptic and no callback; an "other" contact goes to copy(), which
// gives its own haptic. With a link, the callback runs before the launch is started.
void ProfileContactTile::open() {
  const std::optional<QUrl> link = contact_.uri();
  if (!link) {
    if (contact_.kind == ContactKind::other) copy();
    return;
  }
  core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
  if (onOpen_) onOpen_();
  // Whether an application took the link is not shown.
  platform::async::detach(core::appUrlLauncher().launch(*link));
}

void ProfileContactTile::copy() {
  core::hapticsOf(this)->perform(platform::device::HapticCue::mediumImpact);
  core::clipboardOf(platform::state::ProviderScope::containerOf(this))->writeText(contact_.value.trimmed());
  // The text is on the clipboard by now; a tile that is not on screen just skips the note.
  if (!isVisible()) return;
  // Dismisses the note on display first, so that repeated copies do not have to wait behind it.
  platform::ui::NoteHost::of(this)->dismiss();
  core::showDorvNote(this, core::l10nOf(this).profileContactCopied());
}

void ProfileContactTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors colors = core::AppColorsX::col(this);
  // Half a pixel inwards puts the centre of the 1 px border on the middle of the edge pixels, so
  // the line is not cut off at the widget's edge.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(card, kTileRadius, kTileRadius);
  p.fillPath(path, pressed_ ? colors.border : colors.card);
  p.setPen(QPen(focusRing_ ? colors.accent : colors.border, focusRing_ ? 2.0 : 1.0));
  p.drawPath(path);
  // The badge stays centred when the row makes the tile taller: at a height of 80 its top is (80 -
  // 40) / 2 = 20.
  const QRectF badge(kTilePadding, (height() - kBadgeSide) / 2.0, kBadgeSide, kBadgeSide);
  paintContactBadge(p, badge, contactStyle(contact_.kind, contact_.slot), kBadgeIcon);
}

// Starts the 500 ms hold. If it fires, it clears pressed_ and copies, so a release at 600 ms finds
// no press and opens nothing; a release at 200 ms cancels it and counts as a tap.
void ProfileContactTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  held_ = false;
  update();
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  hold_ = platform::async::ScopedTimer(scheduler, scheduler.after(kLongPress, [this, alive = lifetime_.token()] {
    if (!alive || !pressed_) return;
    held_ = true;
    pressed_ = false;
    update();
    copy();
  }));
  event->accept();
}

void ProfileContactTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  hold_.cancel();
  // Letting go outside the tile drops the tap. The result is stored before the flags are reset,
  // and open() comes last, when the tile is back in its resting state.
  const bool tap = pressed_ && !held_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  held_ = false;
  update();
  event->accept();
  if (tap) open();
}

void ProfileContactTile::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      event->accept();
      open();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void ProfileContactTile::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The ring is for keyboard users: focus gained by a click or from code leaves it off.
  focusRing_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
}

void ProfileContactTile::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  focusRing_ = false;
  update();
}

void ProfileContactTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  elide();
}

// Three outcomes: tiles for a non-empty list, a note for an empty list with a text, and otherwise
// a hidden widget, which a parent layout leaves out.
ProfileContactsSection::ProfileContactsSection(QList<ProfileContact> contacts, std::optional<QString> emptyText,
                                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("profileContactsSection"));
  if (contacts.isEmpty()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!emptyText) {
      hide();
      return;
    }
    empty_ = core::themedLabel(13, QFont::Normal, &core::AppColors::textMuted);
    empty_->setObjectName(QStringLiteral("profileContactsEmpty"));
    empty_->setWordWrap(true);
    empty_->setText(*emptyText);
    column->addWidget(empty_);
    return;
  }
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(kGap);
  grid->setVerticalSpacing(kGap);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  for (int i = 0; i < contacts.size(); ++i) {
    // Tiles here get no open callback. They go in row by row: index 3 lands in row 3 / 2 = 1,
    // column 3 % 2 = 1.
    auto* tile = new ProfileContactTile(contacts.at(i), {}, this);
    tiles_.append(tile);
    grid->addWidget(tile, i / 2, i % 2);
  }
}

}  // namespace dorv::profile
