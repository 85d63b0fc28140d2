/*
 * Builds full-page widgets whose constructors lay out a column of pictures, labels and buttons,
 * and whose paint handlers fill the page with the theme's background. Colours read in a
 * constructor are only the starting values; the theme callbacks registered beside them bring later
 * changes. Labels created with an empty string get their text from an onLanguageChange callback,
 * while GoneScreen takes its texts from its options. GoneScreen is also the one page with state:
 * its first show starts an animation whose values pass through setEntrance.
 */
#include "core/widgets/transitional_screens.h"

#include "core/widgets/progress_indicator.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/navigation/safe_navigation.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/logo_view.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "platform/router/router.h"
#include "platform/ui/animation_driver.h"

namespace dorv::core {

namespace {

// The colour is looked up at each paint rather than stored, so a repaint is enough to pick up a
// new theme.
void paintBackground(QWidget* widget) {
  QPainter painter(widget);
  painter.fillRect(widget->rect(), AppColorsX::col(widget).background);
}

// A circle filled with a colour holding an icon-font icon.
class IconDisc final : public QWidget {
 public:
  // The icon may arrive without a parent: adding it to the layout makes the disc its parent and so
  // its owner.
  IconDisc(int diameter, QColor fill, MaterialIcon* icon, QWidget* parent) : QWidget(parent), fill_(fill) {
    setFixedSize(diameter, diameter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawEllipse(rect());
  }

 private:
  QColor fill_;
};

QColor brandBlueAt(qreal opacity) { return withOpacity(QColor(kBrandBlue), opacity); }

}  // namespace

// ----- SplashScreen -----

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("splashScreen"));
  auto* layout = new QVBoxLayout(this);
  // The stretches above and below the content share the spare height equally, which keeps the logo
  // and ring centred vertically.
  layout->addStretch();
  auto* logo = new LogoView(QStringLiteral("assets/images/logo.png"), 96, 96, 24, this);
  logo->setObjectName(QStringLiteral("splashLogo"));
  layout->addWidget(logo, 0, Qt::AlignHCenter);
  layout->addSpacing(28);
  auto* progress = new CircularProgressIndicator(22, 2.4, QColor::fromRgba(kBrandBlue), this);
  progress->setObjectName(QStringLiteral("splashProgress"));
  layout->addWidget(progress, 0, Qt::AlignHCenter);
  layout->addStretch();
}

void SplashScreen::paintEvent(QPaintEvent*) { paintBackground(this); }

// ----- RouteErrorScreen -----

RouteErrorScreen::RouteErrorScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("routeErrorScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 0, 32, 0);
  layout->setSpacing(0);
  layout->addStretch();
  auto* icon = new MaterialIcon(QStringLiteral("explore_off"), 40, AppColorsX::col(this).accent);
  layout->addWidget(new IconDisc(88, brandBlueAt(0.08), icon, this), 0, Qt::AlignHCenter);
  layout->addSpacing(24);
  auto* title = makeLabel(QString(), 20, QFont::ExtraBold, AppColorsX::col(this).text, this);
  title->setObjectName(QStringLiteral("routeErrorTitle"));
  followTextColour(title, &AppColors::text);
  layout->addWidget(title);
  layout->addSpacing(8);
  auto* body =
      makeLabel(QString(), 14, QFont::Normal, AppColorsX::col(this).textSecondary, this, Qt::AlignCenter, 1.45);
  body->setObjectName(QStringLiteral("routeErrorBody"));
  followTextColour(body, &AppColors::textSecondary);
  layout->addWidget(body);
  layout->addSpacing(28);
  auto* home = makeFilledButton(QStringLiteral("home"), QString(), QColor(kBrandBlue), Qt::white, 12, 24, 14, this,
                                QStringLiteral("routeErrorHome"));
  // The router is looked up at the click, because the page need not be inside a router's widget
  // tree while it is being constructed. Without a router the click does nothing.
  connect(home, &QPushButton::clicked, this, [this] {
    if (auto* router = platform::router::Router::of(this)) router->go(QStringLiteral("/home"));
  });
  layout->addWidget(home, 0, Qt::AlignHCenter);
  layout->addStretch();
  // followTextColour covers the labels; the icon takes its colour through its own setter and so
  // needs a callback of its own.
  onThemeChange(icon, [icon] { icon->setColor(AppColorsX::col(icon).accent); });
  // This callback is the one place that fills the three texts. The labels go through setLabelText
  // because a plain setText would not keep the body's line height of 1.45.
  onLanguageChange(this, [this, title, body, home] {
    const auto& l10n = l10nOf(this);
    setLabelText(title, l10n.navErrorTitle());
    setLabelText(body, l10n.navErrorBody());
    home->setText(l10n.navErrorHome());
  });
}

