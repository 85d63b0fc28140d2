/*
 * Shows a scrolling guide of four illustrated cards and a legend of hold colours, either after a
 * sign-in or opened from the settings. The first refresh() builds the widgets; after a sign-in it
 * also starts checkAccount(), which keeps the loader up until the account's dismissals are known.
 * checking_ and busy_ hold the visible state and updateState() carries them over to the widgets,
 * so it has to follow a change of either. continueOn() leaves the guide in both modes: from the
 * settings it navigates back, after a sign-in it stores the choice and notifies the router
 * session. Both coroutines test a lifetime token before they touch members after a wait.
 */
#include "features/onboarding/presentation/welcome_guide_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include <algorithm>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/router/router_session.h"
#include "core/navigation/safe_navigation.h"
#include "core/services/account_dismissals.h"
#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/buttons.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/material_icon.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/hold_colours.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router.h"

namespace dorv::onboarding {

using platform::async::Task;

namespace {

enum class GuideArt { walls, routes, training, friends };

QColor accentAt(double alpha) { return core::withOpacity(QColor::fromRgba(core::kBrandBlue), alpha); }

// The illustration band of a guide card, drawn in its own width and height.
class GuidePainter final : public QWidget {
 public:
  // The height is fixed and the width comes from the layout. Positions are fractions of both,
  // while dot radii and pen widths are pixels, so a wide card spreads the drawing without
  // enlarging its dots.
  GuidePainter(GuideArt art, QWidget* parent) : QWidget(parent), art_(art) { setFixedHeight(92); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accentAt(0.07));
    p.drawRoundedRect(rect(), 12, 12);
    const double w = width(), h = height();
    const QColor accent = QColor::fromRgba(core::kBrandBlue), amber(0xFF, 0xB3, 0x00),
                 green = QColor::fromRgba(0xFF2E9D4A);
    // Sets the painter's pen and brush and leaves them set, so a shape drawn after a dot has to
    // choose its own again.
    const auto dot = [&](double x, double y, double r, const QColor& c) {
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QPointF(x, y), r, r);
    };
    switch (art_) {
      case GuideArt::walls: {
        p.setBrush(accentAt(0.16));
        p.drawRoundedRect(QRectF(0.12 * w, 0.22 * h, 0.34 * w, 0.66 * h), 12, 12);
        p.drawRoundedRect(QRectF(0.54 * w, 0.22 * h, 0.34 * w, 0.66 * h), 12, 12);
        const QPointF holds[] = {{0.2, 0.4},  {0.32, 0.55}, {0.25, 0.75}, {0.38, 0.35},
                                 {0.62, 0.5}, {0.78, 0.4},  {0.7, 0.72},  {0.82, 0.65}};
        // In a band 400 px wide the first hold, {0.2, 0.4}, lands at x = 80 and y = 36.8.
        for (const QPointF& hold : holds) dot(hold.x() * w, hold.y() * h, 5.5, accent);
        dot(0.5 * w, 0.12 * h, 7, amber);
        break;
      }
      case GuideArt::routes: {
        const QPointF faint[] = {{0.1, 0.4}, {0.3, 0.3}, {0.45, 0.82}, {0.7, 0.7}, {0.88, 0.5}, {0.55, 0.15}};
        for (const QPointF& hold : faint) dot(hold.x() * w, hold.y() * h, 5, accentAt(0.16));
        // The route climbs from lower left to upper right, as y grows downwards. Its first hold is
        // green and its last amber, both with radius 9 instead of 7.
        const QPointF line[] = {{0.2, 0.8}, {0.36, 0.6}, {0.5, 0.5}, {0.62, 0.32}, {0.78, 0.2}};
        QPainterPath path(QPointF(line[0].x() * w, line[0].y() * h));
        for (int i = 1; i < 5; ++i) path.lineTo(line[i].x() * w, line[i].y() * h);
        p.setPen(QPen(accentAt(0.45), 3));
        // Without this the path would be filled with the brush left over from the faint dots.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        for (int i = 0; i < 5; ++i)
          dot(line[i].x() * w, line[i].y() * h, i == 0 || i == 4 ? 9 : 7, i == 0 ? green : i == 4 ? amber : accent);
        break;
      }
      case GuideArt::training: {
        const QPointF c(w / 2, h / 2);
        const double r = 0.36 * h;
        const QColor arcs[] = {green, accent, amber};
        for (int i = 0; i < 3; ++i) {
          // Clockwise from the top: Qt counts degrees counter-clockwise from three o'clock.
          const double start = -M_PI / 2 + i * 2 * M_PI / 3 + 0.12;
          // Flat caps keep the gaps open. The radius is 0.36 * 92, about 33 px, so caps reaching
          // 4.5 px past each end would add nearly 8 degrees there and close a gap of about 14.
          p.setPen(QPen(arcs[i], 9, Qt::SolidLine, Qt::FlatCap));
          // drawArc takes sixteenths of a degree, and the minus signs turn the clockwise radians
          // round. The first arc starts at -1.45 rad, which becomes about 83.1 degrees or 1330
          // units. Its length of 1.854 rad is about 106 of the 120 degrees each arc has; the 0.12
          // rad in the start is half of the remaining gap, so the gaps lie evenly around the top.
          p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int(-start * 180 / M_PI * 16),
                    int(-1.854 * 180 / M_PI * 16));
        }
        p.setPen(QPen(accentAt(0.8), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, c + QPointF(0, -0.62 * r));
        p.drawLine(c, c + QPointF(0.4 * r, 0.1 * r));
        break;
      }
      case GuideArt::friends: {
        p.setPen(QPen(accentAt(0.5), 3));
        // Drawn before the figures and the amber dot, so the dot covers the middle of the line.
        p.drawLine(QPointF(0.38 * w, 0.5 * h), QPointF(0.62 * w, 0.5 * h));
        const std::pair<double, QColor> figures[] = {{0.3, accent}, {0.7, green}};
        for (const auto& [x, colour] : figures) {
          dot(x * w, 0.38 * h, 13, colour);
          p.setBrush(colour);
          // At the band height of 92 the body runs from about y = 50 to 94, so the widget's lower
          // edge trims its last 2 px.
          p.drawRoundedRect(QRectF(x * w - 15, 0.78 * h - 22, 30, 44), 16, 16);
        }
        dot(w / 2, h / 2, 6, amber);
        break;
      }
    }
  }

