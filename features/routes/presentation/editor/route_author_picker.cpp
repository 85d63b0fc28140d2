/*
 * Shows a provider's users in a bottom sheet and hands the chosen one back through a coroutine.
 * showRouteAuthorPicker() makes a completer, gives the sheet a callback that completes it and then
 * waits. Inside the sheet, sync() turns the provider's state into one of four bodies and show()
 * swaps that body in; this happens on construction, on a provider change and after a retry. A
 * tapped row ends in choose(), which answers once.
 */
#include "features/routes/presentation/editor/route_author_picker.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/interaction.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/person_list.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/routes/presentation/editor/picker_sheet.h"
#include "features/routes/presentation/editor/route_form_parts.h"
#include "features/users/presentation/user_providers.h"
#include "platform/async/completer.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::routes::editor {

namespace async = platform::async;
using core::AppColors;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

namespace {

// Used twice: for the minimum height given to the sheet's content and for the largest share of the
// window that the sheet may take.
constexpr double kSheetHeight = 0.7;
constexpr int kAvatarRadius = 20;
constexpr int kRowPadX = 16;
constexpr int kRowPadY = 10;

// A display name of only spaces counts as missing and gives the localized role text.
// pickedAuthorName() falls back to the e-mail instead, so row and form can show different names
// for the same user.
QString shownName(const auth::AppUser& user, const l10n::AppLocalizations& l) {
  const QString name = user.displayName.trimmed();
  return name.isEmpty() ? l.roleClimber() : name;
}

// One user: avatar, name with the online dot, e-mail on up to three lines, a check on the author.
QWidget* userRow(const auth::AppUser& user, bool current, std::function<void()> onTap) {
  auto* face = new QWidget;
  // Mouse events pass through the face to the detector wrapped around it, so a press anywhere on
  // the row counts as a tap.
  face->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(kRowPadX, kRowPadY, kRowPadX, kRowPadY);
  row->setSpacing(14);
  auto* avatar = new core::LetterAvatar(kAvatarRadius, 0.12, 16);
  row->addWidget(avatar, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  QLabel* name = core::themedLabel(15, QFont::Bold, &AppColors::text);
  name->setObjectName(QStringLiteral("routeAuthorName"));
  nameRow->addWidget(name, 1);
  nameRow->addWidget(new AuthorOnlineDot(user.currentlyOnline()), 0, Qt::AlignVCenter);
  texts->addLayout(nameRow);
  QLabel* email = core::themedLabel(13, QFont::Normal, &AppColors::textSecondary);
  email->setObjectName(QStringLiteral("routeAuthorEmail"));
  email->setTextFormat(Qt::PlainText);
  email->setWordWrap(true);
  email->setText(user.email);
  // The cap follows the label's own font: with a line spacing of 16 the address stops at 48
  // pixels, and further lines are cut off.
  email->setMaximumHeight(email->fontMetrics().lineSpacing() * 3);
  email->setVisible(!user.email.isEmpty());
  texts->addWidget(email);
  row->addLayout(texts, 1);
  if (current) {
    auto* check = new core::MaterialIcon(QStringLiteral("check"), 22, QColor());
    check->setObjectName(QStringLiteral("routeAuthorCurrent"));
    core::onThemeChange(check, [check] { check->setColor(core::AppColorsX::col(check).accent); });
    row->addWidget(check, 0, Qt::AlignVCenter);
  }
  // The user is captured by value, so the row stays independent of the list it was built from. The
  // name is shortened to the label's current width, but to no less than 80 pixels, which keeps a
  // very narrow label from shrinking to a few letters.
  core::onLanguageChange(name, [name, avatar, user] {
    const QString shown = shownName(user, core::l10nOf(name));
    name->setText(name->fontMetrics().elidedText(shown, Qt::ElideRight, std::max(80, name->width())));
    avatar->show(shown, user.photoUrl.value_or(QString()));
  });
  auto* tap = new core::KeyTapDetector(face, std::move(onTap));
  tap->setObjectName(QStringLiteral("routeAuthorRow_") + user.uid);
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

}  // namespace

// Kept behind a pointer so that the header needs no knowledge of the subscription type. The
// subscription lives as long as the sheet, which its callback captures.
struct RouteAuthorPickerSheet::Listening {
  ProviderSubscription users;
};

RouteAuthorPickerSheet::RouteAuthorPickerSheet(ProviderContainer* container, QString currentAuthorId,
                                               std::function<void(std::optional<auth::AppUser>)> onClose,
                                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      currentAuthorId_(std::move(currentAuthorId)),
      onClose_(std::move(onClose)),
      listening_(std::make_unique<Listening>()),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("routeAuthorPicker"));
  column_->setContentsMargins(0, 4, 0, 16);
  column_->setSpacing(0);
  QLabel* title = core::themedLabel(18, QFont::Bold, &AppColors::text);
  title->setObjectName(QStringLiteral("routeAuthorPickerTitle"));
  title->setContentsMargins(kRowPadX, 0, kRowPadX, 8);
  core::bindText(title, [](const l10n::AppLocalizations& l) { return l.routeAuthorChange(); });
  column_->addWidget(title);
  // Without a container nothing is subscribed and sync() returns at once, so the sheet shows only
  // its title and state() stays empty.
  if (container) {
    listening_->users =
        container->listen(users::allUsersForPickerProvider, [this](const auto*, const auto&) { sync(); });
  }
  // Builds the first body now instead of waiting for the provider to change.
  sync();
}

// Defined here because the unique_ptr can delete Listening only where that type is complete.
RouteAuthorPickerSheet::~RouteAuthorPickerSheet() = default;

// The minimum height acts as a floor for the hint: with a minimum of 536, a natural height of 200
// becomes 536 and one of 900 stays 900.
QSize RouteAuthorPickerSheet::sizeHint() const {
  const QSize natural = QWidget::sizeHint();
  return {natural.width(), std::max(natural.height(), minimumHeight())};
}

void RouteAuthorPickerSheet::show(const QString& state, QWidget* body) {
  state_ = state;
  if (body_) {
    // The old body is hidden so that the layout gives it no room, and deleted later because the
    // swap can start from a click on the retry button inside it. Deleting it at once would destroy
    // that button during its own signal.
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  column_->addWidget(body_, 1);
  body_->show();
}

void RouteAuthorPickerSheet::retry() {
  // The handle can be empty once the container is gone; sync() then leaves the current body as it
  // is.
  if (ProviderContainer* c = container_.get()) c->invalidate(users::allUsersForPickerProvider);
  sync();
}

// The flag is set before the callback runs, so a second tap while the sheet is closing is ignored.
// Calling a copy keeps the function alive even if the call leads to the sheet's destruction.
void RouteAuthorPickerSheet::choose(const auth::AppUser& user) {
  if (closed_) return;
  closed_ = true;
  if (auto f = onClose_) f(user);
}

// States are tested in the order error, no value, list. An error counts only when no load is
// running, so a retry after a failure moves on to the loading body. A value that is still held
// during a reload keeps the list on screen.
void RouteAuthorPickerSheet::sync() {
  ProviderContainer* c = container_.get();
  if (!c) return;
  const auto users = c->read(users::allUsersForPickerProvider);
  const auto withRetry = [this](QWidget* box, QVBoxLayout* layout) {
    QPushButton* again = core::makeThemedOutlinedButton(QStringLiteral("refresh"), QString(), &AppColors::accent, 14, 8,
                                                        box, QStringLiteral("routeAuthorRetry"));
    core::bindText(again, [](const l10n::AppLocalizations& l) { return l.commonRetry(); });
    QObject::connect(again, &QPushButton::clicked, this, [this] { retry(); });
    layout->addWidget(again, 0, Qt::AlignHCenter);
  };
  // Adds the stretch above the content only. The caller adds the one below after its own widgets,
  // and the two together centre the content vertically.
  const auto centred = [](QVBoxLayout** layout) {
    auto* box = new QWidget;
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(24, 24, 24, 24);
    (*layout)->setSpacing(12);
    (*layout)->addStretch(1);
    return box;
  };
  const auto message = [](QVBoxLayout* layout, const QString& name, core::LocalText text) {
    QLabel* label = core::themedLabel(14, QFont::Normal, &AppColors::textSecondary);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    core::bindText(label, std::move(text));
    layout->addWidget(label);
  };
  if (users.hasError() && !users.isLoading()) {
    // A repeated notification of the same state keeps the existing body, so the retry button isn't
    // replaced under the user.
    if (state_ == QLatin1String("error")) return;
    QVBoxLayout* layout = nullptr;
    QWidget* box = centred(&layout);
    message(layout, QStringLiteral("routeAuthorLoadFailed"),
            [](const l10n::AppLocalizations& l) { return l.routeAuthorLoadFailed(); });
    withRetry(box, layout);
    layout->addStretch(1);
    // With no rows on screen, listedUids() must report none.
    listed_.clear();
    show(QStringLiteral("error"), box);
    return;
  }
  if (!users.hasValue()) {
    if (state_ == QLatin1String("loading")) return;
    QVBoxLayout* layout = nullptr;
    QWidget* box = centred(&layout);
    layout->addWidget(new core::CircularProgressIndicator(28, 2.6), 0, Qt::AlignHCenter);
    message(layout, QStringLiteral("routeAuthorLoading"),
            [](const l10n::AppLocalizations& l) { return l.routeAuthorLoadingUsers(); });
    withRetry(box, layout);
    layout->addStretch(1);
    listed_.clear();
    show(QStringLiteral("loading"), box);
    return;
  }
  QList<auth::AppUser> shown;
  // Users with a blank uid are left out, since the uid marks the current author and names the row.
  for (const auth::AppUser& u : users.value())
    if (!u.uid.trimmed().isEmpty()) shown.append(u);
  QStringList ids;
  for (const auth::AppUser& u : shown) ids << u.uid;
  // Only uids and their order are compared: [a, b] after [a, b] keeps the rows and the scroll
  // position, [b, a] rebuilds them. The state is tested as well because an empty result equals the
  // list cleared during loading, and the spinner would otherwise stay.
  if (ids == listed_ && (state_ == QLatin1String("list") || state_ == QLatin1String("empty"))) return;
  listed_ = ids;
  if (shown.isEmpty()) {
    QVBoxLayout* layout = nullptr;
    QWidget* box = centred(&layout);
    message(layout, QStringLiteral("routeAuthorNoUsers"),
            [](const l10n::AppLocalizations& l) { return l.routeAuthorNoUsers(); });
    layout->addStretch(1);
    show(QStringLiteral("empty"), box);
    return;
  }
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("routeAuthorList"));
  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (i > 0) list->addWidget(core::indentedDivider(72));
    // Each row's callback keeps its own copy, because the local list is gone by the time of a tap.
    const auth::AppUser user = shown[i];
    list->addWidget(userRow(user, user.uid == currentAuthorId_, [this, user] { choose(user); }));
  }
  // Takes up the spare height, so a short list stays at the top.
  list->addStretch(1);
  scroll->setWidget(content);
  show(QStringLiteral("list"), scroll);
}

