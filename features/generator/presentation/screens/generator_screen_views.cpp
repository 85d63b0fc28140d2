/*
 * Builds the widgets the generator screen is made of: the message and not-ready pages, the swipe
 * hint and the page that shows one route. The free functions return widgets without a parent, so
 * the caller has to place them in a layout or under a parent. A RoutePage is built once with its
 * hooks and then brought up to date through set, which reads the entry's state, feeds the photo,
 * chooses between loader, fullscreen button and failure card, and ends by placing them all in
 * layoutParts.
 */
#include "features/generator/presentation/screens/generator_screen_views.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/interaction.h"
#include "features/generator/presentation/generator_style.h"
#include "features/generator/presentation/generator_texts.h"
#include "features/generator/presentation/screens/drawing_pad.h"
#include "features/generator/presentation/widgets/route_photo.h"
#include "l10n/app_localizations.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon.h"
#include "platform/ui/zoom_pan_view.h"

namespace dorv::generator {

using core::PhotoView;
using l10n::AppLocalizations;

namespace {

// The label has no parent until the layout it is added to takes it over.
QLabel* iconLabel(const QString& icon, int size, QColor colour) {
  auto* l = new QLabel;
  l->setPixmap(platform::ui::Icon(icon, size, colour).pixmap(1));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// A filled or outlined pill button with an optional icon.
class PillButton final : public QAbstractButton {
 public:
  PillButton(const QString& icon, bool filled, QWidget* parent = nullptr)
      : QAbstractButton(parent), icon_(icon), filled_(filled) {
    setCursor(Qt::PointingHandCursor);
    setFont(generatorFont(15, QFont::DemiBold));
  }
  // The 66 pixels are 20 of padding on each side plus 26 for the icon, 18 wide with a gap of 8.
  // paintEvent uses the same 26, so the two must change together: a text of 100 gives a width of
  // 166, the icon at 20 and the text from 46 to 146.
  QSize sizeHint() const override {
    const int text = fontMetrics().horizontalAdvance(this->text());
    return {text + (icon_.isEmpty() ? 40 : 66), 44};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = core::AppColorsX::col(this).accent;
    // The inset leaves room for the outline: half of the 1.2 pen falls outside the rectangle and
    // would be cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (filled_) {
      p.setPen(Qt::NoPen);
      p.setBrush(isDown() ? accent.darker(115) : accent);
    } else {
      p.setPen(QPen(accent, 1.2));
      p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor fg = filled_ ? QColor(Qt::white) : accent;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    double x = (width() - textWidth - (icon_.isEmpty() ? 0 : 26)) / 2.0;
    if (!icon_.isEmpty()) {
      platform::ui::Icon(icon_, 18, fg).paint(p, QRectF(x, (height() - 18) / 2.0, 18, 18));
      x += 26;
    }
    // The filled branch has switched the pen off, and text is drawn with the pen, so it must be
    // set again here.
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) platform::ui::paintFocusRing(p, r, r.height() / 2, accent);
  }

 private:
  QString icon_;
  bool filled_;
};

// A route that could not be generated, and the way to the template.
QWidget* failureCard(const QString& text, const AppLocalizations& l, const core::AppColors& c,
                     std::function<void()> onEdit) {
  // Has no parent yet; RoutePage::set adopts it and deletes it when the entry or its failed state
  // changes.
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("genFailureCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  // The selector names the card, so the background and rounding do not spread to the labels and
  // the button inside it.
  card->setStyleSheet(QStringLiteral("#genFailureCard { background: %1; border-radius: 20px; }").arg(c.card.name()));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(20, 20, 20, 18);
  col->setSpacing(10);
  col->addWidget(iconLabel(QStringLiteral("route"), 32, QColor::fromRgba(kGeneratorAmber)));
  QLabel* label = generatorLabel(QStringLiteral("genFailureText"), 14, QFont::Normal);
  label->setText(text);
  colourLabel(label, c.text);
  label->setVisible(!text.isEmpty());
  col->addWidget(label);
  auto* edit = new PillButton(QString(), false);
  edit->setObjectName(QStringLiteral("genFailureEdit"));
  edit->setText(l.genEditTemplate());
  // The card is the connection's context, so the callback is dropped together with the card.
  QObject::connect(edit, &QAbstractButton::clicked, card, std::move(onEdit));
  col->addWidget(edit, 0, Qt::AlignHCenter);
  return card;
}

}  // namespace

// The text is left to the caller. Word wrap makes the height depend on the width, which is why
// layoutParts asks the failure card for heightForWidth.
QLabel* generatorLabel(const QString& name, int pixels, QFont::Weight weight, Qt::Alignment align) {
  auto* l = new QLabel;
  l->setObjectName(name);
  l->setFont(generatorFont(pixels, weight));
  l->setWordWrap(true);
  l->setAlignment(align);
  return l;
}

// Changes a copy of the label's own palette, so its other colour roles stay as they were.
void colourLabel(QLabel* label, QColor colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

// The equal stretches above and below keep the icon and text in the middle at any height.
QWidget* messageView(const QString& name, const QString& text, const core::AppColors& c) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(28, 28, 28, 28);
  col->addStretch(1);
  col->addWidget(iconLabel(QStringLiteral("cloud_off"), 40, c.textSecondary));
  col->addSpacing(12);
  QLabel* label = generatorLabel(QStringLiteral("genMessageText"), 15, QFont::Normal);
  label->setText(text);
  colourLabel(label, c.text);
  col->addWidget(label);
  col->addStretch(1);
  return w;
}

QWidget* notReadyView(const WallTemplate& tpl, bool canEdit, const AppLocalizations& l, const core::AppColors& c,
                      std::function<void()> onFinish) {
  // Lists what the template lacks, then depends on canEdit: someone who may edit gets the button
  // that calls onFinish, anyone else reads who is preparing the template.
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("genNotReady"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(28, 28, 28, 28);
  col->setSpacing(10);
  col->addStretch(1);
  col->addWidget(iconLabel(QStringLiteral("photo_filter"), 44, c.textSecondary));
  QLabel* title = generatorLabel(QStringLiteral("genNotReadyTitle"), 18, QFont::ExtraBold);
  title->setText(l.genNotReadyTitle());
  colourLabel(title, c.text);
  col->addWidget(title);
  QLabel* missing = generatorLabel(QStringLiteral("genMissing"), 14, QFont::Normal);
  missing->setText(l.genMissing(GeneratorTexts::genMissingList(l, tpl)));
  colourLabel(missing, c.textSecondary);
  col->addWidget(missing);
  col->addSpacing(8);
  if (canEdit) {
    auto* finish = new PillButton(QStringLiteral("edit"), true);
    finish->setObjectName(QStringLiteral("genFinishTemplate"));
    finish->setText(l.genFinishTemplate());
    QObject::connect(finish, &QAbstractButton::clicked, w, std::move(onFinish));
    col->addWidget(finish, 0, Qt::AlignHCenter);
  } else {
    QLabel* author = generatorLabel(QStringLiteral("genAuthorPreparing"), 14, QFont::Normal);
    // A name of nothing but spaces counts as missing and gives way to the general wording; any
    // other name is shown untrimmed.
    const QString name = tpl.authorName.trimmed().isEmpty() ? l.genItsAuthor() : tpl.authorName;
    author->setText(l.genAuthorPreparing(name));
    colourLabel(author, c.textSecondary);
    col->addWidget(author);
  }
  col->addStretch(1);
  return w;
}

// Mouse events pass through the hint, so a swipe that starts on it reaches what lies beneath.
SwipeHint::SwipeHint(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("genSwipeHint"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(generatorFont(13, QFont::DemiBold));
}

void SwipeHint::setText(const QString& text) {
  text_ = text;
  update();
}

void SwipeHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 52 pixels are 40 before the text (14 margin, 20 icon, 6 gap) and 12 after it. The cap
  // keeps the pill inside the widget: at width 300 a text of 400 is cut to 240, the pill is 292
  // wide with 4 free on each side, and the text wraps.
  const int tw = std::min(fontMetrics().horizontalAdvance(text_), width() - 60);
  const QRectF pill((width() - tw - 52) / 2.0, 0, tw + 52, height());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 153));
  p.drawRoundedRect(pill, 20, 20);
  platform::ui::Icon(QStringLiteral("swipe_left"), 20, Qt::white)
      .paint(p, QRectF(pill.left() + 14, (height() - 20) / 2.0, 20, 20));
  p.setPen(Qt::white);
  p.setFont(font());
  p.drawText(QRectF(pill.left() + 40, 0, tw + 2, height()), Qt::AlignCenter | Qt::TextWordWrap, text_);
}

// The parameter has been moved into hooks_, so everything below must read the member.
RoutePage::RoutePage(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("genRoutePage"));
  const ZoomedRoutePhoto parts = zoomedRoutePhoto(this, {.zoomName = QStringLiteral("genRouteZoom"),
                                                         .peekName = QStringLiteral("genRoutePeek"),
                                                         .maxScale = 6,
                                                         .onTap = hooks_.onCycleMode,
                                                         .onPeek = hooks_.onPeek,
                                                         .onZoomed = hooks_.onZoomChanged});
  zoom_ = parts.zoom;
  photo_ = parts.photo;
  peek_ = parts.peek;
  loader_ = new core::ClimberLoader(56, this);
  loader_->setObjectName(QStringLiteral("genRouteLoader"));
  full_ =
      new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("open_in_full"), 18, Qt::white), QString(), this);
  full_->setObjectName(QStringLiteral("genFullscreenButton"));
  full_->setBoxSize(40);
  full_->setAttribute(Qt::WA_StyledBackground);
  full_->setStyleSheet(QStringLiteral("#genFullscreenButton { background: rgba(0, 0, 0, 102); border-radius: 20px; }"));
  connect(full_, &QAbstractButton::clicked, this, [this] {
    if (hooks_.onFullscreen) hooks_.onFullscreen();
  });
}

