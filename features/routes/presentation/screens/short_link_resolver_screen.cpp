/*
 * Shows a loader while the slug of a shared link is looked up, then either hands over to the route
 * page or explains the failure. The first refresh with a container starts resolve(), which turns
 * down a malformed slug at once and otherwise detaches run(), a coroutine that reads the stored
 * document. Both record their outcome in loading_, errorKind_ and error_ and then call
 * applyState(), the one place that turns these fields into visible widgets. Language and theme
 * changes go through applyState() as well, so it has to work in each state.
 */
#include "features/routes/presentation/screens/short_link_resolver_screen.h"

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/short_links.h"
#include "core/widgets/buttons.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/widgets/route_page_kit.h"
#include "l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace dorv::routes {

namespace {

// Compiled on the first call and shared afterwards. The anchors make the whole text count, so "ab"
// (too short) and "abc/def" both fail; a slash would change the document path that run() builds
// from the slug.
const QRegularExpression& slugPattern() {
  static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_-]{3,80}$"));
  return pattern;
}

constexpr QRgb kDeepRed = 0xFFC62828;

// The round badge: the icon on its own colour at 12 %.
class Badge final : public QLabel {
 public:
  Badge() {
    setObjectName(QStringLiteral("shortLinkBadge"));
    setFixedSize(88, 88);
    setAlignment(Qt::AlignCenter);
    setFont(core::materialIconFont(44));
  }
  // The glyph takes its colour from the palette and the disc from colour_, so both are set
  // together. update() repaints the disc even when the icon stays the same.
  void showIcon(const QString& icon, const QColor& colour) {
    colour_ = colour;
    setText(icon);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The inner block ends this painter before QLabel::paintEvent() opens its own, as a widget
      // can have only one active painter at a time.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      QColor fill = colour_;
      fill.setAlphaF(0.12);
      p.setBrush(fill);
      p.drawEllipse(QRectF(rect()));
    }
    QLabel::paintEvent(event);
  }

 private:
  QColor colour_;
};

// Without a router above the widget the press does nothing.
void goHome(QWidget* from) {
  if (platform::router::Router* router = platform::router::Router::of(from)) router->go(QStringLiteral("/home"));
}

}  // namespace

// Trimming and lowering come before the match, so " AbC-12 " gives "abc-12", while "a b c" gives
// nothing.
std::optional<QString> ShortLinkResolverScreen::normalizedSlug(const QString& slug) {
  const QString s = slug.trimmed().toLower();
  if (!slugPattern().match(s).hasMatch()) return std::nullopt;
  return s;
}

// run() asks this before it builds a location, so ids read from the database reach the router only
// when both match.
bool ShortLinkResolverScreen::safeTarget(const QString& wallId, const QString& routeId) {
  const QRegularExpression& safe = core::ShortLinkService::safeDocIdRegex();
  return safe.match(wallId).hasMatch() && safe.match(routeId).hasMatch();
}