QString pickedAuthorName(const auth::AppUser& user) {
  const QString name = user.displayName.trimmed();
  return name.isEmpty() ? user.email : name;
}

async::Task<std::optional<auth::AppUser>> showRouteAuthorPicker(QWidget* context, QString currentAuthorId) {
  if (!context) co_return std::nullopt;
  // Shared by the sheet's callback and the waiting coroutine. With tryComplete the first answer
  // stands, so the dismissal that follows a pick doesn't overwrite it.
  auto done = std::make_shared<async::Completer<std::optional<auth::AppUser>>>();
  ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  auto* sheet = new RouteAuthorPickerSheet(container, std::move(currentAuthorId),
                                           [done](std::optional<auth::AppUser> picked) { done->tryComplete(picked); });
  // Seven tenths of the window, whatever the list holds (the sheet's handle takes the rest).
  if (QWidget* window = context->window())
    sheet->setMinimumHeight(std::max(0, int(window->height() * kSheetHeight) - 24));
  // In a window 800 high, the minimum set above is 560 - 24 = 536, and the fraction passed here is
  // the same 0.7.
  async::Task<std::optional<auth::AppUser>> picking = awaitPickerSheet(context, sheet, done, kSheetHeight);
  std::optional<auth::AppUser> picked = co_await picking;
  co_return picked;
}

}  // namespace dorv::routes::editor
