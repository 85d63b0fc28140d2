/*
 * Shows the owner of a wall what they may do with it, publish or hide it, delete it or ask for its
 * deletion, and carries these actions out. refresh gathers the user, the newest state of the wall
 * and its deletion request from the providers, and rebuild turns them into two cards, skipping the
 * work when its key is unchanged. A button press goes through whenIdle into one of three
 * coroutines, which ask first, then set busy_, call the repository and report the outcome in a
 * note. Since the section can go during a wait, each coroutine takes a token of lifetime_ at its
 * start and tests it before touching the section again.
 */
#include "features/walls/presentation/widgets/wall_owner_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/navigation/safe_navigation.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/time_ago.h"
#include "core/utils/user_facing_exception.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/walls/presentation/widgets/wall_form_parts.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/errors.h"
#include "platform/ui/scroll_view.h"
#include "platform/async/scheduler.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::walls {

using platform::async::Task;

// One stream for each wall id. With autoDispose it ends when nothing watches it any more, so a
// request is followed only as long as a section needs it.
const platform::state::StreamProvider<std::optional<DeletionRequest>>::family<QString> wallDeletionRequestProvider =
    platform::state::StreamProvider<std::optional<DeletionRequest>>::family<QString>::autoDispose(
        [](platform::state::Ref& ref, const QString& wallId) {
          return ref.watch(wallRepositoryProvider)->watchDeletionRequest(wallId);
        });

// Works in two stages. A StateError whose text is one of the two known codes gets its own
// sentence; any other error, a StateError with another text included, falls through to the general
// classification, which works from the same exception pointer.
QString explainWallRefusal(const l10n::AppLocalizations& l, std::exception_ptr error) {
  try {
    // A null pointer must not be rethrown; it skips the first stage.
    if (error) std::rethrow_exception(error);
  } catch (const platform::async::StateError& state) {
    const QString code = QString::fromUtf8(state.what());
    if (code == QLatin1String("wall.hide.foreignRoutes")) return l.woCannotHide();
    if (code == QLatin1String("wall.delete.window")) return l.woCannotDelete();
  } catch (...) {
  }
  const core::ErrorKind kind = core::classifyError(error);
  if (kind.type == core::ErrorKind::Type::backend && kind.code == QLatin1String("permission-denied"))
    return l.woServerRefused();
  return core::userErrorText(l, error);
}

// ---------------------------------------------------------------------------------------------

