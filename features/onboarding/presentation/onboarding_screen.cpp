/*
 * Shows a three-page introduction with a pager, dots and one main button, and leads on to the
 * login page. The pager builds its pages through buildPage() and reports the page in view to
 * onPage(), which keeps page_ and relabels the button. The button reads page_ when pressed: it
 * moves on with next() before the last page and ends with finish() on it, as Skip does from any
 * page. finish() stores the seen flag, waits for the store and then navigates. A language change
 * sets the texts again without losing the page.
 */
#include "features/onboarding/presentation/onboarding_screen.h"

#include <QPointer>

#include "platform/async/frame_hooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "core/localization/language_picker_screen.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/widgets/buttons.h"
#include "core/widgets/material_icon.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/page_view.h"

namespace dorv::onboarding {

using platform::async::Task;

namespace {

struct PageSpec {
  QString icon;
  QRgb from, to;
};

// Read by page index, like the titles and bodies in buildPage(). Those two arrays are not sized by
// kPageCount, so another page needs an entry in all three places.
const PageSpec kPages[OnboardingScreen::kPageCount] = {
    {QStringLiteral("terrain"), 0xFF1A73E8, 0xFF4FC3F7},
    {QStringLiteral("route"), 0xFF0D47A1, 0xFF1A73E8},
    {QStringLiteral("groups"), 0xFF1565C0, 0xFF42A5F5},
};

// The gradient circle with the page's icon; it scales in each time its page comes into view.
class PageBadge final : public QWidget {
 public:
  PageBadge(const PageSpec& spec, QWidget* parent)
      : QWidget(parent), spec_(spec), scale_(new platform::ui::Animation(this)) {
    setFixedSize(220, 220);  // room for the shadow
    connect(scale_, &platform::ui::Animation::valueChanged, this, [this] { update(); });
  }
  void playIn() { scale_->start(0.0, 1.0, 700, QEasingCurve::OutBack); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // An animation that is not running and stands at 0 counts as full size, so a badge that has
    // not played is still visible. While it runs, 0 means nothing to draw yet; OutBack also takes
    // the value a little above 1 before it settles.
    const double s = scale_->isRunning() || scale_->value() > 0 ? scale_->value() : 1.0;
    if (s <= 0) return;
    // The badge is drawn once per screen density; the entrance's frames scale the drawn badge.
    const qreal dpr = devicePixelRatioF();
    if (picture_.isNull() || picture_.devicePixelRatio() != dpr) picture_ = draw(dpr);
    p.setRenderHint(QPainter::SmoothPixmapTransform, s != 1.0);
    // Scaled about the circle's centre, as the badge grows in.
    const QPointF centre(width() / 2.0, height() / 2.0 - 8);
    // The origin moves to the circle's centre before scaling, so that point stays in place at any
    // scale. At scale 1 the two offsets cancel out and the picture fills the widget exactly.
    p.translate(centre);
    p.scale(s, s);
    p.drawPixmap(-centre, picture_);
  }

 private:
  // The badge at full size: the circle (its centre 8 px above the middle) with its soft shadow and
  // the icon.
  QPixmap draw(qreal dpr) const {
    // The pixmap is sized in device pixels, 440 x 440 for the 220 px widget at a ratio of 2. With
    // the ratio set on it, the painting below still works in widget coordinates.
    QPixmap out(size() * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0 - 8);
    const QRectF circle(-80, -80, 160, 160);
    QColor shadow = QColor::fromRgba(spec_.from);
    // Eight ellipses of 3.75 % opacity, each 2.5 px larger on every side than the one before.
    // Where all overlap they add up to about 26 %, and the edge fades out in steps. The lowest
    // reaches 80 + 16 + 17.5 = 113.5 px below the centre at y = 102, so it ends at 215.5 inside
    // the 220 px widget.
    for (int i = 0; i < 8; ++i) {  // a soft shadow below the circle
      shadow.setAlphaF(0.3 / 8);
      p.setPen(Qt::NoPen);
      p.setBrush(shadow);
      p.drawEllipse(circle.translated(0, 16).adjusted(-i * 2.5, -i * 2.5, i * 2.5, i * 2.5));
    }
    QLinearGradient g(circle.topLeft(), circle.bottomRight());
    g.setColorAt(0, QColor::fromRgba(spec_.from));
    g.setColorAt(1, QColor::fromRgba(spec_.to));
    p.setBrush(g);
    p.drawEllipse(circle);
    p.setFont(core::materialIconFont(72));
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, spec_.icon);
    return out;
  }

