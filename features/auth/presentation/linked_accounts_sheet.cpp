/*
 * Lists the sign-in methods as rows and lets the user link one that is not connected yet. show()
 * reads the repository from the provider scope, opens the sheet and waits until it closes.
 * rebuild() draws the rows from two sources, the repository's linked methods and linking_, so
 * link() changes linking_ and then calls rebuild() to switch the button and its loader. After the
 * wait in link() the sheet may be gone, and the alive token decides whether its members may still
 * be touched.
 */
#include "features/auth/presentation/linked_accounts_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/retire_widget.h"
#include "features/auth/presentation/auth_failure_message.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/google_mark.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/state/consumer_widget.h"
#include "platform/ui/modal_sheet.h"

namespace dorv::auth {

using platform::async::Task;

// `context` supplies the language and the colours and is where the notes are shown. It is kept as
// a plain pointer, so it has to stay alive as long as the sheet does.
LinkedAccountsSheet::LinkedAccountsSheet(std::shared_ptr<AuthRepository> repository, QWidget* context, QWidget* parent)
    : QWidget(parent), repository_(std::move(repository)), context_(context) {
  setObjectName(QStringLiteral("linkedAccountsSheet"));
  const l10n::AppLocalizations& t = core::l10nOf(context);
  const core::AppColors& c = core::AppColorsX::col(context);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 24);
  column->setSpacing(8);
  auto* title = new QLabel(t.linkedAccountsTitle(), this);
  title->setTextFormat(Qt::PlainText);
  QFont tf = title->font();
  tf.setPixelSize(20);
  tf.setWeight(QFont::Bold);
  title->setFont(tf);
  title->setStyleSheet(QStringLiteral("color:%1").arg(c.text.name()));
  column->addWidget(title);
  auto* hint = new QLabel(t.linkedAccountsHint(), this);
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  hint->setStyleSheet(QStringLiteral("color:%1").arg(c.textSecondary.name()));
  column->addWidget(hint);
  column->addSpacing(8);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(8);
  column->addLayout(rows_);
  rebuild();
}

// A link() that is still waiting finds its token dead after this and leaves the members alone.
LinkedAccountsSheet::~LinkedAccountsSheet() { lifetime_.end(); }

void LinkedAccountsSheet::rebuild() {
  // Without clearing first, each rebuild would add another set of rows below the old one.
  core::emptyLayout(rows_);
  const l10n::AppLocalizations& t = core::l10nOf(context_);
  const core::AppColors& c = core::AppColorsX::col(context_);
  // Read each time the sheet is built, so a new link shows at once.
  const QSet<AuthProviderKind> linked = repository_->linkedProviders();
  // Google is listed in either case and Apple only once it is linked, so the connect button below
  // is reached for Google alone.
  QList<AuthProviderKind> kinds{AuthProviderKind::google};
  if (linked.contains(AuthProviderKind::apple)) kinds.append(AuthProviderKind::apple);
  for (AuthProviderKind kind : kinds) {
    const QString name = kind == AuthProviderKind::apple ? QStringLiteral("Apple") : QStringLiteral("Google");
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("linkedAccountRow_") + nameOf(kind));
    row->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name gives the border and background to the row itself and not to the
    // widgets inside it.
    row->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:14px}QLabel{color:%4}")
                           .arg(row->objectName(), c.card.name(), c.divider.name(), c.text.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    auto* mark = new QLabel(row);
    mark->setTextFormat(Qt::PlainText);
    if (kind == AuthProviderKind::google) {
      mark->setPixmap(googleMarkIcon(22).pixmap(22, 22));
    } else {
      // A private-use character that Apple's own fonts draw as the logo.
      mark->setText(QString::fromUtf8("\uF8FF"));
    }
    line->addWidget(mark);
    auto* nameLabel = new QLabel(name, row);
    nameLabel->setTextFormat(Qt::PlainText);
    line->addWidget(nameLabel, 1);
    if (linked.contains(kind)) {
      auto* check = new core::MaterialIcon(QStringLiteral("check_circle"), 20, QColor(0xFF22C55E), row);
      check->setStyleSheet(QStringLiteral("color:#22c55e"));
      line->addWidget(check);
      auto* connected = new QLabel(t.linkedAccountConnected(), row);
      connected->setTextFormat(Qt::PlainText);
      connected->setObjectName(QStringLiteral("linkedAccountConnected_") + nameOf(kind));
      line->addWidget(connected);
    } else {
      auto* connect = new QPushButton(linking_ == kind ? QString() : t.linkedAccountConnect(), row);
      connect->setObjectName(QStringLiteral("linkedAccountConnect_") + nameOf(kind));
      // Disabled while a link runs; link() checks the same field again before it starts.
      connect->setEnabled(!linking_);
      connect->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:10px;padding:6px 14px}"
                                            "QPushButton:disabled{background:%2}")
                                 .arg(QColor::fromRgba(core::kBrandBlue).name(), c.divider.name()));
      if (linking_ == kind) {
        // A layout on the button itself centres the loader where the text was left out.
        auto* progress = new QHBoxLayout(connect);
        progress->setContentsMargins(0, 0, 0, 0);
        progress->addWidget(new core::ClimberLoader(18, connect), 0, Qt::AlignCenter);
      }
      QObject::connect(connect, &QPushButton::clicked, this, [this, kind] { platform::async::detach(link(kind)); });
      line->addWidget(connect);
    }
    rows_->addWidget(row);
  }
}

Task<void> LinkedAccountsSheet::link(AuthProviderKind kind) {
  if (linking_) co_return;
  linking_ = kind;
  rebuild();
  // The token and the context are copied into locals before the wait, because members cannot be
  // read once the sheet is destroyed.
  const platform::async::AliveToken alive = lifetime_.token();
  QWidget* context = context_;
  std::exception_ptr failure;
  bool linked = false;
  try {
    Task<bool> linking = repository_->link(kind);
    linked = co_await linking;
  } catch (...) {
    // Only stored here, so that one check of the token comes before the handling of success and
    // failure alike.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    try {
      // Rethrown to sort it by type: an AuthFailure becomes an error note, anything else passes on
      // to whoever holds the task.
      std::rethrow_exception(failure);
    } catch (const AuthFailure& f) {
      showAuthNote(context, authFailureMessage(context, f), true);
    } catch (...) {
      // The throw skips the reset at the end of the method, so it is done here too; otherwise the
      // button would stay disabled with its loader.
      linking_.reset();
      rebuild();
      throw;
    }
  } else if (linked) {
    showAuthNote(context, core::l10nOf(context).linkedAccountSuccess(), false);
  }
  // The reset comes before the rebuild, which then reads the linked methods again: a new link
  // turns the button into the check mark, a failed one brings its text back.
  linking_.reset();
  rebuild();
}

Task<void> LinkedAccountsSheet::show(QWidget* context) {
  platform::state::WidgetRef ref(context, [] {});
  platform::state::ProviderContainer* container = ref.container();
  // Outside a provider scope no sheet opens and the task completes at once.
  if (!container) co_return;
  auto* content = new LinkedAccountsSheet(container->read(authRepositoryProvider), context);
  platform::ui::SheetOptions options;
  options.background = core::AppColorsX::col(context).card;
  options.maxHeightFraction = 1.0;
  platform::ui::CompletionPtr closed = platform::ui::showModalSheet(context, content, options);
  Task<void> waiting = core::awaitClosed(closed);
  co_await waiting;
}

}  // namespace dorv::auth