 private:
  GuideArt art_;
};

// The style is a bare declaration without a selector, which lets callers append further
// declarations to it as text. The colour is written without alpha, so a translucent one would come
// out opaque.
QLabel* label(const QString& text, int px, QFont::Weight weight, const QColor& colour, const QString& name = {}) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) l->setObjectName(name);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(weight);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return l;
}

// The rule is tied to the object name because QLabel is a QFrame too: a plain QFrame selector
// would draw the card's border and background around the labels inside it.
QWidget* card(const core::AppColors& colors, const QString& name) {
  auto* w = new QFrame;
  w->setObjectName(name);
  w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 20px; }")
                       .arg(name, colors.card.name(), colors.border.name()));
  return w;
}

// Stacks the illustration above a row with the icon tile and the two texts. The index serves just
// for the object name. The icon is a name that the icon font draws as one glyph.
QWidget* guideCard(const core::AppColors& colors, int index, const QString& icon, const QString& title,
                   const QString& body, GuideArt art) {
  QWidget* w = card(colors, QStringLiteral("welcomeCard%1").arg(index));
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);
  column->addWidget(new GuidePainter(art, w));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* tile = new QLabel(icon);
  tile->setTextFormat(Qt::PlainText);
  tile->setFixedSize(42, 42);
  tile->setAlignment(Qt::AlignCenter);
  tile->setFont(core::materialIconFont(22));
  // The tile's tint is 10 % opaque, so its colour is written with alpha; without it the tile would
  // be solid blue.
  tile->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 13px; border: none;")
                          .arg(accentAt(0.1).name(QColor::HexArgb), colors.accent.name()));
  row->addWidget(tile, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QLabel* t = label(title, 16, QFont::ExtraBold, colors.text);
  t->setStyleSheet(t->styleSheet() + QStringLiteral(" border: none;"));
  QLabel* b = label(body, 14, QFont::Normal, colors.textSecondary);
  b->setStyleSheet(b->styleSheet() + QStringLiteral(" border: none;"));
  texts->addWidget(t);
  texts->addWidget(b);
  row->addLayout(texts, 1);
  column->addLayout(row);
  return w;
}

// A dot of the hold colour at 45 % with a 2-pixel ring of the full colour.
class HoldDot final : public QWidget {
 public:
  HoldDot(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour_;
    fill.setAlphaF(0.45);
    p.setBrush(fill);
    p.setPen(QPen(colour_, 2));
    // A 2 px pen lies half inside and half outside its outline. Inset by 1 px, the ring's outer
    // edge just meets the 16 px widget and is not cut off.
    p.drawEllipse(QRectF(1, 1, 14, 14));
  }

 private:
  QColor colour_;
};

