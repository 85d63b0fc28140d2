/*
 * Shows a wall's photos one at a time over the whole window, with a bar on top, a pager of
 * zoomable pages, dots and a credit. open() pushes the viewer on the root navigator, and close()
 * pops it from there. The pager asks buildPage() for its pages, and each PhotoPage first reads the
 * photo's shape, then decodes it for the width it takes on screen. Every change of page comes back
 * through showIndex(), which sets current_, renews title, credit and dots, and ends in place(),
 * where all geometry is set.
 */
#include "features/walls/presentation/screens/wall_photo_viewer_screen.h"

#include "core/widgets/adaptive.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/io/shown_width_decode.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/walls/presentation/walls_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/page_view.h"
#include "platform/ui/ui_settings.h"
#include "platform/ui/zoom_pan_view.h"

namespace dorv::walls {

namespace {

constexpr QRgb kDarkBackground = 0xFF111A28;
constexpr QRgb kLightCurrentDot = kWallAccent;

struct ViewerLook {
  QColor background, foreground, muted, secondary;
};

// The dark look uses fixed colours, with white at 138 of 255 (about 54 %) for muted and 179 of 255
// (about 70 %) for secondary parts. The light look takes its colours from the app's theme.
ViewerLook lookOf(const QWidget* w) {
  const core::AppColors c = core::AppColorsX::col(w);
  if (core::AppTheme::at(w).dark)
    return {QColor::fromRgba(kDarkBackground), Qt::white, QColor(255, 255, 255, 138), QColor(255, 255, 255, 179)};
  return {c.background, c.text, c.textMuted, c.textSecondary};
}

// The broken-image symbol over "The photo could not be loaded", following the language and look.
QWidget* failedView(QWidget* parent) {
  auto* box = new QWidget(parent);  // parented first: its hooks read the parent's language and look
  box->setObjectName(QStringLiteral("photoFailed"));
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  // Made without a colour; the theme hook below sets it.
  auto* icon = new core::MaterialIcon(QStringLiteral("broken_image"), 64, QColor(), box);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text = new QLabel(box);
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("photoFailedText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  column->addStretch(1);
  core::onThemeChange(box, [icon, text] {
    const ViewerLook look = lookOf(text);
    icon->setColor(look.muted);
    // The secondary colour is translucent in the dark look, and only the HexArgb form carries the
    // alpha into the style sheet.
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(look.secondary.name(QColor::HexArgb)));
  });
  core::onLanguageChange(text, [text] { text->setText(core::l10nOf(text).photoLoadFailed()); });
  return box;
}

// One photo: its shape read from the file's header, the photo decoded at the width it is shown at
// (and again, wider, when a zoom shows it larger), shown whole and centred, zoomable.
class PhotoPage final : public QWidget {
 public:
  // The page is created without a parent, so theme and accent are read from the context widget,
  // which already has its place in the window.
  PhotoPage(const QString& url, QWidget* context) : url_(QUrl(url.trimmed())) {
    setObjectName(QStringLiteral("wallPhotoPage"));
    zoom_ = new platform::ui::ZoomPanView(this);
    zoom_->setScaleLimits(WallPhotoViewerScreen::kMinScale, WallPhotoViewerScreen::kMaxScale);
    zoom_->hide();
    // The content painter draws the photo at its fitted size; the view's own image stays empty, or
    // the photo would be painted a second time under it.
    zoom_->setContentPainter([this](QPainter& p) {
      if (image_.isNull()) return;
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(QPointF(0, 0), zoom_->contentSize()), image_);
    });
    // A zoom may need more pixels than the current image has, so each change of the transform asks
    // for a decode.
    connect(zoom_, &platform::ui::ZoomPanView::transformChanged, this, [this] { decodeLater(); });
    const bool dark = core::AppTheme::at(context).dark;
    spinner_ = new core::CircularProgressIndicator(
        32, 2, dark ? QColor(255, 255, 255, 179) : core::AppColorsX::col(context).accent, this);
    platform::async::detach(readShape(alive_.token()));
  }
  // Ends the token first, so that readShape(), if it is still waiting, stops at its next check and
  // does not touch a destroyed page.
  ~PhotoPage() override { alive_.end(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    zoom_->setGeometry(rect());
    if (failed_) failed_->setGeometry(rect());
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    // Fitting resets the view, so after a resize the whole photo is shown again. The decode comes
    // second because it depends on the new fitted width.
    fit();
    decodeLater();
  }

 private:
  platform::async::Task<void> readShape(platform::async::AliveToken alive) {
    const int hint = core::deviceWidthOf(this);
    core::ImageLoader* loader = co_await loader_.resolve(this, alive);
    // The page may have been destroyed during any wait, so the token is checked after each
    // co_await and before a member is used.
    if (!alive) co_return;
    const std::optional<double> ratio = co_await core::imageAspectRatio(*loader, url_, hint);
    if (!alive) co_return;
    if (!ratio) {
      showFailed();
      co_return;
    }
    // From here on the fitted size can be computed, which both calls below depend on.
    ratio_ = *ratio;
    fit();
    decodeLater();
  }
  // The photo fitted into the page at scale 1; empty while its shape or the page's size is unknown.
  QSizeF fitted() const {
    if (!ratio_ || width() <= 0 || height() <= 0) return {};
    // The ratio is width to height. For a ratio of 1.5, a page of 400 x 800 gives about 400 x 267,
    // and one of 800 x 400 gives 600 x 400.
    return QSizeF(*ratio_, 1).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  }
  void decodeLater() {
    // Without the shape there is no width to decode for, and after a failure the page stays as it
    // is.
    if (ratio_ && !failed_) decode_.later();
  }
  // The device width the photo is shown at: fitted into the page, times the zoom.
  int shownWidth() const {
    const QSizeF shown = fitted();
    // Until a widget has been given a size, Qt reports a default one. WA_Resized tells the two
    // apart, so no photo is decoded for a width it will never have.
    if (shown.isEmpty() || failed_ || !testAttribute(Qt::WA_Resized)) return 0;
    // A photo fitted to 400 wide and zoomed to 2.5 counts as 1000 wide before the conversion to
    // device pixels. A scale below 1 counts as 1, so zooming out asks for no smaller image.
    return core::deviceWidthOf(this, shown.width() * std::max(1.0, zoom_->scale()));
  }
  void showDecoded(QImage image) {
    const bool first = image_.isNull();
    image_ = std::move(image);
    spinner_->hide();
    zoom_->show();
    // Only the first image is fitted. A wider one that arrives during a zoom is just repainted,
    // because fit() would reset the view under the user's fingers.
    if (first)
      fit();
    else
      zoom_->update();
  }
  void showFailed() {
    spinner_->hide();
    // A second failure must not lay another view over the first.
    if (failed_) return;
    failed_ = failedView(this);
    failed_->setGeometry(rect());
    failed_->show();
  }
  // Scale 1 shows the whole photo centred: the content is the photo scaled to fit the page.
  void fit() {
    const QSizeF shown = fitted();
    // Needs the shape, the page's size and an image. It is called when any of them arrives, and
    // the call that finds all of them does the work.
    if (shown.isEmpty() || image_.isNull()) return;
    zoom_->setContentSize(shown);
    zoom_->reset();
    zoom_->update();
  }

  QUrl url_;
  platform::ui::ZoomPanView* zoom_;
  core::CircularProgressIndicator* spinner_;
  QWidget* failed_ = nullptr;
  std::optional<double> ratio_;
  QImage image_;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard alive_;
  // Declared last and so destroyed first: its callbacks use the loader, the image and the other
  // members above.
  core::ShownWidthDecode decode_{this,
                                 {.shownWidth = [this] { return shownWidth(); },
                                  .load = [this](int width) { return loader_.get(this).load(url_, width); },
                                  .decoded = [this](QImage image) { showDecoded(std::move(image)); },
                                  .failed = [this] { showFailed(); }}};
};

// The author of a place photo, and the fixed note of the photo's source.
class CreditPill final : public QWidget {
 public:
  CreditPill(const QString& author, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wallPhotoCredit"));
    // A drag or zoom that starts on the pill goes to the photo beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(4);
    auto* who = new QLabel(this);
    who->setTextFormat(Qt::PlainText);
    who->setObjectName(QStringLiteral("wallPhotoCreditAuthor"));
    core::onLanguageChange(who, [who, author] { who->setText(core::l10nOf(who).photoCredit(author)); });
    who->setStyleSheet(QStringLiteral("color: white; font-size: 12px;"));
    row->addWidget(who);
    auto* source = new QLabel(QStringLiteral("· Powered by Google"), this);
    source->setTextFormat(Qt::PlainText);
    source->setObjectName(QStringLiteral("wallPhotoCreditSource"));
    source->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179); font-size: 11px;"));
    row->addWidget(source);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 200));  // dark enough for its white text over a light photo
    // A radius of half the height makes both ends full half circles.
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
  }
};

