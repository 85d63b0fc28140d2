/*
 * Draws three pieces of the wizard: the autosave indicator, the numbered step markers and the
 * tappable image tile. The indicator and the markers keep the last state or step handed to them
 * and redraw on a setter call, a theme change or a language change. The tile holds one child
 * inside a tap detector and swaps it when the shown file or address changes: a dashed placeholder
 * for no image, otherwise a picture. The picture loads asynchronously, paints a plain fill until
 * the image arrives and then has its surroundings laid out again, since its height may depend on
 * the image.
 */
#include "features/competitions/presentation/organizer/create_comp_wizard_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/form_page.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"

namespace dorv::competitions {

namespace async = platform::async;
using SaveState = CreateCompWizardController::SaveState;

namespace {

constexpr int kDotSide = 28;
const QColor kWizardBlue = QColor::fromRgba(kCompBlue);
const QColor kWizardRed = QColor::fromRgba(kCompRed);

// Chooses the red by the background's lightness on Qt's 0 to 255 scale: a background of 30 gets
// kWizardRed, one of 240 the variant for light themes.
QColor wizardRed(const QWidget* w) {
  return core::AppColorsX::col(w).background.lightness() < 128 ? kWizardRed : QColor::fromRgba(kWizardRedOnLight);
}

// A picture filling its box (or, adaptive, at its own ratio within 0.4..3.0) with a blue border.
class TilePicture final : public QWidget {
 public:
  TilePicture(int height, bool adaptive) : height_(height), adaptive_(adaptive) {
    // An adaptive picture gets only a lower bound, so its height can follow its width; otherwise
    // the height is fixed.
    setMinimumHeight(adaptive ? 60 : height);
    if (!adaptive) setFixedHeight(height);
  }
  // A tile can replace its picture while a load is still running. Ending the guard lets run() see
  // that the widget is gone before it touches a member.
  ~TilePicture() override { lifetime_.end(); }
  void load(const QString& file, const QString& url) { async::detach(run(file, url)); }
  bool hasHeightForWidth() const override { return adaptive_; }
  int heightForWidth(int width) const override {
    // Until an image is there, and after a failed load, the configured height stands in.
    if (!adaptive_ || image_.isNull()) return height_;
    // A 1600x800 image has ratio 2.0 and is 160 high at width 320. A 100x1000 one would have 0.1,
    // is held at 0.4 and becomes 800 high, with the excess cropped in painting.
    const double ratio = std::clamp(double(image_.width()) / std::max(1, image_.height()), 0.4, 3.0);
    return int(width / ratio);
  }
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The border pen is 2 wide and centred on this edge, so an inset of 1 keeps the whole stroke
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(box, 16, 16);
    p.setClipPath(clip);
    if (!image_.isNull()) {
      // Scales the image to cover the box and centres it. A 200x200 image in a 300x100 box becomes
      // 300x300, and the clip cuts off 100 above and below.
      const QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                          scaled.height());
      p.drawImage(target, image_);
    } else {
      p.fillRect(box, core::AppColorsX::col(this).border);
    }
    // With the clip still on, the outer half of the border would be cut away.
    p.setClipping(false);
    p.setPen(QPen(kWizardBlue, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 16, 16);
  }

 private:
  // The strings are taken by value because the coroutine outlives the call to load(); references
  // could dangle after the first suspension.
  async::Task<void> run(QString file, QString url) {
    const async::AliveToken alive = lifetime_.token();
    core::ImageLoader* loader = co_await loader_.resolve(this, alive);
    if (!alive) co_return;
    QImage image;
    try {
      // A local file takes precedence; the address is used only when the file path is empty.
      async::Task<QImage> loading = file.isEmpty() ? loader->load(QUrl(url), 0) : core::fileImage(file);
      image = co_await loading;
    } catch (...) {
      // A failed load ends as a null image, which paints as the plain fill and keeps the
      // configured height.
      image = QImage();
    }
    // The widget may have been destroyed during the load, so this test must come before any member
    // is used.
    if (!alive) co_return;
    image_ = image;
    updateGeometry();
    core::relayoutUp(this);
    update();
  }
  int height_;
  bool adaptive_;
  QImage image_;
  core::ViewImageLoader loader_;
  async::LifetimeGuard lifetime_;
};

// The empty tile: the icon and a bold "+" on a dashed box.
class TileEmpty final : public QWidget {
 public:
  TileEmpty(int height, const QString& icon) {
    setFixedHeight(height);
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    auto* glyph = new core::MaterialIcon(icon, 32, QColor());
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    QLabel* plus = core::themedLabel(20, QFont::Bold, &core::AppColors::textSecondary);
    plus->setText(QStringLiteral("+"));
    plus->setAlignment(Qt::AlignCenter);
    column->addWidget(plus, 0, Qt::AlignHCenter);
    core::onThemeChange(glyph, [glyph] { glyph->setColor(core::AppColorsX::col(glyph).textSecondary); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    p.setBrush(c.card);
    QPen pen(c.border, 1.5, Qt::DashLine);
    p.setPen(pen);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
  }
};

}  // namespace

// ----- the save indicator

CompSaveIndicator::CompSaveIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("compSaveIndicator"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 12, 0);
  row->setSpacing(6);
  icon_ = new core::MaterialIcon(QStringLiteral("cloud_upload"), 16, QColor());
  label_ = new QLabel;
  label_->setObjectName(QStringLiteral("compSaveIndicatorText"));
  row->addWidget(icon_);
  row->addWidget(label_);
  core::onThemeChange(this, [this] { restyle(); });
  core::onLanguageChange(this, [this] { restyle(); });
  setState(SaveState::idle);
}

void CompSaveIndicator::setState(SaveState state) {
  state_ = state;
  restyle();
}

// isHidden() reports this widget's own flag, not whether it is on screen, so the text can be read
// before the parent is shown.
QString CompSaveIndicator::text() const { return isHidden() ? QString() : label_->text(); }

void CompSaveIndicator::restyle() {
  setVisible(state_ != SaveState::idle);
  // The label keeps its previous text when idle, which is why text() checks for hiding first.
  if (state_ == SaveState::idle) return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  QColor colour = c.textSecondary;
  QString icon;
  QString text;
  switch (state_) {
    case SaveState::idle:
      return;
    case SaveState::saving:
      icon = QStringLiteral("cloud_upload");
      text = l.compSaving();
      break;
    case SaveState::saved:
      icon = QStringLiteral("cloud_done");
      text = l.compDraftSaved();
      break;
    case SaveState::failed:
      icon = QStringLiteral("cloud_off");
      text = l.compDraftSaveFailed();
      colour = wizardRed(this);
      break;
  }
  icon_->setText(icon);
  icon_->setColor(colour);
  label_->setText(text);
  QFont f = label_->font();
  f.setPixelSize(12);
  label_->setFont(f);
  QPalette p = label_->palette();
  p.setColor(QPalette::WindowText, colour);
  label_->setPalette(p);
}

// ----- the step markers

CompStepDots::CompStepDots(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("compStepDots"));
  // The circles span 2 to 30 and the titles 34 to 52, which fits into 54. Changing the offsets in
  // paintEvent means changing this sum too.
  setFixedHeight(kDotSide + 26);
  core::onThemeChange(this, [this] { update(); });
  core::onLanguageChange(this, [this] { update(); });
}