// Holds both arguments by value in the coroutine's frame, so the object outlives the screen that
// started the save. Errors end here, since nobody awaits this task.
Task<void> keepUntilDone(std::shared_ptr<core::AccountDismissals> keep, Task<void> saving) {
  try {
    co_await saving;
  } catch (...) {
    // A lost copy on the account changes nothing on this device.
  }
  keep.reset();
}

}  // namespace

// Makes no child widgets yet; they wait for the first refresh(). From the settings there is no
// account check, so the content may show at once.
WelcomeGuideScreen::WelcomeGuideScreen(bool fromSettings, QWidget* parent)
    : ConsumerWidget(parent), fromSettings_(fromSettings) {
  setObjectName(QStringLiteral("welcomeGuideScreen"));
  if (fromSettings_) checking_ = false;
  if (!fromSettings_) new platform::router::PopScope(this, false);  // after a sign-in only its button leaves
}

// Built once the screen stands in the page, where the theme's colours are known.
void WelcomeGuideScreen::build() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors colors = core::AppColorsX::col(this);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colors.background);
  setPalette(pal);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  if (fromSettings_) {
    bar_ = buildAppBar(l, colors);
    root->addWidget(bar_);
  }
  // loader_ also marks the screen as built: refresh() and updateState() test it. updateState()
  // then uses scroll_, footer_ and main_ untested, so it must not run before all of them exist.
  loader_ = new core::ClimberLoader(56, this);
  root->addWidget(loader_, 1, Qt::AlignCenter);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("welcomeScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("welcomePage"));
  page->setAutoFillBackground(true);
  page->setPalette(pal);
  auto* outer = new QHBoxLayout(page);
  auto* holder = new QWidget(page);
  // In a wider window the layout centres the column at 640 px; in a narrower one it shrinks with
  // the window.
  holder->setMaximumWidth(640);
  listColumn_ = holder;
  // The footer lies outside the scroll area and has no layout in common with this column, so it
  // follows the column's moves and resizes through the filter.
  holder->installEventFilter(this);
  outer->addWidget(holder);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(20, 24, 20, 16);
  column->setSpacing(12);
  // From the settings the bar already carries a title.
  if (!fromSettings_)
    column->addWidget(label(l.welcomeTitle(), 28, QFont::ExtraBold, colors.text, QStringLiteral("welcomeTitle")));
  column->addWidget(label(l.welcomeIntro(), 15, QFont::Normal, colors.textSecondary, QStringLiteral("welcomeIntro")));
  column->addWidget(
      guideCard(colors, 1, QStringLiteral("landscape"), l.welcomeWallsTitle(), l.welcomeWallsBody(), GuideArt::walls));
  column->addWidget(
      guideCard(colors, 2, QStringLiteral("route"), l.welcomeRoutesTitle(), l.welcomeRoutesBody(), GuideArt::routes));
  column->addWidget(
      guideCard(colors, 3, QStringLiteral("timer"), l.welcomeTrainTitle(), l.welcomeTrainBody(), GuideArt::training));
  column->addWidget(
      guideCard(colors, 4, QStringLiteral("group"), l.welcomeInviteTitle(), l.welcomeInviteBody(), GuideArt::friends));
  column->addWidget(buildColourLegend(l, colors));
  // Takes up spare height, so the cards stay together at the top of a tall window.
  column->addStretch(1);
  scroll_->setWidget(page);
  root->addWidget(scroll_, 1);

  footer_ = buildFooter(l, colors);
  root->addWidget(footer_);
  // Comes last because it touches the loader, the scroll area, the footer and the button.
  updateState();
}

// The bar of the guide opened from the settings: back and the title.
QWidget* WelcomeGuideScreen::buildAppBar(const l10n::AppLocalizations& l, const core::AppColors& colors) {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("welcomeAppBar"));
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 0, 16, 0);
  auto* back = new QPushButton(QStringLiteral("arrow_back"), bar);
  back->setObjectName(QStringLiteral("welcomeBack"));
  back->setFont(core::materialIconFont(24));
  back->setFlat(true);
  back->setStyleSheet(QStringLiteral("color: %1; border: none; padding: 8px;").arg(colors.text.name()));
  // Uses the same way out as the main button; in this mode continueOn() goes back without storing
  // anything.
  connect(back, &QPushButton::clicked, this, [this] { platform::async::detach(continueOn()); });
  barRow->addWidget(back);
  barRow->addWidget(label(l.welcomeHowItWorks(), 20, QFont::Bold, colors.text, QStringLiteral("welcomeAppBarTitle")),
                    1);
  return bar;
}