// One dot per photo, the current one wider; in the dark theme each casts a soft shadow. They
// let pointers through to the photo.
platform::ui::PageIndicator* photoDots(int count, QWidget* parent) {
  auto* dots = new platform::ui::PageIndicator(parent);
  dots->setObjectName(QStringLiteral("wallPhotoDots"));
  dots->setAttribute(Qt::WA_TransparentForMouseEvents);
  dots->setFocusPolicy(Qt::NoFocus);
  dots->setCount(count);
  dots->setDotSize(8, 6);
  dots->setActiveDotWidth(12);
  dots->setChangeDuration(220);
  core::onThemeChange(dots, [dots] {
    const bool dark = core::AppTheme::at(dots).dark;
    QColor other = dark ? QColor(255, 255, 255, 102) : core::AppColorsX::col(dots).textMuted;
    // The light theme's dots are the muted text colour at 35 %; the dark colour already carries
    // its alpha, 102 of 255 or 40 %.
    if (!dark) other.setAlphaF(0.35);
    dots->setColours(dark ? QColor(Qt::white) : QColor::fromRgba(kLightCurrentDot), other);
    dots->setDotShadow(dark ? QColor(0, 0, 0, 90) : QColor());
  });
  // The dots are in no layout, and place() positions them by their width and height. The size hint
  // is therefore applied here, after the count and the dot sizes are set.
  dots->resize(dots->sizeHint());
  return dots;
}

}  // namespace