  PageSpec spec_;
  platform::ui::Animation* scale_;
  QPixmap picture_;
};

// Plain text keeps markup in a translation from being interpreted. The colour is written with its
// alpha, which the short form of name() would drop.
QLabel* centred(const QString& name, int px, QFont::Weight weight, const QColor& colour, double lineHeight = 0) {
  auto* l = new QLabel;
  l->setTextFormat(Qt::PlainText);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(weight);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
  if (lineHeight > 0) l->setProperty("lineHeight", lineHeight);
  return l;
}

// Index must lie in 0 to kPageCount - 1, as it is used unchecked. The stretches above and below
// the content centre it vertically.
QWidget* buildPage(int index, QWidget* context) {
  Q_UNUSED(context);
  const core::AppColors& colors = core::AppColors::light();
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("onboardingPage%1").arg(index));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 0, 32, 0);
  column->addStretch(1);
  auto* badge = new PageBadge(kPages[index], page);
  badge->setObjectName(QStringLiteral("onboardingBadge"));
  column->addWidget(badge, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  auto* title = centred(QStringLiteral("onboardingTitle"), 28, QFont::Bold, colors.text);
  column->addWidget(title);
  column->addSpacing(16);
  auto* body = centred(QStringLiteral("onboardingDesc"), 16, QFont::Normal, colors.textSecondary);
  column->addWidget(body);
  // The title and the body get their text nowhere else, so they stay empty until this callback has
  // run. Capturing the labels is sound because they are children of the page the callback is tied
  // to.
  core::onLanguageChange(page, [page, title, body, index] {
    const l10n::AppLocalizations& l = core::l10nOf(page);
    const QString titles[] = {l.onboardingTitle1(), l.onboardingTitle2(), l.onboardingTitle3()};
    const QString bodies[] = {l.onboardingDesc1(), l.onboardingDesc2(), l.onboardingDesc3()};
    title->setText(titles[index]);
    body->setTextFormat(Qt::RichText);
    // The line height needs rich text, so the translation is escaped first: a "<" or "&" in it
    // then shows as that character instead of being read as markup.
    body->setText(QStringLiteral("<p style=\"line-height:160%\">%1</p>").arg(bodies[index].toHtmlEscaped()));
  });
  column->addStretch(1);
  badge->playIn();
  return page;
}

}  // namespace

OnboardingScreen::OnboardingScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("onboardingScreen"));
  const core::AppColors& colors = core::AppColors::light();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 24);
  auto* top = new QHBoxLayout;
  language_ = new QPushButton(QStringLiteral("language"));
  language_->setObjectName(QStringLiteral("onboardingLanguage"));
  language_->setFont(core::materialIconFont(24));
  language_->setFlat(true);
  language_->setCursor(Qt::PointingHandCursor);
  language_->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }").arg(colors.textMuted.name()));
  connect(language_, &QPushButton::clicked, this, [this] { openLanguages(); });
  top->addWidget(language_);
  top->addStretch(1);
  skip_ = new QPushButton;
  skip_->setObjectName(QStringLiteral("onboardingSkip"));
  skip_->setFlat(true);
  skip_->setCursor(Qt::PointingHandCursor);
  skip_->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; border: none; font-weight: 500; padding: 8px 12px; font-size: 15px; }")
          .arg(colors.textMuted.name()));
  connect(skip_, &QPushButton::clicked, this, [this] { platform::async::detach(finish()); });
  top->addWidget(skip_);
  root->addLayout(top);

  pages_ = new platform::ui::PageView(Qt::Horizontal, this);
  pages_->setObjectName(QStringLiteral("onboardingPages"));
  pages_->setBuilder([this](int index) { return buildPage(index, this); });
  // The first frame shows one page: its neighbour, built ahead for a smooth swipe, follows it.
  pages_->setKeepNeighbours(0);
  pages_->setPageCount(kPageCount);
  // The hook runs after the constructor has returned, when the screen may already be gone. The
  // QPointer is null then, where a captured pages_ would dangle.
  platform::async::frameHooks().addPostFrameCallback([pages = QPointer<platform::ui::PageView>(pages_)] {
    if (pages) pages->setKeepNeighbours(1);
  });
  root->addWidget(pages_, 1);
  connect(pages_, &platform::ui::PageView::currentPageChanged, this, [this](int index) { onPage(index); });
  // One dot per page; the page in view widens into a pill as the pages move and takes the accent.
  auto* dots = new platform::ui::PageIndicator(this);
  dots->setObjectName(QStringLiteral("onboardingDots"));
  dots->setAttribute(Qt::WA_TransparentForMouseEvents);
  dots->setFocusPolicy(Qt::NoFocus);
  dots->setCount(kPageCount);
  dots->setDotSize(8, 8);
  dots->setActiveDotWidth(24);
  dots->setColourSwitches(true);
  QColor faint = QColor::fromRgba(core::kBrandBlue);
  faint.setAlphaF(0.18);
  dots->setColours(QColor::fromRgba(core::kBrandBlue), faint);
  // The size hint is taken after the count, dot size and active width are set, since the fixed
  // width has to fit them.
  dots->setFixedSize(dots->sizeHint().width(), 8);
  connect(pages_, &platform::ui::PageView::pageChanged, dots, &platform::ui::PageIndicator::setPage);
  dots_ = dots;
  root->addWidget(dots_, 0, Qt::AlignHCenter);
  root->addSpacing(40);
  main_ = new core::GradientButton(QString(), this);
  main_->setObjectName(QStringLiteral("onboardingMain"));
  main_->setMetrics(56, 16, 17, 22, 8);
  main_->setMaximumWidth(520);
  // page_ is read at the press, not when the handler is set: pages 0 and 1 move on, page 2
  // finishes.
  main_->setOnPressed([this] {
    if (page_ < kPageCount - 1)
      next();
    else
      platform::async::detach(finish());
  });
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(16, 0, 16, 0);
  bottom->addWidget(main_);
  root->addLayout(bottom);
  // Needs main_ and dots_, so it comes after both are created.
  onPage(0);
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    language_->setToolTip(l.app_language());
    skip_->setText(l.onboardingSkip());
    onPage(page_);
  });
}