// The entry must not be null. Meant to be called again whenever the entry changes, for example
// when its result arrives, since the page does not watch the entry itself.
void RoutePage::set(const WallTemplate& tpl, EntryPtr entry, PhotoView mode, bool peek) {
  const bool newEntry = entry != entry_;
  entry_ = std::move(entry);
  aspect_ = templateAspect(tpl);
  const bool ready = entry_->ready();
  // Peeking wins over everything and shows the plain photo; the chosen mode applies to a ready
  // route, and one that is generating or failed is dimmed.
  const PhotoView view = peek ? PhotoView::plain : ready ? mode : PhotoView::dim50;
  RoutePhoto::Inputs in;
  in.photoUrl = tpl.photoUrl;
  in.aspect = aspect_;
  in.holds = entry_->points;
  in.view = view;
  in.band = entry_->band;
  in.dyno = entry_->dyno ? std::make_shared<const DynoInfo>(*entry_->dyno) : nullptr;
  // A new DynoInfo object is made on each call, so the earlier pointer is kept while the value is
  // equal and the photo gets the same pointer for an unchanged dyno.
  if (!sameDyno(in.dyno)) dyno_ = in.dyno;
  in.dyno = dyno_;
  photo_->setInputs(std::move(in));
  peek_->setEnabledDetector(ready);
  loader_->setVisible(entry_->generating());
  full_->setVisible(ready && !peek);
  full_->setToolTip(core::l10nOf(this).genFullscreen());
  full_->setAccessibleName(core::l10nOf(this).genFullscreen());
  // The card is rebuilt when the entry or its failed state changes, and otherwise survives
  // repeated calls.
  if (newEntry || failedShown_ != entry_->failed()) {
    delete failure_;
    failure_ = nullptr;
    failedShown_ = entry_->failed();
    if (failedShown_) {
      const AppLocalizations& l = core::l10nOf(this);
      // A route can count as failed without a reason, when it has no points; the text is then
      // empty.
      const QString text =
          entry_->route->failure ? GeneratorTexts::genFailureText(l, *entry_->route->failure) : QString();
      failure_ = failureCard(text, l, core::AppColorsX::col(this), [this] {
        if (hooks_.onEditTemplate) hooks_.onEditTemplate();
      });
      failure_->setParent(this);
      // A child added to a parent that is already visible stays hidden until it is shown.
      failure_->show();
    }
  }
  layoutParts();
}