DeletionReasonDialog::DeletionReasonDialog(QWidget* context, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("deletionReasonDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(12);
  column->addWidget(core::dialogTitle(context, [](const l10n::AppLocalizations& l) { return l.woRequestDeletion(); }));
  column->addWidget(core::dialogBody(context, [](const l10n::AppLocalizations& l) { return l.woRequestBody(); }));
  auto* area = new core::DorvTextArea;
  area->setObjectName(QStringLiteral("deletionReasonField"));
  // Room for three lines of text plus 36 for the frame and paddings: with a line spacing of 20
  // that makes 96.
  area->setFixedHeight(3 * area->fontMetrics().lineSpacing() + 36);
  field_ = area;
  auto* form = new core::DorvFormField(area);
  core::onLanguageChange(form, [form] { form->setLabel(core::l10nOf(form).woReasonOptional()); });
  column->addWidget(form);
  counter_ = new QLabel;
  counter_->setTextFormat(Qt::PlainText);
  counter_->setObjectName(QStringLiteral("deletionReasonCounter"));
  counter_->setAlignment(Qt::AlignRight);
  QFont cf = counter_->font();
  cf.setPixelSize(12);
  counter_->setFont(cf);
  core::followTextColour(counter_, &core::AppColors::textSecondary);
  column->addWidget(counter_);
  // Runs at each change of the text. Pasting 620 characters into an empty field cuts the text to
  // the limit, writes it back and shows the limit on both sides of the slash.
  const auto count = [this] {
    QString text = field_->toPlainText();
    if (text.size() > kMaxLength) {
      // Typed or pasted beyond the limit: the field keeps the first 500 characters.
      text.truncate(kMaxLength);
      // setPlainText would emit textChanged and run this function again inside itself.
      const QSignalBlocker block(field_);
      field_->setPlainText(text);
      QTextCursor cursor = field_->textCursor();
      // setPlainText puts the cursor at the start; without this move further typing would go in
      // front of the text.
      cursor.movePosition(QTextCursor::End);
      field_->setTextCursor(cursor);
    }
    counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
  };
  connect(field_, &QPlainTextEdit::textChanged, this, count);
  // Fills the counter before the first change of the text.
  count();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Cancel closes with an invalid QVariant, which ask() tells apart from a reason that was left
  // empty.
  buttons->addWidget(core::dialogTextButton([](const l10n::AppLocalizations& l) { return l.commonCancel(); },
                                            QVariant(), QStringLiteral("deletionReasonCancel")));
  auto* send = new core::DorvFilledButton(QString());
  send->setObjectName(QStringLiteral("deletionReasonSend"));
  core::bindText(send, [](const l10n::AppLocalizations& l) { return l.woSendRequest(); });
  // The value is a valid string even when the field is empty, so sending without a reason still
  // counts as an answer.
  connect(send, &QPushButton::clicked, this, [this] { platform::ui::closeOverlay(this, QVariant(reason())); });
  buttons->addWidget(send);
  column->addLayout(buttons);
}

QString DeletionReasonDialog::reason() const { return field_->toPlainText(); }

// Gives the typed reason, or nothing when the user backed out. An empty string is an answer, so
// callers must test the optional and not the text.
Task<std::optional<QString>> DeletionReasonDialog::ask(QWidget* context) {
  auto* dialog = new DeletionReasonDialog(context);
  Task<std::optional<QVariant>> answering = core::awaitCompletion(core::showAppDialog(context, dialog));
  const std::optional<QVariant> answer = co_await answering;
  // Covers a dialog that closed without a value, the invalid value of Cancel, and any value that
  // is not a string.
  if (!answer || !answer->isValid() || answer->typeId() != QMetaType::QString) co_return std::nullopt;
  co_return answer->toString();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The label is fixed text in the language of the moment, unlike texts set through bindText, so the
// section has to be rebuilt when the language changes.
core::DorvSoftButton* ownerButton(const QString& objectName, const QString& label, const QString& icon, QColor colour,
                                  bool filled) {
  auto* button = new core::DorvSoftButton(label, icon, colour);
  button->setObjectName(objectName);
  button->setFilled(filled);
  button->setMinimumHeightHint(48);
  return button;
}

QLabel* smallText(const QString& objectName, const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(13);
  label->setFont(f);
  core::followTextColour(label, &core::AppColors::textSecondary);
  return label;
}

}  // namespace

WallOwnerSection::WallOwnerSection(WallEntity wall, QWidget* parent)
    : ConsumerWidget(parent), given_(wall), wall_(std::move(wall)), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("wallOwnerSection"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  // The language is not part of the key that rebuild compares, so the key is cleared to force new
  // texts.
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    rebuild();
  });
}

// Ends the lifetime behind the tokens, so that a coroutine or button action that comes back later
// stops before it uses this object.
WallOwnerSection::~WallOwnerSection() { lifetime_.end(); }

// Takes the inputs from the providers and then rebuilds. The watches make later changes of the
// user, the list of walls or the request lead here again.
void WallOwnerSection::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const auto walls = ref.watch(allWallsProvider);
  // Starts from the wall given to the constructor, so a list that is still loading, or that lacks
  // this wall, leaves a usable state instead of an older match.
  wall_ = given_;
  if (const QList<WallEntity>* all = walls.valueOrNull())
    for (const WallEntity& w : *all)
      if (w.id == given_.id) wall_ = w;
  // The test for an empty uid keeps a user without an id from matching a wall whose creatorId is
  // empty too.
  owner_ = user && !user->uid.isEmpty() && user->uid == wall_.creatorId;
  request_.reset();
  // Only the owner's section watches the request; for others request_ stays empty.
  if (owner_) {
    const auto request = ref.watch(wallDeletionRequestProvider(wall_.id));
    // Two levels of emptiness: a null pointer means no value has arrived, while a pointer to an
    // empty optional means there is no request. Both leave request_ empty, as does an error.
    if (const std::optional<DeletionRequest>* value = request.valueOrNull(); value && !request.hasError())
      request_ = *value;
  }
  rebuild();
}

// Clearing the key makes the cards anew in every case, so the buttons gain or lose their actions
// right away.
void WallOwnerSection::setBusy(bool busy) {
  busy_ = busy;
  shownKey_.clear();
  rebuild();
}