// Ends the lifetime token, so a finish() still waiting for the store stops instead of touching the
// destroyed screen.
OnboardingScreen::~OnboardingScreen() { lifetime_.end(); }

// The screen watches no provider; its texts follow the language callback instead.
void OnboardingScreen::refresh(platform::state::WidgetRef&) {}

void OnboardingScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  QColor tint = QColor::fromRgba(core::kBrandBlue);
  tint.setAlphaF(0.04);
  g.setColorAt(0, Qt::white);
  // Mixes 4 % of the brand colour into white as an opaque colour. A channel at 0 becomes 0.96, one
  // at 1 stays 1.
  g.setColorAt(
      1, QColor::fromRgbF(1 - 0.04 * (1 - tint.redF()), 1 - 0.04 * (1 - tint.greenF()), 1 - 0.04 * (1 - tint.blueF())));
  p.fillRect(rect(), g);
}

// Also called with the unchanged page_ to relabel the button in a new language. The empty icon
// name clears the rocket when the user swipes back from the last page.
void OnboardingScreen::onPage(int index) {
  page_ = index;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const bool last = index == kPageCount - 1;
  main_->setText(last ? l.onboardingStart() : l.onboardingNext());
  main_->setIconName(last ? QStringLiteral("rocket_launch") : QString());
  static_cast<platform::ui::PageIndicator*>(dots_)->setPage(index);
}

// Leaves page_ alone: it changes when the pager reports the new page. The caller makes sure that a
// next page exists.
void OnboardingScreen::next() { pages_->animateToPage(page_ + 1, 400, QEasingCurve::InOutCubic); }

// Encoding keeps the location's own "?" and "&" out of the login query: "/a?b=1" becomes
// "/login?from=%2Fa%3Fb%3D1".
QString OnboardingScreen::loginLocation(const std::optional<QString>& from) {
  if (!from) return QStringLiteral("/login");
  return QStringLiteral("/login?from=") + QString::fromLatin1(QUrl::toPercentEncoding(*from));
}

// Stores the flag before navigating. If storing fails, the screen stays, and Skip or the main
// button can be pressed again.
Task<void> OnboardingScreen::finish() {
  platform::state::ProviderContainer* c = widgetRef().container();
  // A second press while the flag is being stored does nothing.
  if (!c || finishing_) co_return;
  finishing_ = true;
  const platform::async::AliveToken alive = lifetime_.token();
  platform::device::PreferencesStore* prefs = c->read(core::sharedPreferencesProvider);
  const QString key = QString::fromLatin1(kSeenKey);
  Task<void> storing = prefs->setBool(key, true);
  // The exception is held back so that finishing_ can be reset before it is passed on.
  std::exception_ptr failure;
  try {
    co_await storing;
  } catch (...) {
    failure = std::current_exception();
  }
  // The screen may have been destroyed during the wait. The token is a local copy, so it can be
  // tested before any member is used.
  if (!alive) co_return;
  finishing_ = false;
  if (failure) std::rethrow_exception(failure);
  const std::shared_ptr<platform::router::Router> router = c->read(core::routerProvider);
  const std::optional<QString> from = router->currentState().queryParameter(QStringLiteral("from"));
  router->go(loginLocation(from));
}

void OnboardingScreen::openLanguages() { core::LanguagePickerScreen::open(this); }

}  // namespace dorv::onboarding