// Builds both views once; later changes only switch the stack and rewrite its contents. The
// message and button texts start empty because applyState() fills them in the current language.
ShortLinkResolverScreen::ShortLinkResolverScreen(QString slug, QWidget* parent)
    : ConsumerWidget(parent), slug_(std::move(slug)) {
  setObjectName(QStringLiteral("shortLinkResolverScreen"));
  setAutoFillBackground(true);
  stack_ = new QStackedLayout(this);

  loadingView_ = new QWidget;
  auto* loadingColumn = new QVBoxLayout(loadingView_);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new core::ClimberLoader(56), 0, Qt::AlignHCenter);
  loadingColumn->addSpacing(16);
  QLabel* opening = pages::themedLabel(QStringLiteral("shortLinkOpening"), [](const core::AppTheme& t) {
    return t.bodyMedium.withColour(t.colors.textSecondary);
  });
  opening->setAlignment(Qt::AlignCenter);
  loadingColumn->addWidget(opening, 0, Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  stack_->addWidget(loadingView_);

  errorView_ = new QWidget;
  auto* errorRoot = new QVBoxLayout(errorView_);
  errorRoot->setContentsMargins(0, 0, 0, 0);
  auto* bar = new core::FrostedAppBar(QString());
  bar->setObjectName(QStringLiteral("shortLinkBar"));
  bar->setBackFallback(QStringLiteral("/home"));
  errorRoot->addWidget(bar);
  auto* centre = new QWidget;
  auto* centreRow = new QHBoxLayout(centre);
  centreRow->addStretch(1);
  auto* content = new QWidget;
  content->setMaximumWidth(420);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addStretch(1);
  auto* badge = new Badge;
  badge_ = badge;
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  message_ = pages::themedLabel(QStringLiteral("shortLinkMessage"), [](const core::AppTheme& t) {
    return t.titleMedium.withWeight(700).withColour(t.colors.text);
  });
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  column->addWidget(message_);
  column->addSpacing(24);
  primary_ = new core::GradientButton(QString());
  primary_->setObjectName(QStringLiteral("shortLinkPrimary"));
  column->addWidget(primary_);
  column->addSpacing(8);
  auto* secondary = core::makeThemedOutlinedButton(QStringLiteral("home"), QString(), &core::AppColors::accent, 12, 10,
                                                   nullptr, QStringLiteral("shortLinkSecondary"));
  secondary->setFlat(true);
  secondary->setStyleSheet(secondary->styleSheet() + QStringLiteral(" QPushButton { border: none; }"));
  connect(secondary, &QPushButton::clicked, this, [this] { goHome(this); });
  secondary_ = secondary;
  column->addWidget(secondary_);
  // Two parts of stretch below against one above: the content sits a third of the way down the
  // spare height, not in the middle.
  column->addStretch(2);
  centreRow->addWidget(content, 1);
  centreRow->addStretch(1);
  errorRoot->addWidget(centre, 1);
  stack_->addWidget(errorView_);

  // The opening label is not a member, so its text is renewed here; applyState() renews the rest,
  // including an error already on screen.
  core::onLanguageChange(this, [this, opening] {
    opening->setText(core::l10nOf(this).shortLinkOpening());
    applyState();
  });
  // The badge keeps the colour it was given, and its red differs between light and dark, so the
  // state is applied again.
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
    applyState();
  });
  applyState();
}

// A run() still waiting for its read then finds its token dead and returns without touching the
// destroyed screen.
ShortLinkResolverScreen::~ShortLinkResolverScreen() { lifetime_.end(); }

void ShortLinkResolverScreen::refresh(platform::state::WidgetRef& ref) {
  // started_ is set only once a container is there, so an earlier refresh does not use up the
  // automatic lookup, and later ones do not repeat it.
  if (started_ || !ref.container()) return;
  started_ = true;
  resolve();
}

void ShortLinkResolverScreen::resolve() {
  const std::optional<QString> slug = normalizedSlug(slug_);
  if (!slug) {
    loading_ = false;
    errorKind_ = ErrorKind::invalid;
    error_ = nullptr;
    applyState();
    return;
  }
  loading_ = true;
  // A retry drops the old error before applyState(), so the loader replaces the error view until
  // the new answer is in.
  errorKind_.reset();
  error_ = nullptr;
  applyState();
  // Nothing awaits the task, so run() has to catch its own failures and check by itself that the
  // screen still exists.
  platform::async::detach(run(*slug));
}