// Decides from the clock and the wall's state what the owner may do now, and makes the cards again
// if that differs from what is shown. The order below matters: measure the scroll position, put in
// the new content, lay it out, then scroll back.
void WallOwnerSection::rebuild() {
  const QDateTime now = platform::async::defaultScheduler().now();
  const bool deleteAllowed = core::canAuthorDeleteWall(wall_.createdAt, wall_.hidden, now);
  const std::optional<std::chrono::milliseconds> hideLeft = core::hideTimeLeft(wall_.visibleSince, now);
  // What is left of the 72 hours after creation, never below 0. A wall made 70 hours ago has
  // 7200000 ms left, one made 80 hours ago has 0.
  const qint64 deleteLeftMs = std::max<qint64>(0, now.msecsTo(wall_.createdAt.addSecs(72 * 3600)));
  // The time texts are made when the section is built; nothing refreshes them on a timer.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                          .arg(owner_)
                          .arg(wall_.hidden)
                          .arg(busy_)
                          .arg(deleteAllowed)
                          .arg(hideLeft ? hideLeft->count() / 60000 : -1)
                          .arg(deleteLeftMs / 60000)
                          .arg(request_ ? request_->status : QStringLiteral("-"));
  // Without content the key alone is not enough: a section that shows nothing goes on and sets its
  // visibility again.
  if (key == shownKey_ && content_) return;
  shownKey_ = key;
  // The page stays where it stands while the section is made again: the old content goes only
  // once the new one has taken its place, and the scroll position is put back after the layout.
  platform::ui::ScrollView* scroll = nullptr;
  // Looks for the nearest scroll view among the parents; outside of one, the position handling is
  // skipped.
  for (QWidget* w = parentWidget(); w && !scroll; w = w->parentWidget())
    scroll = qobject_cast<platform::ui::ScrollView*>(w);
  const double position = scroll ? scroll->position() : 0;
  QWidget* old = content_;
  content_ = nullptr;
  // For anyone but the owner the section is emptied and hidden, so it takes no room on the page.
  if (!owner_) {
    delete old;
    setVisible(false);
    return;
  }
  setVisible(true);
  content_ = new QWidget;
  auto* cards = new QVBoxLayout(content_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(12);

  cards->addWidget(buildVisibilityCard(hideLeft));
  cards->addWidget(buildRemovalCard(deleteAllowed, deleteLeftMs));
  if (old) {
    column_->replaceWidget(old, content_);
    delete old;
  } else {
    column_->addWidget(content_);
  }
  // Shown now: a widget added to a shown layout is otherwise shown a turn later, and until then
  // the section measures nothing and the page above it scrolls back by its height.
  content_->show();
  if (scroll && scroll->widget()) {
    // The column is laid out first and the page resized after it, so the jump is made against the
    // new height and not the old one.
    column_->activate();
    scroll->widget()->adjustSize();
    scroll->jumpTo(position);
  }
}

// An action of a button that runs while the section lives and nothing else runs.
std::function<void()> WallOwnerSection::whenIdle(std::function<Task<void>()> action) {
  // The token is copied into the action and tested before busy_, because reading busy_ already
  // needs the section to exist.
  const platform::async::AliveToken alive = lifetime_.token();
  return [this, alive, action = std::move(action)] {
    if (!alive || busy_) return;
    // Nobody waits for the task, so the coroutines catch the repository's failures themselves.
    // `action` must stay a plain call of a member coroutine: setBusy removes the button that holds
    // this closure while the task is still running, and a coroutine that used the closure's
    // captures would lose them.
    platform::async::detach(action());
  };
}

// Who sees the wall, with publish, hide again or why it cannot be hidden any more.
QWidget* WallOwnerSection::buildVisibilityCard(std::optional<std::chrono::milliseconds> hideLeft) {
  // One of three endings: a hidden wall gets Publish, a visible one gets Hide while hideLeft has a
  // value, and after that a sentence says why not. While busy_ the button stays in place without
  // an action.
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QColor accent = QColor::fromRgba(core::kBrandBlue);
  auto* visibility = new QWidget;
  auto* vcol = new QVBoxLayout(visibility);
  vcol->setContentsMargins(0, 0, 0, 0);
  vcol->setSpacing(12);
  auto* state = new QHBoxLayout;
  state->setSpacing(10);
  auto* eye = new core::MaterialIcon(wall_.hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), 22,
                                     QColor());
  core::onThemeChange(eye, [eye] { eye->setColor(core::AppColorsX::col(eye).accent); });
  state->addWidget(eye, 0, Qt::AlignTop);
  auto* stateText = new QLabel(wall_.hidden ? l.woHiddenOnlyYou() : l.woVisibleToAll());
  stateText->setTextFormat(Qt::PlainText);
  stateText->setObjectName(QStringLiteral("wallOwnerState"));
  stateText->setWordWrap(true);
  QFont bf = stateText->font();
  bf.setPixelSize(15);
  bf.setWeight(QFont::Bold);
  stateText->setFont(bf);
  core::followTextColour(stateText, &core::AppColors::text);
  state->addWidget(stateText, 1);
  state->addWidget(new core::VisibilityInfoButton(true), 0, Qt::AlignTop);
  vcol->addLayout(state);
  if (wall_.hidden) {
    core::DorvSoftButton* publish =
        ownerButton(QStringLiteral("wallOwnerPublish"), l.woPublishWall(), QStringLiteral("visibility"), accent, true);
    if (!busy_) publish->setOnPressed(whenIdle([this] { return publishOrHide(false); }));
    vcol->addWidget(publish);
  } else if (hideLeft) {
    core::DorvSoftButton* hide =
        ownerButton(QStringLiteral("wallOwnerHide"), l.woHideAgain(core::formatTimeLeft(l, *hideLeft)),
                    QStringLiteral("visibility_off"), accent, false);
    if (!busy_) hide->setOnPressed(whenIdle([this] { return publishOrHide(true); }));
    vcol->addWidget(hide);
  } else {
    vcol->addWidget(smallText(QStringLiteral("wallOwnerCannotHide"), l.woCannotHideLater()));
  }
  auto* visibilityCard = new core::DorvCard(visibility);
  visibilityCard->setObjectName(QStringLiteral("wallOwnerVisibilityCard"));
  visibilityCard->setPadding(QMargins(14, 14, 14, 14));
  return visibilityCard;
}

