/*
 * Builds the content that shows a route's link as text and as a QR code and copies it when either
 * is activated. showRouteQrSheet first starts a detached short-link write if a database is at
 * hand, then builds the widget, gives it the opening page's haptics and clipboard and passes it to
 * the modal sheet. Both tap targets end in copyLink, which sets copied_ and arms a timer that
 * clears it again. applyState turns that flag, the theme and the language into texts and colours,
 * so state changes set the flag first and call it afterwards.
 */
#include "features/routes/presentation/share/route_qr_sheet.h"

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/docdb_short_link_store.h"
#include "core/utils/short_links.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/qr_view.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/routes_style.h"
#include "l10n/app_localizations.h"
#include "core/providers/device_providers.h"
#include "platform/device/clipboard.h"
#include "platform/device/haptics.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/modal_sheet.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace dorv::routes {

namespace {

// Mixes each channel in a straight line, alpha included: t = 0 gives a and t = 1 gives b. From an
// opaque colour to one of alpha 0.12, t = 0.5 gives alpha 0.56. Callers keep t between 0 and 1.
QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The write outlives the sheet: the store rides in the coroutine's frame.
platform::async::Task<void> writeShortLink(std::shared_ptr<core::DocdbShortLinkStore> store, QString grade,
                                           QString routeId, QString routeName, QString wallId) {
  // The parameters are taken by value because the caller detaches this coroutine and returns; a
  // reference would dangle once it suspends.
  core::ShortLinkService service(*store);
  try {
    co_await service.ensureRouteShortLink(grade, routeId, routeName, wallId);
  } catch (...) {
    // Refused or failed: the link on the sheet is still right, an earlier or later share makes it
    // resolvable.
  }
}

}  // namespace

// The link as a pill: icon, the display link cut to its width, and the copy chip at the end.
class RouteQrSheet::LinkPill final : public QWidget {
 public:
  // Builds the children without texts or final colours; setLink and setState supply those.
  explicit LinkPill(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("routeQrLinkPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    icon = new core::MaterialIcon(QStringLiteral("link"), 20, QColor());
    row->addWidget(icon);
    text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("routeQrLink"));
    text->setTextFormat(Qt::PlainText);
    text->setMinimumWidth(40);
    // The label's own width hint is ignored, so a long link cannot widen the sheet. The stretch of
    // 1 gives it the width the icon and chip leave over, and elide() cuts the text to that.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = text->font();
    f.setPixelSize(14);  // 13.5 pt bold, rounded to whole pixels
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    text->setFont(f);
    row->addWidget(text, 1);
    chip = new QWidget;
    chip->setObjectName(QStringLiteral("routeQrChip"));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 6, 12, 6);
    chipRow->setSpacing(5);
    chipIcon = new core::MaterialIcon(QStringLiteral("content_copy"), 15, QColor());
    chipRow->addWidget(chipIcon);
    chipLabel = new QLabel;
    chipLabel->setTextFormat(Qt::PlainText);
    chipLabel->setObjectName(QStringLiteral("routeQrCopyLabel"));
    QFont cf = chipLabel->font();
    cf.setPixelSize(12);
    cf.setBold(true);
    chipLabel->setFont(cf);
    chipRow->addWidget(chipLabel);
    // The chip is a plain QWidget, so the pill watches its events and paints its rounded fill in
    // eventFilter.
    chip->installEventFilter(this);
    row->addWidget(chip);
    blend_ = new platform::ui::Animation(this);
    // Every step of the animation repaints the pill, because paintEvent reads the current blend
    // value.
    connect(blend_, &platform::ui::Animation::valueChanged, this, [this](double) { update(); });
  }
  // The uncut link stays in full_, so a pill that grows wider can show more of it again.
  void setLink(const QString& link) {
    full_ = link;
    elide();
  }
  // The blend starts from its present value, so a reversal halfway does not jump: at 0.6, leaving
  // the copied state runs from 0.6 to 0. With an unchanged target the animation is left alone, so
  // a theme change does not restart it. Only the pill's fill and border fade; icons, texts and
  // chip switch at once.
  void setState(bool copied, const core::AppColors& c) {
    const double target = copied ? 1 : 0;
    if (blend_->target() != target) blend_->start(blend_->value(), target, kPillBlendMs);
    colors_ = c;
    const QColor fore = copied ? c.success : c.text;
    icon->setColor(copied ? c.success : c.accent);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, fore);
    text->setPalette(pal);
    chipIcon->setText(copied ? QStringLiteral("check") : QStringLiteral("content_copy"));
    chipIcon->setColor(copied ? c.success : c.accent);
    QPalette cp = chipLabel->palette();
    cp.setColor(QPalette::WindowText, copied ? c.success : c.accent);
    chipLabel->setPalette(cp);
    chipFill_ = copied ? core::withOpacity(c.success, 0.16) : core::withOpacity(QColor::fromRgba(kRouteAccent), 0.12);
    chip->update();
    update();
  }
  std::function<void()> onTap;
  core::MaterialIcon* icon;
  QLabel* text;
  QWidget* chip;
  core::MaterialIcon* chipIcon;
  QLabel* chipLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = blend_->value();
    const QColor fill = blend(colors_.card, core::withOpacity(colors_.success, 0.12), t);
    const QColor border = blend(colors_.border, core::withOpacity(colors_.success, 0.45), t);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // Half a pixel of inset puts the centre line of the 1 pixel border on pixel centres, which
    // keeps it sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    if (hasFocus()) {
      // The 2 pixel focus ring needs a full pixel of inset to stay inside, and its radius shrinks
      // from 14 to 13 to follow the same corner.
      p.setPen(QPen(colors_.accent, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
  }
  // The filter runs before the chip handles its own paint event, and the icon and label are
  // painted after that, so the fill ends up beneath them. The event is passed on rather than
  // swallowed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == chip && event->type() == QEvent::Paint) {
      QPainter p(chip);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(chipFill_);
      p.drawRoundedRect(QRectF(chip->rect()), 10, 10);
    }
    return QWidget::eventFilter(watched, event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    elide();
  }
  // Counts as a tap only when the left button is released inside the pill, so dragging off before
  // letting go cancels it.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }
  // QWidget ignores a press by default, which would hand it to the parent; accepting it makes the
  // pill receive the matching release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap) {
      onTap();
      return;
    }
    // Other keys go to the base class, which leaves them unhandled for the parent widgets.
    QWidget::keyPressEvent(event);
  }

 private:
  void elide() {
    // The floor equals the label's minimum width, so a call before the first layout still cuts to
    // a usable width.
    const int w = std::max(40, text->width());
    text->setText(text->fontMetrics().elidedText(full_, Qt::ElideRight, w));
    text->setToolTip(core::plainToolTip(full_));
  }
  QString full_;
  core::AppColors colors_ = core::AppColors::light();
  QColor chipFill_;
  platform::ui::Animation* blend_;
};