// What each hold colour means.
QWidget* WelcomeGuideScreen::buildColourLegend(const l10n::AppLocalizations& l, const core::AppColors& colors) {
  QWidget* legend = card(colors, QStringLiteral("welcomeColors"));
  auto* legendColumn = new QVBoxLayout(legend);
  legendColumn->setContentsMargins(16, 14, 16, 14);
  legendColumn->setSpacing(10);
  QLabel* legendTitle = label(l.welcomeColorsTitle(), 16, QFont::ExtraBold, colors.text);
  legendTitle->setStyleSheet(legendTitle->styleSheet() + QStringLiteral(" border: none;"));
  legendColumn->addWidget(legendTitle);
  // Written out by hand in display order, so a new hold type appears in the legend only when it
  // gets an entry here.
  const std::pair<routes::HoldType, QString> entries[] = {
      {routes::HoldType::start, l.welcomeColorStart()}, {routes::HoldType::movement, l.welcomeColorMovement()},
      {routes::HoldType::top, l.welcomeColorTop()},     {routes::HoldType::feet, l.welcomeColorFeet()},
      {routes::HoldType::zone, l.welcomeColorZone()},   {routes::HoldType::forbidden, l.welcomeColorForbidden()}};
  for (const auto& [kind, text] : entries) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The colour comes from the routes feature, so a change there reaches the legend too.
    row->addWidget(new HoldDot(routes::holdTypeColour(kind), legend));
    QLabel* t = label(text, 14, QFont::Normal, colors.text);
    t->setStyleSheet(t->styleSheet() + QStringLiteral(" border: none;"));
    row->addWidget(t, 1);
    legendColumn->addLayout(row);
  }
  return legend;
}

// The checkbox and the button stand in the list's column (600 px inside its 20 px margins), not
// across a wide window.
QWidget* WelcomeGuideScreen::buildFooter(const l10n::AppLocalizations& l, const core::AppColors& colors) {
  auto* footer = new QWidget(this);
  auto* footRow = new QHBoxLayout(footer);
  footRow->setContentsMargins(0, 0, 0, 0);
  auto* footColumn = new QWidget(footer);
  footColumn->setObjectName(QStringLiteral("welcomeFooterColumn"));
  // Holds until the first alignFooter(), which replaces it with the width of the list column.
  footColumn->setMaximumWidth(640);
  footRow->addWidget(footColumn);
  footerColumn_ = footColumn;
  auto* foot = new QVBoxLayout(footColumn);
  foot->setContentsMargins(20, 8, 20, 20);
  foot->setSpacing(8);
  // The checkbox exists only after a sign-in, which is why continueOn() tests the pointer before
  // reading it.
  if (!fromSettings_) {
    dontShow_ = new QCheckBox(l.welcomeDontShow(), footColumn);
    dontShow_->setObjectName(QStringLiteral("welcomeDontShow"));
    dontShow_->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-weight: 600; }").arg(colors.text.name()));
    foot->addWidget(dontShow_);
  }
  main_ = new core::GradientButton(fromSettings_ ? l.welcomeClose() : l.welcomeStart(), footColumn);
  main_->setObjectName(QStringLiteral("welcomeMain"));
  main_->setMetrics(56, 16, 17, 22, 8);
  if (!fromSettings_) main_->setIconName(QStringLiteral("arrow_forward"));
  main_->setOnPressed([this] { platform::async::detach(continueOn()); });
  foot->addWidget(main_);
  return footer;
}

// Ends the lifetime token, so a coroutine resumed later finds the screen gone and leaves its
// members alone.
WelcomeGuideScreen::~WelcomeGuideScreen() { lifetime_.end(); }

// Only watches: the event goes on to the base class, whose answer is returned. A move counts as
// well as a resize, since a column at its full 640 px merely shifts when the window widens.
bool WelcomeGuideScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listColumn_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) alignFooter();
  return ConsumerWidget::eventFilter(watched, event);
}

void WelcomeGuideScreen::alignFooter() {
  // The filter is installed before the footer is built, so events can arrive early. The test also
  // keeps mapTo() from running before the column stands inside this screen, since footer_ is set
  // after the scroll area has taken the page.
  if (!listColumn_ || !footerColumn_ || !footer_) return;
  const int left = listColumn_->mapTo(this, QPoint(0, 0)).x();
  footerColumn_->setFixedWidth(listColumn_->width());
  // The right margin is what remains, not a copy of the left, because a scroll bar can push the
  // column off centre. With a screen of 1000, a left edge of 175 and a column of 640 it is 185. It
  // never goes below 0.
  footer_->layout()->setContentsMargins(left, 0, std::max(0, width() - left - listColumn_->width()), 0);
}

