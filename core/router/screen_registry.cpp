#include "core/router/screen_registry.h"

#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/navigation/safe_navigation.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "platform/router/navigation_shell.h"
#include "platform/router/router.h"

namespace dorv::core {

namespace {

// A function-local static is constructed on the first call, so a registration made while other
// source files initialise their statics still finds a ready map.
QHash<QString, ScreenFactory>& factories() {
  static QHash<QString, ScreenFactory> map;
  return map;
}

QHash<QString, ScreenObjectSource>& objectSources() {
  static QHash<QString, ScreenObjectSource> map;
  return map;
}

ShellFactory& shellFactory() {
  static ShellFactory factory;
  return factory;
}

// The five tabs under the current tab's page until the main shell is in the program.
class MainShellPlaceholder final : public QWidget {
 public:
  explicit MainShellPlaceholder(platform::router::NavigationShell* shell) {
    setObjectName(QStringLiteral("mainShellPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes the shell a child of this widget, which then deletes it with itself.
    // Stretch 1 gives the shell the height the tab bar leaves.
    layout->addWidget(shell, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < 5; ++i) {
      auto* tab = new QToolButton(this);
      tab->setObjectName(QStringLiteral("mainShellTab%1").arg(i));
      tab->setCheckable(true);
      tab->setAutoRaise(true);
      tab->setMinimumHeight(44);
      tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      // The second argument is true only for a tap on the tab already shown: with branch 2
      // current, tab 2 sends (2, true) and tab 3 sends (3, false).
      connect(tab, &QToolButton::clicked, shell, [shell, i] { shell->goBranch(i, shell->currentIndex() == i); });
      bar->addWidget(tab);
      tabs_[i] = tab;
    }
    layout->addLayout(bar);
    // Registered after the loop because the callback writes through all five tabs_ entries. The
    // labels must stay in branch order, since a tab's index is also the branch it opens.
    onLanguageChange(this, [this] {
      const l10n::AppLocalizations& l = l10nOf(this);
      const QString labels[5] = {l.navHome(), l.navWalls(), l.training_section(), l.navMeetups(), l.navProfile()};
      for (int i = 0; i < 5; ++i) {
        tabs_[i]->setText(labels[i]);
        tabs_[i]->setToolTip(labels[i]);
      }
    });
    for (QToolButton* tab : tabs_) followTextColour(tab, &AppColors::text);
    connect(shell, &platform::router::NavigationShell::currentIndexChanged, this, [this](int index) { mark(index); });
    // The signal tells only of later changes, so the branch that is current now is marked here.
    mark(shell->currentIndex());
  }

 private:
  void mark(int index) {
    for (int i = 0; i < 5; ++i) tabs_[i]->setChecked(i == index);
  }
  QToolButton* tabs_[5] = {};
};

}  // namespace

// Adding a name again replaces its earlier factory.
void ScreenRegistry::add(const QString& screen, ScreenFactory factory) {
  factories().insert(screen, std::move(factory));
}

void ScreenRegistry::remove(const QString& screen) { factories().remove(screen); }

bool ScreenRegistry::has(const QString& screen) { return factories().contains(screen); }

QWidget* ScreenRegistry::build(const QString& screen, const ScreenArguments& arguments) {
  // A name holding an empty std::function gets the placeholder too, since calling it would throw;
  // has still answers true for that name.
  if (const auto it = factories().constFind(screen); it != factories().constEnd() && *it) return (*it)(arguments);
  return new PlaceholderScreen(screen, arguments);
}

void ScreenRegistry::setObjectSource(const QString& screen, ScreenObjectSource source) {
  objectSources().insert(screen, std::move(source));
}

void ScreenRegistry::removeObjectSource(const QString& screen) { objectSources().remove(screen); }

// The pointer leads into the hash itself, so use it before the next setObjectSource or
// removeObjectSource, which may move or destroy the entry.
const ScreenObjectSource* ScreenRegistry::objectSource(const QString& screen) {
  const auto it = objectSources().constFind(screen);
  return it == objectSources().constEnd() ? nullptr : &*it;
}

void ScreenRegistry::setMainShellFactory(ShellFactory factory) { shellFactory() = std::move(factory); }

QWidget* ScreenRegistry::buildMainShell(platform::router::NavigationShell* shell) {
  if (shellFactory()) return shellFactory()(shell);
  return new MainShellPlaceholder(shell);
}

PlaceholderScreen::PlaceholderScreen(const QString& screen, const ScreenArguments& arguments, QWidget* parent)
    : QWidget(parent), screen_(screen), arguments_(arguments) {
  setObjectName(QStringLiteral("placeholderScreen"));
  // build passes no parent, so these colours are provisional; applyLook sets them again from the
  // page itself once it is shown.
  const AppColors colors = AppColorsX::col(parent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 4, 4, 4);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("placeholderBack"));
  back->setText(QStringLiteral("arrow_back"));
  back->setFont(materialIconFont(24));
  back->setAutoRaise(true);
  back->setFixedSize(48, 48);
  connect(back, &QToolButton::clicked, this, [this] { SafeNavigation::popOrGo(this); });
  back_ = back;
  bar->addWidget(back);
  bar->addStretch();
  layout->addLayout(bar);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(32, 0, 32, 0);
  body->addStretch();
  icon_ = new MaterialIcon(QStringLiteral("construction"), 40, colors.textMuted, this);
  body->addWidget(icon_, 0, Qt::AlignHCenter);
  body->addSpacing(12);
  auto* title = makeLabel(screen, 20, QFont::Bold, colors.text, this);
  title->setObjectName(QStringLiteral("placeholderTitle"));
  body->addWidget(title);
  title_ = title;
  body->addSpacing(6);
  auto* location = makeLabel(arguments.location, 14, QFont::Normal, colors.textSecondary, this);
  location->setObjectName(QStringLiteral("placeholderLocation"));
  body->addWidget(location);
  location_ = location;
  // One line per argument in key order, as QVariantMap is sorted: a null "tag" and a "wallId" of
  // "a1" give "tag: none", then "wallId: a1". Without arguments no label is made and args_ stays
  // null.
  QStringList lines;
  for (auto it = arguments.values.constBegin(); it != arguments.values.constEnd(); ++it)
    lines << it.key() + QStringLiteral(": ") + (it.value().isNull() ? QStringLiteral("none") : it.value().toString());
  if (!lines.isEmpty()) {
    body->addSpacing(10);
    auto* args = makeLabel(lines.join(QLatin1Char('\n')), 13, QFont::Normal, colors.textMuted, this);
    args->setObjectName(QStringLiteral("placeholderArguments"));
    body->addWidget(args);
    args_ = args;
  }
  body->addStretch();
  layout->addLayout(body, 1);
  onThemeChange(this, [this] { applyLook(); });
  onLanguageChange(back, [this, back] { back->setToolTip(l10nOf(this).commonBack()); });
}

// Repeated at each show, because the page may have been placed in another view and the router's
// history may have changed since the last one.
void PlaceholderScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyLook();
}

void PlaceholderScreen::applyLook() {
  const AppColors& colors = AppColorsX::col(this);
  // Labels draw with WindowText and tool buttons with ButtonText, so setting both roles lets one
  // helper serve either kind. The null check covers args_.
  auto recolor = [](QWidget* w, const QColor& c) {
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
  };
  recolor(back_, colors.text);
  recolor(title_, colors.text);
  recolor(location_, colors.textSecondary);
  recolor(args_, colors.textMuted);
  if (auto* icon = dynamic_cast<MaterialIcon*>(icon_)) icon->setColor(colors.textMuted);
  // Without a router the back button stays visible; with one it shows only while canPop is true.
  const platform::router::Router* router = platform::router::Router::of(this);
  if (back_) back_->setVisible(!router || router->canPop());
}

// The background is read at each paint instead of being stored, so applyLook has no need to handle
// it.
void PlaceholderScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColorsX::col(this).background);
}

}  // namespace dorv::core