// The ids reach the link functions as route first, wall second, the reverse of this parameter
// list. All are strings, so a mix-up would compile and give a wrong link.
RouteQrSheet::RouteQrSheet(QString wallId, QString routeId, QString routeName, QString gradeLabel, QWidget* parent)
    : QWidget(parent),
      link_(core::ShortLinkService::routeUrl(routeId, wallId)),
      displayLink_(core::ShortLinkService::routeDisplayUrl(routeId, wallId)),
      routeName_(std::move(routeName)),
      gradeLabel_(std::move(gradeLabel)) {
  setObjectName(QStringLiteral("routeQrSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 4, 24, 24);
  column->setSpacing(0);
  title_ = new QLabel;
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("routeQrTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::RichText);
  column->addWidget(title_);
  column->addSpacing(16);
  pill_ = new LinkPill(this);
  // The callback captures the sheet; the pill is its child and does not outlive it.
  pill_->onTap = [this] { copyLink(); };
  pill_->setLink(displayLink_);
  column->addWidget(pill_);
  column->addSpacing(20);
  qr_ = new core::QrView(link_);
  qr_->setCodeSize(kQrSize);
  auto* qrTap = new core::KeyTapDetector(qr_, [this] { copyLink(); });
  qrTap->setObjectName(QStringLiteral("routeQrCodeTap"));
  qrTap->setRingRadius(16);
  qrTap->setCursor(Qt::PointingHandCursor);
  column->addWidget(qrTap, 0, Qt::AlignHCenter);
  core::onThemeChange(this, [this] {
    applyQrStyle();
    applyState();
  });
  // The code's colours depend on the theme alone, so a language change restyles only the texts.
  core::onLanguageChange(this, [this] { applyState(); });
}

RouteQrSheet::~RouteQrSheet() = default;

// Starts from a fresh QrStyle each time, so the tile, corner radius and quiet zone of the dark
// theme do not linger after a switch to the light one.
void RouteQrSheet::applyQrStyle() {
  const core::AppColors c = core::AppColorsX::col(this);
  core::QrStyle style;
  style.eyes = core::QrShape::round;
  style.modules = core::QrShape::round;
  if (core::AppColorsX::isDark(this)) {
    // A white code: scanners (and the decoder) read dark modules on a light ground only, so the
    // white is the code's tile and the modules take the sheet's own dark colour.
    style.foreground = c.background;
    style.background = Qt::white;
    style.cornerRadius = 16;
    style.quietModules = 3;
  } else {
    style.foreground = QColor::fromRgba(kRouteAccent);
    style.background = c.background;
  }
  qr_->setStyle(style);
}

// Reads only members and the current theme and language, so it can run again at any moment with
// the same result.
void RouteQrSheet::applyState() {
  const core::AppColors c = core::AppColorsX::col(this);
  const core::AppTheme theme = core::AppTheme::at(this);
  QFont tf = theme.titleMedium.font();
  title_->setFont(tf);
  QPalette titlePalette = title_->palette();
  titlePalette.setColor(QPalette::WindowText, c.text);
  title_->setPalette(titlePalette);
  // The title is rich text, so the name and grade must be escaped: a route called "A<B" would
  // otherwise be parsed as markup.
  QString html = core::isolatedText(routeName_).toHtmlEscaped();
  if (!gradeLabel_.isEmpty())
    html += QStringLiteral(" <span style=\"color:%1; font-weight:700\">%2</span>")
                .arg(c.accent.name(), gradeLabel_.toHtmlEscaped());
  // One arg call fills both markers in a single pass, so a "%1" inside a route name stays as
  // written.
  title_->setText(QStringLiteral("<span style=\"color:%1\">%2</span>").arg(c.text.name(), html));
  const l10n::AppLocalizations& l = core::l10nOf(this);
  pill_->chipLabel->setText(copied_ ? l.commonCopiedShort() : l.routeQrCopy());
  pill_->setState(copied_, c);
  update();
}

void RouteQrSheet::copyLink() {
  // A sheet built without showRouteQrSheet has no clipboard yet and takes one on the first copy;
  // haptics stay optional.
  if (!clipboard_) clipboard_ = core::clipboardOf(nullptr);
  // The full link is copied, not the display form or the shortened text on the pill.
  clipboard_->writeText(link_);
  if (haptics_) haptics_->perform(platform::device::HapticCue::lightImpact);
  // The running timer goes first, or it would clear the new confirmation early: with copies at 0
  // and 1.5 seconds, the label changes back at 3.5 seconds, not at 2.
  copyTimer_.cancel();
  copied_ = true;
  applyState();
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  copyTimer_ = platform::async::ScopedTimer(scheduler, scheduler.after(kCopiedFor, [this] {
    copied_ = false;
    applyState();
  }));
}

void RouteQrSheet::paintEvent(QPaintEvent*) {
  // The drag handle of the sheet is drawn by the sheet; the content has no background of its own.
}

RouteQrSheet* showRouteQrSheet(QWidget* context, const QString& wallId, const QString& routeId,
                               const QString& routeName, const QString& gradeLabel) {
  // Without a context nothing is started, neither the write nor the sheet.
  if (!context) return nullptr;
  if (platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context)) {
    // A missing container or database skips only the write; the sheet opens either way.
    if (platform::docdb::Database* db = container->read(core::databaseProvider))
      platform::async::detach(
          writeShortLink(std::make_shared<core::DocdbShortLinkStore>(*db), gradeLabel, routeId, routeName, wallId));
  }
  auto* sheet = new RouteQrSheet(wallId, routeId, routeName, gradeLabel);
  sheet->haptics_ = core::hapticsOf(context);
  // The sheet opens in the window's overlay, above the provider scope: it keeps the page's clipboard.
  sheet->clipboard_ = core::clipboardOf(platform::state::ProviderScope::containerOf(context));
  // The theme's options are the base and the lines below override single values. The background is
  // a function of the panel, while the handle colour is a value read once at opening.
  platform::ui::SheetOptions options = core::AppTheme::at(context).sheetOptions();
  options.maxWidth = 640;
  options.maxHeightFraction = 0.9;
  options.cornerRadius = 24;
  options.backgroundOf = [](const QWidget* panel) { return core::AppColorsX::col(panel).background; };
  options.handleColour = core::AppColorsX::col(context).border;
  // A modal sheet: the page behind it is dimmed by the theme's scrim, as behind the other sheets.
  // The copy timer belongs to the sheet: it goes with the sheet's content.
  platform::ui::showModalSheet(context, sheet, options);
  return sheet;
}

}  // namespace dorv::routes