void RouteErrorScreen::paintEvent(QPaintEvent*) { paintBackground(this); }

// ----- NotAvailableScaffold -----

NotAvailableScaffold::NotAvailableScaffold(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("notAvailableScaffold"));
  const AppColors colors = AppColorsX::col(parent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 4, 4, 4);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("notAvailableBack"));
  // This is a ligature name that the icon font draws as an arrow, so it depends on the font set
  // below and must not be translated. The readable text is the tooltip.
  back->setText(QStringLiteral("arrow_back"));
  back->setFont(materialIconFont(24));
  back->setAutoRaise(true);
  back->setFixedSize(48, 48);
  back->setCursor(Qt::PointingHandCursor);
  followTextColour(back, &AppColors::text);
  connect(back, &QToolButton::clicked, this, [this] { SafeNavigation::popOrGo(this); });
  bar->addWidget(back);
  bar->addStretch();
  layout->addLayout(bar);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(32, 0, 32, 0);
  body->addStretch();
  auto* icon = new MaterialIcon(QStringLiteral("search_off"), 48, colors.textMuted, this);
  onThemeChange(icon, [icon] { icon->setColor(AppColorsX::col(icon).textMuted); });
  body->addWidget(icon, 0, Qt::AlignHCenter);
  body->addSpacing(16);
  auto* text = makeLabel(QString(), 15, QFont::DemiBold, colors.textSecondary, this);
  text->setObjectName(QStringLiteral("notAvailableText"));
  followTextColour(text, &AppColors::textSecondary);
  body->addWidget(text);
  body->addStretch();
  // Balances the bar at the top, which is 4 + 48 + 4 = 56 high. Without it the content would be
  // centred in the area under the bar and sit about 28 pixels below the middle of the page.
  body->addSpacing(56);
  layout->addLayout(body, 1);
  onLanguageChange(this, [this, back, text] {
    back->setToolTip(l10nOf(this).commonBack());
    setLabelText(text, l10nOf(this).navNotAvailable());
  });
}

void NotAvailableScaffold::paintEvent(QPaintEvent*) { paintBackground(this); }

// ----- GoneScreen -----