// Deleting the wall while its author may, else asking an administrator to.
QWidget* WallOwnerSection::buildRemovalCard(bool deleteAllowed, qint64 deleteLeftMs) {
  // Texts and buttons follow from deleteAllowed and, when that is false, from the state of the
  // request. `deleteLeftMs` is used only for a visible wall, as a hidden one gets a text without a
  // time.
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QColor red = QColor::fromRgba(core::kErrorRed);
  auto* removal = new QWidget;
  auto* rcol = new QVBoxLayout(removal);
  rcol->setContentsMargins(0, 0, 0, 0);
  rcol->setSpacing(12);
  if (deleteAllowed) {
    const QString text = wall_.hidden
                             ? l.woDeleteHiddenAnytime()
                             : l.woDeleteYourself(core::formatTimeLeft(l, std::chrono::milliseconds(deleteLeftMs)));
    rcol->addWidget(smallText(QStringLiteral("wallOwnerRemovalText"), text));
    core::DorvSoftButton* remove =
        ownerButton(QStringLiteral("wallOwnerDelete"), l.woDeleteWall(), QStringLiteral("delete_outline"), red, false);
    if (!busy_) remove->setOnPressed(whenIdle([this] { return deleteWall(); }));
    rcol->addWidget(remove);
  } else {
    QString text = l.woCannotDeleteYourself();
    bool button = true;
    // A pending request shows that it is waiting and offers no button, so it cannot be sent twice.
    // A settled one offers the button only if it was rejected, and no request at all keeps the
    // first text with the button.
    if (request_ && request_->isPending()) {
      text = l.woRequestWaiting();
      button = false;
    } else if (request_) {
      text = l.woRequestRejected();
      button = request_->isRejected();
    }
    rcol->addWidget(smallText(QStringLiteral("wallOwnerRemovalText"), text));
    if (button) {
      core::DorvSoftButton* ask = ownerButton(QStringLiteral("wallOwnerRequestDeletion"), l.woRequestDeletion(),
                                              QStringLiteral("delete_sweep"), red, false);
      // Fixed when the card is built and handed on, so that requestDeletion knows an older request
      // has to be cleared before a new one is sent.
      const bool existed = request_.has_value();
      if (!busy_) ask->setOnPressed(whenIdle([this, existed] { return requestDeletion(existed); }));
      rcol->addWidget(ask);
    }
  }
  auto* removalCard = new core::DorvCard(removal);
  removalCard->setObjectName(QStringLiteral("wallOwnerRemovalCard"));
  removalCard->setPadding(QMargins(14, 14, 14, 14));
  return removalCard;
}