// Does nothing before build(). Loader and content exclude each other through checking_; busy_
// affects just the button.
void WelcomeGuideScreen::updateState() {
  if (!loader_) return;
  loader_->setVisible(checking_);
  scroll_->setVisible(!checking_);
  footer_->setVisible(!checking_);
  main_->setBusy(busy_);
}

// May run many times: build() is guarded by loader_ and the account check by started_. Without a
// container the widgets are still built, and the check waits for a later refresh.
void WelcomeGuideScreen::refresh(platform::state::WidgetRef& ref) {
  if (!loader_) build();
  if (started_ || !ref.container()) return;
  started_ = true;
  if (!fromSettings_) platform::async::detach(checkAccount());
}

void WelcomeGuideScreen::keyPressEvent(QKeyEvent* event) {
  // Escape is the back action; after a sign-in there is none.
  if (event->key() == Qt::Key_Escape && !fromSettings_) {
    // Accepting the event keeps it from travelling on to a parent widget that might treat Escape
    // as back.
    event->accept();
    return;
  }
  ConsumerWidget::keyPressEvent(event);
}

// Looks up whether this user has already dismissed the guide on the account. Without a user or a
// database there is nothing to ask, and the guide shows straight away.
Task<void> WelcomeGuideScreen::checkAccount() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
  platform::docdb::Database* db = c->read(core::databaseProvider);
  if (user && db) {
    // A local of the coroutine, so it stays alive while fetch() is awaited.
    core::AccountDismissals dismissals(*db);
    const QString uid = user->uid;
    Task<QSet<QString>> fetching = dismissals.fetch(uid);
    const QSet<QString> keys = co_await fetching;
    if (!alive) co_return;
    if (!keys.isEmpty()) {
      platform::device::PreferencesStore* prefs = c->read(core::sharedPreferencesProvider);
      // The account's keys are written to the device before the router session is notified, so
      // whoever reacts to that finds them stored. All keys are applied, not just the one for this
      // guide.
      Task<bool> applying = core::AccountDismissals::applyToDevice(*prefs, keys);
      co_await applying;
      if (!alive) co_return;
      // The same key that continueOn() saves on the account. checking_ stays true on this path, so
      // the loader remains and the guide does not flash up.
      if (keys.contains(QStringLiteral("welcome"))) {
        c->read(core::routerSessionProvider)->notifyListeners();
        co_return;  // the router leaves; the guide is never shown
      }
    }
  }
  if (alive) {
    checking_ = false;
    updateState();
  }
}

// Leaves the guide. After a sign-in it navigates nowhere itself: it updates the stored flags and
// notifies the router session.
Task<void> WelcomeGuideScreen::continueOn() {
  if (busy_) co_return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  // Returns before busy_ is set and before any preference is written, so reading the guide again
  // changes no stored flag.
  if (fromSettings_) {
    core::SafeNavigation::popOrGo(this, QStringLiteral("/profile"));
    co_return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  busy_ = true;
  updateState();
  std::exception_ptr error;
  try {
    platform::device::PreferencesStore* prefs = c->read(core::sharedPreferencesProvider);
    // Read before the first wait, so the choice at the press counts and the checkbox is not
    // touched after a suspension.
    const bool dontShow = dontShow_ && dontShow_->isChecked();
    const QString pendingKey = QString::fromLatin1(kPendingKey);
    // The pending flag is cleared whether or not the box is ticked; the tick adds the lasting
    // dismissal below.
    Task<void> clearing = prefs->setBool(pendingKey, false);
    co_await clearing;
    if (dontShow) {
      const QString dismissedKey = QString::fromLatin1(kDismissedKey);
      Task<void> dismissing = prefs->setBool(dismissedKey, true);
      co_await dismissing;
      const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
      platform::docdb::Database* db = c->read(core::databaseProvider);
      // The device already has the dismissal at this point. The copy on the account is an extra
      // that is left out without a user or a database.
      if (user && db) {
        auto dismissals = std::make_shared<core::AccountDismissals>(*db);
        const QString uid = user->uid;
        const QString key = QStringLiteral("welcome");
        Task<void> saving = dismissals->save(uid, key);
        // Not awaited; the object lives until the save is done.
        platform::async::detach(keepUntilDone(dismissals, std::move(saving)));
      }
    }
    // Comes after the awaited writes, and an exception from one of them skips it. The save to the
    // account may still be running.
    c->read(core::routerSessionProvider)->notifyListeners();
  } catch (...) {
    error = std::current_exception();
  }
  // Guards the members alone. The exception is passed on afterwards, so after a failure the button
  // is usable again.
  if (alive) {
    busy_ = false;
    updateState();
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace dorv::onboarding
