/*
 * Draws and wires the controls of the meetup form. The pill and the chip paint themselves
 * completely from their checked and focus state, so a new theme needs only a repaint, while the
 * tile is built of child widgets whose styles are set again. The preview shows either a local
 * file, which a coroutine loads, or an address, which a network image child draws. What a tap
 * means is left to the caller, through callbacks or the button signals.
 */
#include "features/invites/presentation/meetup_editor_screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/theme/theme_change.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/person_list.h"
#include "core/widgets/text_styles.h"
#include "features/invites/presentation/meetup_style.h"
#include "features/profile/presentation/contact_style.h"
#include "platform/ui/flow_layout.h"

namespace dorv::invites {

namespace {

// Fixed for the tile's box, so a label that wraps to a second line does not make the tile taller.
constexpr int kPickerTileHeight = 56;

}  // namespace

CategoryPill::CategoryPill(InviteCategory category) : category_(category) {
  setObjectName(QStringLiteral("meetupPill_") + inviteCategoryName(category));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  setFont(f);
  // The text is set only here. Its width feeds sizeHint, so a new language must also tell the
  // layout to ask for the size again.
  core::onLanguageChange(this, [this] {
    setText(meetupCategoryLabelFor(core::l10nOf(this), category_));
    setAccessibleName(text());
    updateGeometry();
  });
  core::onThemeChange(this, [this] { update(); });
}

// The offsets match sizeHint: the icon takes 18 pixels from 14, and the label starts at 38, which
// is the 14 + 24 reserved there. Change both together or the label loses room.
void CategoryPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  const MeetupStyle style = meetupStyle(category_);
  // The half pixel inset puts the 1 pixel border on whole pixels and inside the widget. At a
  // height of 40 the box is 39 high and the radius 19.5, so the ends are half circles.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double r = box.height() / 2;
  if (isChecked()) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, style.gradientFrom);
    g.setColorAt(1, style.gradientTo);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
  } else {
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.card);
  }
  p.drawRoundedRect(box, r, r);
  if (hasFocus()) {
    p.setPen(QPen(c.accent, 2));
    p.setBrush(Qt::NoBrush);
    // One more pixel inward keeps the whole 2 pixel ring inside the widget; the radius shrinks by
    // the same 1 so that the ring stays parallel to the edge.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r - 1, r - 1);
  }
  p.setPen(isChecked() ? QColor(Qt::white) : style.color);
  p.setFont(core::materialIconFont(18));
  p.drawText(QRect(14, 0, 18, height()), Qt::AlignCenter, style.icon);
  p.setPen(isChecked() ? QColor(Qt::white) : c.text);
  p.setFont(font());
  p.drawText(QRect(38, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Only the tap is connected here. The clear button starts hidden, and whoever needs it shows and
// connects it through clearButton().
PickerTile::PickerTile(const QString& name, const QString& icon, std::function<void()> onTap) {
  setObjectName(name);
  auto* content = new QWidget;
  content->setObjectName(name + QStringLiteral("Box"));
  content->setAttribute(Qt::WA_StyledBackground);
  content->setFixedHeight(kPickerTileHeight);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(14, 0, 6, 0);
  row->setSpacing(10);
  auto* glyph = new QLabel(icon);
  glyph->setFont(core::materialIconFont(20));
  core::followTextColour(glyph, &core::AppColors::accent);
  row->addWidget(glyph);
  label_ = new QLabel;
  label_->setObjectName(name + QStringLiteral("Label"));
  label_->setWordWrap(true);
  QFont f = label_->font();
  f.setPixelSize(14);
  f.setWeight(QFont::Bold);
  label_->setFont(f);
  // The text's own width is ignored, so a long place name wraps within the room the stretch gives
  // it instead of widening the tile.
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(label_, 1);
  clear_ = new QPushButton(QStringLiteral("close"));
  clear_->setObjectName(name + QStringLiteral("Clear"));
  clear_->setFont(core::materialIconFont(18));
  clear_->setFlat(true);
  clear_->setCursor(Qt::PointingHandCursor);
  clear_->hide();
  row->addWidget(clear_);
  setChild(content);
  setOnTap(std::move(onTap));
  setCursor(Qt::PointingHandCursor);
  core::onThemeChange(this, [this, content] {
    const core::AppColors c = core::AppColorsX::col(this);
    // The selector names the box by its object name, so the border and background do not spread to
    // the label and the button inside it.
    content->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                               .arg(content->objectName(), c.card.name(), c.border.name()));
    clear_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }").arg(c.textSecondary.name()));
    restyle();
  });
}

// The muted flag is kept, because a later change of theme has to pick the label's colour again.
void PickerTile::setLabel(const QString& text, bool muted) {
  label_->setText(text);
  muted_ = muted;
  restyle();
}

void PickerTile::restyle() {
  const core::AppColors c = core::AppColorsX::col(this);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, muted_ ? c.textMuted : c.text);
  label_->setPalette(pal);
}