// Hides the wall for true and publishes it for false; question, repository call and note all
// follow this one flag.
Task<void> WallOwnerSection::publishOrHide(bool hide) {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  const std::optional<auth::AppUser> user = container->read(auth::currentUserProvider);
  if (!user) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::ConfirmOptions options;
  options.title = hide ? l.woHideTitle() : l.woPublishTitle();
  options.body = hide ? l.woHideBody() : l.woPublishBody();
  options.confirmLabel = hide ? l.hide() : l.visPublish();
  options.icon = hide ? QStringLiteral("visibility_off") : QStringLiteral("visibility");
  Task<bool> asking = core::showDorvConfirm(this, options);
  const bool yes = co_await asking;
  // The token is tested before setBusy, since the section may have gone while the question was
  // open.
  if (!yes || !alive) co_return;
  setBusy(true);
  // Copied because refresh can replace wall_ during the wait; the call and the invalidation must
  // name the same wall.
  const QString wallId = wall_.id;
  try {
    Task<void> changing = container->read(wallRepositoryProvider)->setHidden(wallId, hide, user->uid);
    co_await changing;
    if (!alive) co_return;
    // The container is asked for again after the wait instead of using the earlier pointer.
    // Invalidating makes readers of this single wall load its new state.
    if (platform::state::ProviderContainer* c = widgetRef().container()) c->invalidate(wallByIdProvider(wallId));
    core::showDorvNote(this, hide ? l.woIsHidden() : l.woIsPublished());
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!alive) co_return;
    core::showDorvNote(this, explainWallRefusal(core::l10nOf(this), error), core::DorvNoteOptions{.error = true});
  }
  // Reached after success and after failure alike, so the buttons come back in both cases.
  if (alive) setBusy(false);
}

Task<void> WallOwnerSection::deleteWall() {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // The wall's name is put into the first and the last question. The steps are complete before the
  // wait, so a later change of wall_ does not alter them.
  const QList<core::ConfirmStep> steps{
      {l.woDeleteTitle(), l.woDeleteBody1(wall_.name), l.commonDelete()},
      {l.woSureTitle(), l.woDeleteBody2(), l.commonYesContinue()},
      {l.woReallyTitle(), l.woCannotUndo(), l.commonIUnderstand()},
      {l.woLastConfirm(), l.woDeleteBody3(wall_.name), l.woDeleteForGood()},
  };
  Task<bool> asking = core::confirmSteps(this, steps);
  const bool yes = co_await asking;
  if (!yes || !alive) co_return;
  setBusy(true);
  const QString wallId = wall_.id;
  // Held across the wait: the section may go while the cascade runs.
  const std::shared_ptr<WallRepository> repository = container->read(wallRepositoryProvider);
  try {
    // To the walls list even when this section went with the wall while the deletion ran.
    Task<void> removing = core::awaitThenGo(this, repository->deleteWall(wallId, false), QStringLiteral("/walls"));
    co_await removing;
    if (!alive) co_return;
    if (platform::state::ProviderContainer* c = widgetRef().container()) c->invalidate(wallByIdProvider(wallId));
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!alive) co_return;
    core::showDorvNote(this, explainWallRefusal(core::l10nOf(this), error), core::DorvNoteOptions{.error = true});
    // Only a failure lifts busy_. After success the buttons stay without actions, as the wall is
    // gone and the user is taken to the list.
    setBusy(false);
  }
}

Task<void> WallOwnerSection::requestDeletion(bool existed) {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  const std::optional<auth::AppUser> user = container->read(auth::currentUserProvider);
  if (!user) co_return;
  Task<std::optional<QString>> asking = DeletionReasonDialog::ask(this);
  const std::optional<QString> reason = co_await asking;
  // Stops on a cancelled dialog; an empty reason goes on and is sent as it is.
  if (!reason || !alive) co_return;
  setBusy(true);
  const std::shared_ptr<WallRepository> repository = container->read(wallRepositoryProvider);
  // A copy, because refresh may change wall_ while the calls below wait; both calls then speak of
  // the same wall.
  const WallEntity wall = wall_;
  try {
    // The old request is cleared and that call awaited before the new one is sent. If clearing
    // fails, the exception skips the sending.
    if (existed) {
      Task<void> clearing = repository->clearDeletionRequest(wall.id);
      co_await clearing;
    }
    Task<void> sending = repository->requestDeletion(wall, *reason, user->displayName);
    co_await sending;
    // Nothing is invalidated here: refresh watches the request as a stream, which brings the new
    // state to the card.
    if (alive) core::showDorvNote(this, core::l10nOf(this).woRequestSent());
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (alive)
      core::showDorvNote(this, explainWallRefusal(core::l10nOf(this), error), core::DorvNoteOptions{.error = true});
  }
  if (alive) setBusy(false);
}

}  // namespace dorv::walls