// The step counts from zero: 1 marks the first two circles as reached and colours the line between
// them.
void CompStepDots::setStep(int step) {
  step_ = step;
  update();
}

void CompStepDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QStringList titles{l.compStep1Title(), l.compStep2Title(), l.compStep3Title()};
  // At width 300 each slot is 100 wide, the centres lie at 50, 150 and 250, and the first line
  // runs from 70 to 130, leaving a gap of 6 beside each circle.
  const double slot = width() / 3.0;
  for (int i = 0; i < 3; ++i) {
    const QPointF centre(slot * i + slot / 2, kDotSide / 2.0 + 2);
    const bool reached = i <= step_;
    if (i < 2) {
      p.setPen(QPen(i < step_ ? kWizardBlue : c.border, 2));
      p.drawLine(QPointF(centre.x() + kDotSide / 2.0 + 6, centre.y()),
                 QPointF(centre.x() + slot - kDotSide / 2.0 - 6, centre.y()));
    }
    p.setPen(reached ? Qt::NoPen : QPen(c.border, 1.5));
    p.setBrush(reached ? kWizardBlue : c.card);
    p.drawEllipse(centre, kDotSide / 2.0, kDotSide / 2.0);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(reached ? QColor(Qt::white) : c.textSecondary);
    p.drawText(QRectF(centre.x() - kDotSide / 2.0, centre.y() - kDotSide / 2.0, kDotSide, kDotSide), Qt::AlignCenter,
               QString::number(i + 1));
    f.setPixelSize(12);
    f.setWeight(reached ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(reached ? c.text : c.textSecondary);
    p.drawText(QRectF(slot * i, kDotSide + 6, slot, 18), Qt::AlignHCenter | Qt::AlignTop, titles[i]);
  }
}

// ----- the image tile

CompImagePickerTile::CompImagePickerTile(int height, QString icon, bool adaptive, std::function<void()> onTap,
                                         QWidget* parent)
    : QWidget(parent), height_(height), icon_(std::move(icon)), adaptive_(adaptive) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tap = new core::KeyTapDetector(nullptr, std::move(onTap));
  tap->setCursor(Qt::PointingHandCursor);
  tap->setRingRadius(16);
  tap_ = tap;
  layout->addWidget(tap_);
  // Builds the placeholder at once; tap_ must already be set, because setImage puts the child into
  // it.
  setImage(std::nullopt, std::nullopt);
}

void CompImagePickerTile::setImage(const std::optional<QString>& file, const std::optional<QString>& url) {
  const QString f = file.value_or(QString());
  // A file hides the address, so a change of address under a chosen file does not rebuild the
  // tile.
  const QString u = f.isEmpty() ? url.value_or(QString()) : QString();
  // Repeated calls with the same image keep the loaded picture. built_ lets the very first call
  // through, when both remembered strings are still empty and would match.
  if (built_ && f == shownFile_ && u == shownUrl_) return;
  built_ = true;
  shownFile_ = f;
  shownUrl_ = u;
  // The detector deletes the child it replaces.
  auto* tap = static_cast<core::KeyTapDetector*>(tap_);
  if (f.isEmpty() && u.isEmpty()) {
    tap->setChild(new TileEmpty(height_, icon_));
  } else {
    auto* picture = new TilePicture(height_, adaptive_);
    // The name is read when the picture is built, so the tile's object name has to be set before
    // an image is.
    picture->setObjectName(objectName() + QStringLiteral("Picture"));
    picture->load(f, u);
    tap->setChild(picture);
  }
  core::relayoutUp(this);
}

}  // namespace dorv::competitions