WallPhotoViewerScreen::WallPhotoViewerScreen(QStringList photos, int initialIndex, QString title,
                                             QHash<QString, QString> credits, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), photos_(std::move(photos)), title_(std::move(title)), credits_(std::move(credits)) {
  setObjectName(QStringLiteral("wallPhotoViewer"));
  setFocusPolicy(Qt::StrongFocus);
  // An index outside the list goes to the nearest photo: 9 with three photos becomes 2. The empty
  // list is handled apart because clamp needs an upper bound that is not below the lower one.
  current_ = photos_.isEmpty() ? 0 : std::clamp(initialIndex, 0, int(photos_.size()) - 1);

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("wallPhotoViewerBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(4, 0, 8, 0);
  auto* closeButton = new QPushButton(QStringLiteral("close"));
  closeButton->setObjectName(QStringLiteral("wallPhotoViewerClose"));
  // In the icon font the word "close" is drawn as a single symbol, so the button's text is the
  // symbol's name and must not be translated.
  closeButton->setFont(core::materialIconFont(24));
  closeButton->setFlat(true);
  closeButton->setCursor(Qt::PointingHandCursor);
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  row->addWidget(closeButton);
  titleLabel_ = new QLabel;
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setObjectName(QStringLiteral("wallPhotoViewerTitle"));
  QFont tf = titleLabel_->font();
  tf.setPixelSize(18);
  tf.setWeight(QFont::DemiBold);
  titleLabel_->setFont(tf);
  row->addWidget(titleLabel_, 1);
  // Adding the actions to the row makes the bar their parent, so they are deleted with the viewer.
  for (QWidget* action : actions) row->addWidget(action);

  if (photos_.isEmpty()) {
    empty_ = failedView(this);
  } else {
    pager_ = new platform::ui::PageView(Qt::Horizontal, this);
    pager_->setObjectName(QStringLiteral("wallPhotoPager"));
    pager_->setKeepNeighbours(1);
    // The builder is set before the page count and the jump, so that it is there whenever the
    // pager needs a page.
    pager_->setBuilder([this](int index) { return buildPage(index); });
    pager_->setPageCount(int(photos_.size()));
    pager_->jumpToPage(current_);
    // Connected after the jump, so showIndex() does not run for it while the dots are still to be
    // made. The call at the end of the constructor covers the first page.
    connect(pager_, &platform::ui::PageView::currentPageChanged, this, [this](int index) { showIndex(index); });
    if (photos_.size() >= 2) dots_ = photoDots(int(photos_.size()), this);
  }
  core::onThemeChange(this, [this, closeButton] {
    const ViewerLook look = lookOf(this);
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }").arg(look.foreground.name()));
    titleLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(look.foreground.name()));
    // The background is painted by hand with the look of the moment, so a repaint is enough to
    // change it.
    update();
  });
  core::onLanguageChange(this, [this, closeButton] {
    closeButton->setToolTip(core::l10nOf(this).commonClose());
    showIndex(current_);
  });
  showIndex(current_);
}