// Compares by value: two missing dynos are equal, and one missing is a difference.
bool RoutePage::sameDyno(const std::shared_ptr<const DynoInfo>& d) const {
  if (!d || !dyno_) return !d && !dyno_;
  return *d == *dyno_;
}

void RoutePage::layoutParts() {
  const QRect r = fitRect(QSizeF(size()), aspect_, 8).toAlignedRect();
  zoom_->setGeometry(r);
  zoom_->setContentSize(QSizeF(r.size()));
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, r.width(), r.height()), 12, 12);
  // The mask is in the zoom view's own coordinates, so the clip path starts at 0, 0 and not at the
  // position of r.
  zoom_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
  // 28 is half of the 56 the loader was made with; a change of that size must be made here too.
  loader_->setGeometry(QRect(QPoint(0, 0), loader_->sizeHint()).translated(rect().center() - QPoint(28, 28)));
  loader_->raise();
  // QRect::right() is one less than the true edge, hence the + 1. With left 8 and width 300 the
  // button starts at 262 and ends at 302, 6 pixels inside the photo, as at the top.
  full_->setGeometry(r.right() + 1 - 46, r.top() + 6, 40, 40);
  full_->raise();
  if (failure_) {
    // Leaves 24 pixels on each side up to a width of 360: a page 400 wide gives 352, one 500 wide
    // gives 360.
    const int w = std::min(width() - 48, 360);
    // heightForWidth is not positive when the layout has no width-dependent height, and the size
    // hint is used instead.
    const int h = failure_->heightForWidth(w) > 0 ? failure_->heightForWidth(w) : failure_->sizeHint().height();
    failure_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    // Raised last, so the card lies above the photo, the loader and the button.
    failure_->raise();
  }
}

}  // namespace dorv::generator
