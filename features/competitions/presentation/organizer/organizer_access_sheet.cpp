/*
 * Builds a modal sheet with a title, two paragraphs and a mail button, and opens a prepared mail
 * link when the button is pressed. showOrganizerAccessSheet picks the host widget, hands the sheet
 * the state container of the calling context and waits until the sheet is closed. The constructor
 * creates the widgets without text, and its language handler fills them. The link is put together
 * at the press and not when the sheet is built.
 */
#include "features/competitions/presentation/organizer/organizer_access_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "core/config/app_hosts.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/buttons.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/widgets/accent_icon_mark.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/device/url_launcher.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/modal_sheet.h"

namespace dorv::competitions {

namespace {

// Neither text nor colour is final here: followTextColour supplies the colour, and the
// constructor's language handler the text.
QLabel* accessBodyText(const QString& name) {
  QLabel* label = core::makeLabel(QString(), 14, QFont::Normal, QColor(), nullptr, Qt::AlignLeft | Qt::AlignTop, 1.45);
  label->setObjectName(name);
  label->setWordWrap(true);
  core::followTextColour(label, &core::AppColors::textSecondary);
  return label;
}

}  // namespace

// A signed-in user whose address and display name are both empty gives an empty string too, and
// mailLink passes that on to the body text as it is.
QString organizerAccessAccount(const std::optional<auth::AppUser>& user) {
  if (!user) return {};
  return user->email.isEmpty() ? user->displayName : user->email;
}

OrganizerAccessSheet::OrganizerAccessSheet(platform::state::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("organizerAccessSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(14);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(
      new AccentIconMark(QStringLiteral("emoji_events"), {.side = 44, .iconSize = 24, .tint = 0.10, .radius = 12}));
  QLabel* title = core::themedLabel(22, QFont::ExtraBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("compAccessTitle"));
  title->setWordWrap(true);
  header->addWidget(title, 1);
  column->addLayout(header);
  QLabel* intro = accessBodyText(QStringLiteral("compAccessIntro"));
  QLabel* facts = accessBodyText(QStringLiteral("compAccessFacts"));
  column->addWidget(intro);
  column->addWidget(facts);
  auto* button = new core::DorvSoftButton(QString(), QStringLiteral("mail"), QColor::fromRgba(kCompBlue));
  button->setObjectName(QStringLiteral("compAccessMail"));
  button->setFullWidth(true);
  button->setOnPressedAsync([this] { return mail(); });
  column->addWidget(button);
  // The only place that gives the title, the paragraphs and the button their texts, so a widget
  // added to the sheet needs its text set here too. It captures the widget pointers by value and
  // therefore has to come after they are created.
  core::onLanguageChange(this, [this, title, intro, facts, button] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    title->setText(l.compAccessTitle());
    core::setLabelText(intro, l.compAccessIntro());
    core::setLabelText(facts, l.compAccessFacts());
    button->setText(l.compAccessMail());
  });
}

QString OrganizerAccessSheet::mailLink() const {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Without a container the user counts as absent, and the body is built with an empty account.
  return organizerAccessMailLink(core::AppConfig::contactAddress(), l.compAccessMailSubject(),
                                 l.compAccessMailBody(organizerAccessAccount(
                                     container_ ? container_->read(auth::currentUserProvider) : std::nullopt)));
}

platform::async::Task<void> OrganizerAccessSheet::mail() {
  // The sheet stays open; a launcher that fails shows nothing.
  const QUrl link(mailLink(), QUrl::StrictMode);
  // The catch also keeps a launch error from leaving the coroutine through the task that the
  // button's handler returned.
  try {
    co_await core::appUrlLauncher().launch(link);
  } catch (...) {
  }
}

platform::async::Task<void> showOrganizerAccessSheet(QWidget* context) {
  platform::router::Router* router = platform::router::Router::of(context);
  // Without a router the sheet is shown over the calling widget itself; a null host ends the task
  // with nothing shown.
  QWidget* host = router ? static_cast<QWidget*>(router->rootNavigator()) : context;
  if (!host) co_return;
  platform::ui::SheetOptions options = core::AppTheme::at(host).sheetOptions();
  options.maxHeightFraction = 1.0;
  options.showDragHandle = true;
  options.cornerRadius = 24;
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).card; };
  // The container is looked up from the caller's context and not from the host, because the root
  // navigator lies outside the session's view tree.
  auto* sheet = new OrganizerAccessSheet(platform::state::ProviderScope::containerOf(context));
  co_await core::awaitClosed(platform::ui::showModalSheet(host, sheet, options));
}

}  // namespace dorv::competitions