WallPhotoViewerScreen* WallPhotoViewerScreen::open(QWidget* context, QStringList photos, int initialIndex,
                                                   QString title, QHash<QString, QString> credits,
                                                   QList<QWidget*> actions) {
  platform::router::Router* router = platform::router::Router::of(context);
  // Checked before the viewer is created, so without a navigator nothing is built and the caller
  // gets null.
  if (!router || !router->rootNavigator()) return nullptr;
  auto* viewer = new WallPhotoViewerScreen(std::move(photos), initialIndex, std::move(title), std::move(credits),
                                           std::move(actions));
  // Remembered before the push, as close() works only through this navigator.
  viewer->navigator_ = router->rootNavigator();
  router->rootNavigator()->pushPage(viewer,
                                    core::dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations()));
  core::WebFrame::coverRailWhileShown(viewer);
  return viewer;
}

void WallPhotoViewerScreen::close() {
  // Pops only while the viewer is on top; otherwise the pop would remove a page lying above it.
  if (navigator_ && navigator_->topPage() == this) navigator_->pop();
}

QString WallPhotoViewerScreen::titleText() const {
  if (photos_.size() < 2) return title_;
  // Several photos show their position instead of the title: index 2 of 7 photos reads "3 / 7".
  return QStringLiteral("%1 / %2").arg(current_ + 1).arg(photos_.size());
}

QString WallPhotoViewerScreen::shownCredit() const {
  if (current_ < 0 || current_ >= photos_.size()) return {};
  // Credits are looked up by the photo's text exactly as it stands in the list. A photo without
  // one gives an empty text, and showIndex() then makes no pill.
  return credits_.value(photos_.at(current_));
}

void WallPhotoViewerScreen::showIndex(int index) {
  if (!photos_.isEmpty()) current_ = std::clamp(index, 0, int(photos_.size()) - 1);
  titleLabel_->setText(titleText());
  // The pill's author is fixed when it is made, so each change of page replaces the pill.
  delete credit_;
  credit_ = nullptr;
  const QString author = shownCredit();
  if (!author.isEmpty()) {
    credit_ = new CreditPill(author, this);
    // A child added to a window that is already visible stays hidden until it is shown.
    credit_->show();
  }
  if (dots_) static_cast<platform::ui::PageIndicator*>(dots_)->setPage(current_);
  // Comes last, because a new pill has neither size nor position yet.
  place();
}

QWidget* WallPhotoViewerScreen::buildPage(int index) { return new PhotoPage(photos_.value(index), this); }

void WallPhotoViewerScreen::place() {
  constexpr int kBar = 56;
  bar_->setGeometry(0, 0, width(), kBar);
  const QRect body(0, kBar, width(), height() - kBar);
  if (pager_) pager_->setGeometry(body);
  if (empty_) empty_->setGeometry(body);
  if (dots_) {
    // The dots themselves (8 high, centred in their row) end 20 above the bottom.
    const int pad = (dots_->height() - 8) / 2;
    // The widget is taller than its dots, and pad is the empty strip below them. At a height of 24
    // the pad is 8: the widget ends 12 above the bottom and the dots themselves 20.
    dots_->move((width() - dots_->width()) / 2, height() - 20 - dots_->height() + pad);
    dots_->raise();
  }
  if (credit_) {
    credit_->adjustSize();
    // Leaves 16 px free on each side: in a window 360 wide the pill is at most 328.
    credit_->resize(std::min(credit_->width(), width() - 32), credit_->height());
    // With dots the pill ends 52 above the bottom. The dots reach up to 28, which leaves 24
    // between them. A single photo has no dots, so the pill takes their distance of 20.
    credit_->move(16, height() - (photos_.size() < 2 ? 20 : 52) - credit_->height());
    credit_->raise();
  }
}

void WallPhotoViewerScreen::resizeEvent(QResizeEvent*) { place(); }

void WallPhotoViewerScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The photo pages leave bars around a fitted photo, and this colour is what fills the window
  // behind them.
  p.fillRect(rect(), lookOf(this).background);
}

void WallPhotoViewerScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  if (pager_ && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
    const int next = current_ + (event->key() == Qt::Key_Right ? 1 : -1);
    // There is no wrapping at either end, though the key still counts as handled there. current_
    // is not changed here; it follows when the pager reports its new page.
    if (next >= 0 && next < photos_.size()) pager_->animateToPage(next);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace dorv::walls