// The label comes ready-made from the caller and is not looked up again here when the language
// changes.
ChoiceChip::ChoiceChip(const QString& name, const QString& label, std::optional<profile::ContactKind> kind,
                       QString icon)
    : kind_(kind), icon_(std::move(icon)) {
  setObjectName(name);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  setFont(f);
  setText(label);
  setAccessibleName(label);
  core::onThemeChange(this, [this] { update(); });
}

QSize ChoiceChip::sizeHint() const {
  // A badge or icon takes 22 plus a gap of 8. With one, a label 100 wide gives 12 + 30 + 100 + 14
  // = 156, and a label 500 wide is capped to give 376.
  const int lead = (kind_ || !icon_.isEmpty()) ? 22 + 8 : 0;
  // The whole label (a contact's own text is cut at kMaxText); the paint elides only what the
  // width given falls short of.
  return {12 + lead + std::min(kMaxText, fontMetrics().horizontalAdvance(text())) + 14, 38};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(isChecked() ? c.accent : c.border, isChecked() ? 1.5 : 1));
  p.setBrush(isChecked() ? core::withOpacity(c.accent, 0.12) : c.card);
  p.drawRoundedRect(box, 12, 12);
  if (hasFocus()) {
    p.setPen(QPen(c.accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
  }
  int x = 12;
  const QRectF square(x, (height() - 22) / 2.0, 22, 22);
  // A contact kind wins over an icon. Both move the text by the 30 that sizeHint counts as lead.
  if (kind_) {
    profile::paintContactBadge(p, square, profile::contactStyle(*kind_), 14);
    x += 30;
  } else if (!icon_.isEmpty()) {
    p.setPen(isChecked() ? c.accent : c.textSecondary);
    p.setFont(core::materialIconFont(18));
    p.drawText(square, Qt::AlignCenter, icon_);
    x += 30;
  }
  p.setPen(isChecked() ? c.accent : c.text);
  p.setFont(font());
  // At the hinted width of 156 with a badge, x is 42 and the room is 102, so a label of 100 is not
  // elided. The cap holds even when the layout gives the chip more width.
  const int room = std::min(kMaxText, width() - x - 12);
  p.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
             fontMetrics().elidedText(text(), Qt::ElideRight, room));
}

// A file wins over an address: with both, no network image is made. The tap callback may be empty,
// but onRemove is called unchecked and must be callable.
PhotoPreview::PhotoPreview(std::optional<QString> file, std::optional<QString> url, std::function<void()> onTap,
                           std::function<void()> onRemove)
    : onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("meetupPhotoPreview"));
  setCursor(Qt::PointingHandCursor);
  if (url && !file) {
    auto* image = new core::DorvNetworkImage(*url, this);
    image->setFit(core::ImageFit::cover);
    // Without this the image would take the clicks, and mouseReleaseEvent would not see the tap on
    // the photo.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    network_ = image;
  }
  // Created after the image, so it lies above it among the children.
  remove_ = new QPushButton(QStringLiteral("close"), this);
  remove_->setObjectName(QStringLiteral("meetupPhotoRemove"));
  remove_->setFont(core::materialIconFont(18));
  remove_->setFixedSize(32, 32);
  remove_->setCursor(Qt::PointingHandCursor);
  remove_->setStyleSheet(
      QStringLiteral("QPushButton { color: white; background: rgba(0,0,0,150); border: none; border-radius: 16px; }"));
  connect(remove_, &QPushButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
  core::onLanguageChange(remove_, [this] {
    remove_->setToolTip(core::l10nOf(remove_).profileRemovePhoto());
    remove_->setAccessibleName(core::l10nOf(remove_).profileRemovePhoto());
  });
  if (file) platform::async::detach(load(*file, lifetime_.token()));
}

// The mask rounds the corners for the network image too, since a parent's mask also clips its
// children. At a width of 320 the remove button lands at x = 280, 8 from the right edge.
void PhotoPreview::resizeEvent(QResizeEvent*) {
  if (network_) network_->setGeometry(rect());
  remove_->move(width() - remove_->width() - 8, 8);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 16, 16);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void PhotoPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The fill stands in for the photo until the file is loaded, and stays if the loaded image is
  // null.
  p.fillRect(rect(), core::AppColorsX::col(this).border);
  if (!image_.isNull()) core::paintImageFitted(p, QRectF(rect()), image_, core::ImageFit::cover);
}

void PhotoPreview::mouseReleaseEvent(QMouseEvent*) {
  if (onTap_) onTap_();
}

// The path is taken by value, so the coroutine keeps its own copy across the wait. The preview may
// be destroyed meanwhile, so the token is tested before a member is touched.
platform::async::Task<void> PhotoPreview::load(QString path, platform::async::AliveToken alive) {
  QImage image = co_await core::fileImage(path, 1200);
  if (!alive) co_return;
  image_ = image;
  update();
}

}  // namespace dorv::invites