// The slug is taken by value: the local in resolve() is gone while the coroutine is suspended.
platform::async::Task<void> ShortLinkResolverScreen::run(QString slug) {
  const platform::async::AliveToken alive = lifetime_.token();
  std::optional<ErrorKind> kind;
  std::exception_ptr error;
  QString target;
  try {
    platform::state::ProviderContainer* container = widgetRef().container();
    platform::docdb::Database* db = container ? container->read(core::databaseProvider).get() : nullptr;
    // Thrown rather than returned, so a missing database ends like a failed read, with a retry.
    if (!db) throw std::runtime_error("no database");
    const platform::docdb::DocumentSnapshot doc =
        co_await platform::async::withTimeout(db->doc(QStringLiteral("shortLinks/") + slug).get(), kReadLimit);
    if (!alive) co_return;
    if (!doc.exists()) {
      kind = ErrorKind::notFound;
    } else {
      // Both ids are texts or the link is broken; anything else stored there is a failed read.
      const auto text = [&](const char* field) -> QString {
        // A missing or null field becomes an empty text and is left to safeTarget(); a number
        // stored there throws and ends as loadFailed.
        const std::optional<platform::docdb::Value> v = doc.get(QString::fromLatin1(field));
        if (!v || v->isNull()) return {};
        if (v->type() != platform::docdb::ValueType::String)
          throw std::runtime_error(std::string("shortLinks field is not a text: ") + field);
        return v->toString().trimmed();
      };
      const QString wallId = text("wallId");
      const QString routeId = text("routeId");
      if (safeTarget(wallId, routeId))
        target = core::routeLocation({wallId, routeId});
      else
        kind = ErrorKind::invalid;
    }
  } catch (...) {
    // The exception is kept as it is, so that applyState() can word it in the language of the
    // moment.
    kind = ErrorKind::loadFailed;
    error = std::current_exception();
  }
  // Checked again because a read that threw skipped the check inside the try block.
  if (!alive) co_return;
  if (!target.isEmpty()) {
    // In place of this page: back from the route does not come here again.
    if (platform::router::Router* router = platform::router::Router::of(this)) router->go(target);
    // loading_ stays true, so the loader remains visible until the router has replaced this page.
    co_return;
  }
  loading_ = false;
  errorKind_ = kind;
  error_ = error;
  applyState();
}

void ShortLinkResolverScreen::applyState() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  if (loading_ || !errorKind_) {
    stack_->setCurrentWidget(loadingView_);
    return;
  }
  stack_->setCurrentWidget(errorView_);
  // The member is declared as a QLabel because Badge is known only in this file; the constructor
  // stores nothing else in it, which the cast relies on.
  auto* badge = static_cast<Badge*>(badge_);
  const bool failed = *errorKind_ == ErrorKind::loadFailed;
  if (failed)
    badge->showIcon(QStringLiteral("cloud_off"), c.accent);
  else
    // On the light page the red is a shade deeper, so that the broken link reads on its tint.
    badge->showIcon(QStringLiteral("link_off"),
                    QColor::fromRgba(core::AppColorsX::isDark(this) ? core::kErrorRed : kDeepRed));
  switch (*errorKind_) {
    case ErrorKind::notFound:
      message_->setText(l.shortLinkNotFound());
      break;
    case ErrorKind::invalid:
      message_->setText(l.shortLinkInvalid());
      break;
    case ErrorKind::loadFailed:
      message_->setText(core::friendlyErrorMessage(l, error_));
      break;
  }
  if (failed) {
    primary_->setText(l.errorRetry());
    primary_->setIconName(QStringLiteral("refresh"));
    // Label, icon and action change together, as the same button is the retry in one state and the
    // way home in the others.
    primary_->setOnPressed([this] { resolve(); });
  } else {
    primary_->setText(l.shortLinkBackHome());
    primary_->setIconName(QStringLiteral("home"));
    primary_->setOnPressed([this] { goHome(this); });
  }
  auto* secondary = static_cast<QPushButton*>(secondary_);
  secondary->setText(l.shortLinkBackHome());
  // Only after a failed read is the primary button taken by the retry; otherwise it already leads
  // home and a second one would repeat it.
  secondary_->setVisible(failed);
}

}  // namespace dorv::routes