namespace {

// A disc painted in layers from back to front: the gradient, the shadow rings, then a
// card-coloured circle that hides the middle of the rings. The glyph is a child widget, so it
// appears above all of them.
class GoneHalo final : public QWidget {
 public:
  GoneHalo(const QString& icon, QWidget* parent) : QWidget(parent) {
    setFixedSize(132, 132);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new MaterialIcon(icon, 40, AppColorsX::col(this).accent, this);
    onThemeChange(glyph, [glyph] { glyph->setColor(AppColorsX::col(glyph).accent); });
    layout->addWidget(glyph, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The radius is half of the 132-pixel widget, so the faint outer stop falls on the rim of the
    // disc.
    QRadialGradient gradient(rect().center(), 66);
    gradient.setColorAt(0, brandBlueAt(0.22));
    gradient.setColorAt(1, brandBlueAt(0.05));
    painter.setBrush(gradient);
    painter.drawEllipse(rect());
    const QRectF inner(24, 24, 84, 84);
    // A soft shadow: a few widening rings of the brand blue, 10 below.
    for (int i = 12; i > 0; i -= 2) {
      // The rings overlap and go from the widest to the narrowest, so the tint builds up towards
      // the middle. The opacity is 0 at i = 12, about 0.042 at i = 6 and about 0.069 at i = 2.
      painter.setBrush(brandBlueAt(0.25 * (1.0 - i / 12.0) / 3));
      // The widest ring reaches down to 24 + 84 + 10 + 12 = 130, still inside the widget's 132
      // pixels. A larger offset or ring would be clipped at the bottom edge.
      painter.drawEllipse(inner.translated(0, 10).adjusted(-i, -i, i, i));
    }
    painter.setBrush(AppColorsX::col(this).card);
    painter.drawEllipse(inner);
  }
};

}  // namespace

GoneScreen::GoneScreen(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("goneScreen"));
  const AppColors& colors = AppColorsX::col(parent);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The holder grows to the height of the viewport, which gives the stretches in the column room
  // to centre the content; content that is taller scrolls instead.
  scroll->setWidgetResizable(true);
  // The scroll area, its viewport and the holder are each kept from painting a background, so that
  // the one filled by paintEvent shows through.
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("goneContent"));
  // The selector names the holder alone, so the rule does not reach the labels and buttons inside
  // it.
  holder->setStyleSheet(QStringLiteral("QWidget#goneContent { background: transparent; }"));
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(28, 16, 28, 16);
  // The entrance moves and fades this inner widget only; the page background and the scroll area
  // stay still.
  content_ = new QWidget(holder);
  content_->setMaximumWidth(420);
  centre->addWidget(content_);
  scroll->setWidget(holder);

  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch();
  layout->addWidget(new GoneHalo(options.icon, content_), 0, Qt::AlignHCenter);
  layout->addSpacing(28);
  auto* title = makeLabel(options.title, 24, QFont::ExtraBold, colors.text, content_, Qt::AlignCenter, 1.2);
  title->setObjectName(QStringLiteral("goneTitle"));
  followTextColour(title, &AppColors::text);
  layout->addWidget(title);
  layout->addSpacing(10);
  auto* body = makeLabel(options.body, 15, QFont::Normal, colors.textSecondary, content_, Qt::AlignCenter, 1.45);
  body->setObjectName(QStringLiteral("goneBody"));
  followTextColour(body, &AppColors::textSecondary);
  layout->addWidget(body);
  layout->addSpacing(32);
  auto* primary = makeThemedFilledButton(QStringLiteral("arrow_back"), options.primaryLabel, 20, 16, 16, content_,
                                         QStringLiteral("gonePrimary"));
  // The action is copied into the lambda because `options` ends with the constructor. An empty
  // action leaves the button visible but without effect.
  connect(primary, &QPushButton::clicked, this, [action = options.onPrimary] {
    if (action) action();
  });
  layout->addWidget(primary);
  if (options.secondaryLabel && options.onSecondary) {
    layout->addSpacing(10);
    auto* secondary = makeThemedOutlinedButton(QStringLiteral("home"), *options.secondaryLabel, &AppColors::accent, 20,
                                               16, content_, QStringLiteral("goneSecondary"));
    // No check for an empty action is needed here, since the button is created only when
    // onSecondary is set.
    connect(secondary, &QPushButton::clicked, this, [action = options.onSecondary] { action(); });
    layout->addWidget(secondary);
  }
  layout->addStretch();
}

void GoneScreen::setEntrance(qreal value) {
  entrance_ = value;
  const int shift = qRound((1.0 - value) * 24);
  content_->setContentsMargins(0, shift, 0, -shift);
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect()))
    effect->setOpacity(qBound(0.0, value, 1.0));
  update();
}

void GoneScreen::showEvent(QShowEvent*) {
  // A page is shown again after each time it was hidden; the flag lets the entrance play only the
  // first time.
  if (entered_) return;
  entered_ = true;
  content_->setGraphicsEffect(new QGraphicsOpacityEffect(content_));
  // Puts the content at its starting point before the animation delivers a value, so it does not
  // flash up in its final place. The effect has to be installed first, because setEntrance sets
  // the opacity only on an effect it finds.
  setEntrance(0.0);
  auto* animation = new platform::ui::Animation(this);
  connect(animation, &platform::ui::Animation::valueChanged, this, [this](double v) { setEntrance(v); });
  animation->start(0.0, 1.0, 650, QEasingCurve::OutBack);
}

void GoneScreen::paintEvent(QPaintEvent*) { paintBackground(this); }

// ----- SigningOutScreen -----

SigningOutScreen::SigningOutScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signingOutScreen"));
  const AppColors& colors = AppColorsX::col(parent);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(new LogoView(QStringLiteral("assets/images/logo-dorv-blue.png"), 132, 44, 0, this), 0,
                    Qt::AlignHCenter);
  layout->addSpacing(26);
  auto* text = makeLabel(QString(), 13, QFont::Normal, colors.textMuted, this);
  text->setObjectName(QStringLiteral("signingOutText"));
  followTextColour(text, &AppColors::textMuted);
  onLanguageChange(text, [text] { setLabelText(text, l10nOf(text).signingOut()); });
  // Changing a copy of the label's current font adds the spacing and keeps its other attributes,
  // which a newly built font would lose.
  QFont f = text->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
  text->setFont(f);
  layout->addWidget(text);
  layout->addStretch();
}

void SigningOutScreen::paintEvent(QPaintEvent*) { paintBackground(this); }

}  // namespace dorv::core
