/*
 * Builds and drives the page on which a user creates a meetup or edits one of their own. A refresh
 * settles who is signed in and, when an id was given, loads that meetup into the model once; only
 * then are the widgets built. From there control runs in a loop: a widget's handler changes the
 * model, then the whole form is written again from the model, which is the one place the form's
 * state lives. Pickers, saving and the question before leaving are detached coroutines that can
 * outlive the page, so they take an alive token before suspending and test it before touching the
 * page again.
 */
#include "features/invites/presentation/meetup_editor_screen.h"
#include "features/invites/presentation/meetup_editor_screen_parts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/io/photo_picker.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/text_cut.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/date_time_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/form_page.h"
#include "core/widgets/gallery_source_sheet.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/invites/presentation/invite_providers.h"
#include "features/invites/presentation/meetup_cards.h"
#include "features/invites/presentation/meetup_style.h"
#include "features/invites/presentation/wall_place_picker.h"
#include "features/profile/presentation/contact_style.h"
#include "features/users/presentation/user_providers.h"
#include "l10n/app_localizations.h"
#include "platform/device/haptics.h"
#include "platform/device/image_picker.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/controls.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/note_host.h"
#include "platform/ui/scroll_view.h"

namespace dorv::invites {

namespace {

// Passed to the image picker as the bound on both width and height, so portrait and landscape
// pictures get the same limit.
constexpr int kPhotoMaxSide = 1600;
constexpr int kPhotoQuality = 82;

// Gives an empty string for none. The switch has no default, so a compiler can warn here when
// EditorError gains a value without a text.
QString errorText(const l10n::AppLocalizations& l, EditorError error) {
  switch (error) {
    case EditorError::place:
      return l.meetupErrorPlace();
    case EditorError::profanity:
      return l.meetupErrorProfanity();
    case EditorError::past:
      return l.meetupErrorPast();
    case EditorError::none:
      break;
  }
  return {};
}

QWidget* section(const QString& name, core::LocalizedText label, core::LocalizedText subtitle = {}) {
  return core::sectionHeading(name, std::move(label), std::move(subtitle));
}

// Reads the colours from the theme that applies to w at the time of the call, so the result goes
// stale on a theme change; whoSection calls it again from its theme callback.
platform::ui::ControlColours segmentColours(const QWidget* w) {
  const core::AppColors c = core::AppColorsX::col(w);
  platform::ui::ControlColours colours;
  colours.accent = c.accent;
  colours.surface = c.card;
  colours.text = c.text;
  colours.muted = c.textSecondary;
  colours.border = c.border;
  return colours;
}

}  // namespace

// The model's first day comes from the scheduler's clock, the same one that refresh, the date
// picker and the save ask, so they agree on what today is. The page starts empty because the
// signed-in user is only known in refresh.
MeetupEditorScreen::MeetupEditorScreen(std::optional<QString> inviteId, QWidget* parent)
    : ConsumerWidget(parent), inviteId_(std::move(inviteId)), model_(platform::async::defaultScheduler().now()) {
  setObjectName(QStringLiteral("meetupEditorScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pages_ = new core::PageStack;
  root->addWidget(pages_);
  pages_->showBody(QStringLiteral("empty"), new QWidget);
  // Popping is allowed until syncForm says otherwise. When a pop was refused, didPop is false and
  // the page asks the user instead; after a real pop there is nothing left to ask.
  popScope_ = new platform::router::PopScope(this, true, [this](bool didPop, const std::any&) {
    if (!didPop) confirmLeave();
  });
  core::onThemeChange(this, [this] { core::fillBackground(this, core::AppColorsX::col(this).background); });
}

// Ends the lifetime before the members are destroyed, so coroutines still waiting on a dialog or a
// save find their token dead when they resume.
MeetupEditorScreen::~MeetupEditorScreen() { lifetime_.end(); }

QString MeetupEditorScreen::state() const { return pages_->state(); }

// Wraps body in a page with its own app bar, for the states shown before the form exists; the form
// brings the bar of its FormPageFrame. PageStack's state name decides whether anything changes, so
// repeated refreshes in one state keep the page already shown.
void MeetupEditorScreen::showShell(const QString& state, QWidget* body) {
  if (pages_->state() == state) return;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setObjectName(QStringLiteral("meetupEditorBar"));
  bar->setCloseStyle(true);
  bar->setBackFallback(core::meetupsLocation());
  // The edit title fits each use, because the loading, error and missing pages are only reached
  // when an id was given.
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).meetupEditTitle()); });
  column->addWidget(bar);
  column->addWidget(body, 1);
  pages_->showBody(state, page);
}

// Runs as a series of gates: user, then meetup, then profile and friends. Each gate that is not
// passed shows its own page and returns, so the code below it can rely on the user and on a filled
// model. The profile and the friends are not gates: the form opens without them and is synced
// again when they arrive.
void MeetupEditorScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  if (!user) {
    popScope_->setCanPop(true);
    if (pages_->state() != QStringLiteral("empty")) pages_->showBody(QStringLiteral("empty"), new QWidget);
    // The form's widgets belonged to the page just replaced. With form_ null, syncForm returns
    // before it touches them.
    form_ = nullptr;
    return;
  }
  const QDateTime now = platform::async::defaultScheduler().now();
  // Once loaded is set the lookup is skipped, so a later refresh cannot overwrite what the user
  // has typed.
  if (inviteId_ && !model_.loaded) {
    const auto lookup = ref.watch(inviteByIdProvider(*inviteId_));
    // An error only counts when there is no value with it; a lookup that failed but still holds a
    // meetup goes on with that meetup.
    if (lookup.hasError() && !lookup.hasValue()) {
      auto* error = new core::AsyncErrorView(lookup.error());
      error->setObjectName(QStringLiteral("meetupEditorError"));
      showShell(QStringLiteral("error"), error);
      return;
    }
    // A null pointer means no answer yet, while a lookup with an empty invite is an answer: there
    // is no such meetup. Mixing the two up would show the loader forever or the not-found text too
    // early.
    const InviteLookup* found = lookup.valueOrNull();
    if (!found) {
      showShell(QStringLiteral("loading"), core::centredLoader());
      return;
    }
    // Somebody else's meetup gets the same text as one that does not exist, so the form only opens
    // for the owner.
    if (!found->invite || found->invite->ownerId != user->uid) {
      QLabel* text = core::themedLabel(16, QFont::DemiBold, &core::AppColors::textSecondary);
      text->setObjectName(QStringLiteral("meetupEditorNotFound"));
      text->setAlignment(Qt::AlignCenter);
      text->setWordWrap(true);
      core::onLanguageChange(text, [text] { text->setText(core::l10nOf(text).meetupNotFound()); });
      showShell(QStringLiteral("missing"), text);
      return;
    }
    model_.initFrom(*found->invite, now);
  }
  model_.loaded = true;
  // Later values of the meetup no longer reach the form: only the profile and the friends do.
  const auto profile = ref.watch(users::userByIdProvider(user->uid));
  const auto friends = ref.watch(follows::friendIdsProvider);
  // There are two layers to unwrap: the pointer is null while the profile has no value, and the
  // optional behind it is empty when there is no profile. Both give an empty list, for which
  // syncContacts shows the card about adding a contact.
  const std::optional<auth::AppUser>* value = profile.valueOrNull();
  offered_ = value && *value ? inviteContactsOf(**value) : QList<profile::ProfileContact>();
  // Known and count are kept apart from the ids: an empty friend set is known with a count of 0,
  // while an unanswered one is unknown and has no count. canPublish depends on the first, the note
  // under the visibility on the second.
  friendSetKnown_ = friends.hasValue();
  friendCount_ = friends.valueOrNull() ? std::optional<int>(int(friends.valueOrNull()->size())) : std::nullopt;
  // Repeated on each refresh that gets this far, because the contacts may arrive after the form
  // was built. It must come before syncForm, which draws the chips from the model's choice.
  model_.preselect(offered_);
  if (!form_) buildForm();
  syncForm();
}

// Creates the widgets in reading order and needs a filled model, since the title and the two text
// inputs take their first values from it. Whatever can change later is left to syncForm,
// syncContacts and syncPhoto.
void MeetupEditorScreen::buildForm() {
  const bool editing = model_.editing.has_value();
  auto* frame = new core::FormPageFrame(
      editing ? core::LocalizedText([](const l10n::AppLocalizations& l) { return l.meetupEditTitle(); })
              : core::LocalizedText([](const l10n::AppLocalizations& l) { return l.meetupNewTitle(); }),
      QStringLiteral("meetupEditor"), {20, 16, 20, 60});
  frame->setObjectName(QStringLiteral("meetupEditorForm"));
  auto* close = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("close"), 24, Qt::black));
  close->setObjectName(QStringLiteral("meetupEditorClose"));
  connect(close, &QAbstractButton::clicked, this, [this] { confirmLeave(); });
  core::onThemeChange(close, [close] {
    close->setIcon(platform::ui::Icon(QStringLiteral("close"), 24, core::AppColorsX::col(close).text));
  });
  core::onLanguageChange(close, [close] { close->setToolTip(core::l10nOf(close).commonClose()); });
  frame->bar()->setLeading(close);
  QVBoxLayout* column = frame->column();

  // 1. The category.
  categorySection(column);
  // 2. The place.
  placeSection(column);
  // 3. The day and the time.
  whenSection(column);
  // 4. Who sees it.
  whoSection(column);
  // 5. The contacts.
  column->addWidget(section(
      QStringLiteral("meetupContactSection"), [](const l10n::AppLocalizations& l) { return l.meetupContact(); },
      [](const l10n::AppLocalizations& l) { return l.meetupContactHint(); }));
  // Only an empty container with a layout. syncContacts empties and refills it, which keeps its
  // position in the column; the photo container below works the same way with syncPhoto.
  contacts_ = new QWidget;
  contacts_->setObjectName(QStringLiteral("meetupContacts"));
  new QVBoxLayout(contacts_);
  contacts_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(contacts_);

  // 6. The details.
  detailsSection(column);
  // 7. The photo.
  photo_ = new QWidget;
  photo_->setObjectName(QStringLiteral("meetupPhoto"));
  new QVBoxLayout(photo_);
  photo_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(photo_);

  // 8. Publish.
  publish_ = new QPushButton;
  publish_->setObjectName(QStringLiteral("meetupPublish"));
  publish_->setCursor(Qt::PointingHandCursor);
  publish_->setMinimumHeight(54);
  connect(publish_, &QPushButton::clicked, this, [this] { save(); });
  // While saving, a small white ring stands in for the label.
  auto* ring = new core::CircularProgressIndicator(20, 2.5, Qt::white, publish_);
  ring->setObjectName(QStringLiteral("meetupPublishProgress"));
  ring->hide();
  column->addSpacing(8);
  column->addWidget(publish_);
  // The label depends on the state as well as on the language (save, publish or nothing while
  // saving), so a language change runs the whole sync rather than setting one text.
  core::onLanguageChange(publish_, [this] { syncForm(); });

  // Set only after all the sections exist: a syncForm called earlier, such as from a language
  // callback, returns at once instead of reaching for widgets not made yet.
  form_ = frame;
  pages_->showBody(QStringLiteral("form"), frame);
  // syncForm does not cover the photo, so its first content is put in here.
  syncPhoto();
}

// The category: a pill each.
void MeetupEditorScreen::categorySection(QVBoxLayout* column) {
  column->addWidget(
      section(QStringLiteral("meetupWhatSection"), [](const l10n::AppLocalizations& l) { return l.meetupWhat(); }));
  auto* pills = new QWidget;
  auto* pillFlow = new platform::ui::FlowLayout(pills, 8, 8);
  pillFlow->setContentsMargins(0, 0, 0, 0);
  for (InviteCategory category : kInviteCategories) {
    auto* pill = new CategoryPill(category);
    // The handler does not trust the pill's own checked state. syncForm checks the pill of the
    // model's category and unchecks the rest, so clicking the chosen pill again leaves it chosen.
    connect(pill, &QAbstractButton::clicked, this, [this, category] {
      core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
      model_.chooseCategory(category);
      syncForm();
    });
    pillFlow->addWidget(pill);
    // Kept for syncForm, which finds the chosen pill by its object name, the prefix meetupPill_
    // plus the category's name.
    pills_.append(pill);
  }
  column->addWidget(pills);
}

// The place: typed, or a wall picked.
void MeetupEditorScreen::placeSection(QVBoxLayout* column) {
  column->addWidget(
      section(QStringLiteral("meetupPlaceSection"), [](const l10n::AppLocalizations& l) { return l.meetupPlace(); }));
  place_ = new core::DorvTextField;
  place_->setObjectName(QStringLiteral("meetupPlaceInput"));
  place_->setMaxLength(int(kMaxPlace));
  place_->setText(model_.place);
  core::bindPlaceholder(place_, [](const l10n::AppLocalizations& l) { return l.meetupPlaceHint(); });
  // Qt emits textEdited for the user's typing only, not for setText. That lets syncForm put the
  // model's place into the field without it counting as an edit; textChanged would send it back
  // through editPlace.
  connect(place_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.editPlace(text);
    syncForm();
  });
  placeField_ = new core::DorvFormField(place_);
  column->addWidget(placeField_);
  auto* pickWallButton = new core::DorvTextButton(QString());
  pickWallButton->setObjectName(QStringLiteral("meetupPickWall"));
  pickWallButton->setIconName(QStringLiteral("apartment"));
  core::onLanguageChange(pickWallButton,
                         [pickWallButton] { pickWallButton->setText(core::l10nOf(pickWallButton).meetupPickWall()); });
  connect(pickWallButton, &QPushButton::clicked, this, [this] { platform::async::detach(pickWall()); });
  column->addWidget(pickWallButton, 0, Qt::AlignLeft);
}

// The day and the time, and what is wrong with them.
void MeetupEditorScreen::whenSection(QVBoxLayout* column) {
  column->addWidget(section(
      QStringLiteral("meetupWhenSection"), [](const l10n::AppLocalizations& l) { return l.meetupWhen(); },
      [](const l10n::AppLocalizations& l) { return l.meetupTimeOptional(); }));
  auto* when = new QHBoxLayout;
  when->setSpacing(10);
  dayTile_ = new PickerTile(QStringLiteral("meetupDayTile"), QStringLiteral("calendar_today"),
                            [this] { platform::async::detach(pickDate()); });
  timeTile_ = new PickerTile(QStringLiteral("meetupTimeTile"), QStringLiteral("schedule"),
                             [this] { platform::async::detach(pickTime()); });
  // Clearing returns the model to no time at all; the sync then shows the text for adding a time
  // and hides this button.
  connect(static_cast<PickerTile*>(timeTile_)->clearButton(), &QPushButton::clicked, this, [this] {
    model_.clearTime();
    syncForm();
  });
  // The stretch factors share the width 3 to 2. In a row 320 wide, the 310 left beside the gap
  // become 186 for the day and 124 for the time, if the tiles' minimum widths allow it.
  when->addWidget(dayTile_, 3);
  when->addWidget(timeTile_, 2);
  column->addLayout(when);
  // The two tiles are not wrapped in a DorvFormField as the text inputs are, so the date's error
  // needs a label of its own, hidden until showErrors has something to say.
  dateError_ = new QLabel;
  dateError_->setObjectName(QStringLiteral("meetupDateError"));
  dateError_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(QColor::fromRgba(kMeetupErrorRed).name()));
  dateError_->hide();
  column->addWidget(dateError_);
}

// Who sees it: everybody or friends only.
void MeetupEditorScreen::whoSection(QVBoxLayout* column) {
  column->addWidget(
      section(QStringLiteral("meetupWhoSection"), [](const l10n::AppLocalizations& l) { return l.meetupWho(); }));
  visibility_ = new platform::ui::SegmentedButtons;
  visibility_->setObjectName(QStringLiteral("meetupVisibility"));
  core::onLanguageChange(visibility_, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(visibility_);
    const QColor muted = core::AppColorsX::col(visibility_).text;
    // The order matters: index 0 is public and index 1 is friends, and the selection below, the
    // handler and syncForm all count on it.
    visibility_->setSegments({{l.meetupPublic(), platform::ui::Icon(QStringLiteral("public"), 18, muted)},
                              {l.meetupFriendsOnly(), platform::ui::Icon(QStringLiteral("group"), 18, muted)}});
    visibility_->setSelection({model_.visibility == InviteVisibility::friends ? 1 : 0});
  });
  core::onThemeChange(visibility_, [this] { visibility_->setColours(segmentColours(visibility_)); });
  connect(visibility_, &platform::ui::SegmentedButtons::selectionChanged, this, [this](const QSet<int>& s) {
    // An empty selection carries no choice. The comparison after it stops a selection set by code,
    // as in the language callback above, from marking the form dirty.
    if (s.isEmpty()) return;
    const InviteVisibility chosen = *s.begin() == 1 ? InviteVisibility::friends : InviteVisibility::public_;
    if (chosen == model_.visibility) return;
    model_.chooseVisibility(chosen);
    syncForm();
  });
  column->addWidget(visibility_);
  friendsNote_ = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  friendsNote_->setObjectName(QStringLiteral("meetupFriendsNote"));
  friendsNote_->setWordWrap(true);
  column->addWidget(friendsNote_);
}

// The details: the text and its counter.
void MeetupEditorScreen::detailsSection(QVBoxLayout* column) {
  column->addWidget(
      section(QStringLiteral("meetupTextSection"), [](const l10n::AppLocalizations& l) { return l.meetupText(); }));
  text_ = new core::DorvTextArea;
  text_->setObjectName(QStringLiteral("meetupTextInput"));
  text_->setPlainText(model_.text);
  text_->setFixedHeight(text_->heightForLines(3));
  core::onLanguageChange(text_, [this] { text_->setPlaceholderText(core::l10nOf(text_).meetupTextHint()); });
  // Unlike textEdited, textChanged also fires when code sets the text, so this handler has to
  // guard against its own changes. It cuts text that is too long, compares the result with the
  // model and only then records an edit.
  connect(text_, &QPlainTextEdit::textChanged, this, [this] {
    QString value = text_->toPlainText();
    if (value.size() > kMaxText) {
      // The cut counts UTF-16 units, the same units as QString::size in the check above and in the
      // counter.
      value = core::cutAtCodePoint(value, kMaxText, core::TextUnit::utf16Units);
      // Without the blocker setPlainText would enter this handler again. It also puts the cursor
      // at the start, hence the move to the end.
      const QSignalBlocker block(text_);
      text_->setPlainText(value);
      text_->moveCursor(QTextCursor::End);
    }
    // Typing at the end of a full text is cut back to what the model already holds; that is no
    // change, so the form does not become dirty and nothing is synced.
    if (value == model_.text) return;
    model_.editText(value);
    // The area grows with the text within limits: 1 line still gets the height of 3, 5 lines get
    // 5, and 12 lines get 8.
    const int lines = std::clamp(int(text_->document()->lineCount()), 3, 8);
    text_->setFixedHeight(text_->heightForLines(lines));
    syncForm();
  });
  textField_ = new core::DorvFormField(text_);
  column->addWidget(textField_);
  counter_ = core::themedLabel(12, QFont::Normal, &core::AppColors::textMuted);
  counter_->setObjectName(QStringLiteral("meetupTextCounter"));
  counter_->setAlignment(Qt::AlignRight);
  column->addWidget(counter_);
}

// Writes the model into the widgets, and must do so without setting off handlers that write back.
// Handlers call it after changing the model; it recomputes everything but the photo, so no caller
// has to know which parts a change affects.
void MeetupEditorScreen::syncForm() {
  if (!form_) return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QDateTime now = platform::async::defaultScheduler().now();
  // A dirty form refuses the back action, which leads to confirmLeave through the pop scope. While
  // a save runs the page may go, as runSave can finish without it.
  popScope_->setCanPop(model_.mayPop());
  for (QWidget* w : pills_) {
    auto* pill = static_cast<QAbstractButton*>(w);
    pill->setChecked(pill->objectName() == QStringLiteral("meetupPill_") + inviteCategoryName(model_.category));
  }
  // The comparison keeps the cursor in place while the user types: QLineEdit::setText moves it to
  // the end even when the text is the same.
  if (place_->text() != model_.place) place_->setText(model_.place);
  place_->setProperty("wallIcon", model_.wallId.has_value());
  const QColor accent = core::AppColorsX::col(this).accent;
  // This overload of addAction makes a new action on every call and appends it, so icons would
  // pile up with each sync without the loop below.
  place_->addAction(
      platform::ui::Icon(model_.wallId ? QStringLiteral("apartment") : QStringLiteral("place"), 20, accent).toQIcon(),
      QLineEdit::LeadingPosition);
  // One leading icon: the newest.
  const QList<QAction*> actions = place_->actions();
  // Stops before the last action. After the first sync there is one and nothing goes; after the
  // next there are two and the one at index 0 goes. removeAction only detaches an action, so it
  // has to be deleted as well.
  for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
    place_->removeAction(actions[i]);
    actions[i]->deleteLater();
  }
  static_cast<PickerTile*>(dayTile_)->setLabel(meetupLongDayFor(l.localeName(), model_.day), false);
  auto* time = static_cast<PickerTile*>(timeTile_);
  time->setLabel(model_.time ? Invite::timeKey(*model_.time) : l.meetupAddTime(), !model_.time);
  time->clearButton()->setVisible(model_.time.has_value());
  time->clearButton()->setToolTip(l.commonClose());
  {
    // The selection handler calls this method, so setting the selection here must not emit the
    // signal again.
    const QSignalBlocker block(visibility_);
    visibility_->setSelection({model_.visibility == InviteVisibility::friends ? 1 : 0});
  }
  if (model_.visibility == InviteVisibility::friends) {
    QStringList parts;
    // While the friend set is unknown the count is left out and the note consists of the hint
    // alone; a known empty set does show a count of 0.
    if (friendCount_) parts << l.meetupFriendsCount(*friendCount_);
    parts << l.meetupFriendsHint();
    friendsNote_->setText(parts.join(QStringLiteral(" · ")));
    friendsNote_->show();
  } else {
    friendsNote_->hide();
  }
  // The size is in UTF-16 units, as is the limit, so an emoji outside the basic plane counts as 2.
  counter_->setText(QStringLiteral("%1 / %2").arg(model_.text.size()).arg(kMaxText));
  showErrors();
  syncContacts();
  // The button is off while saving and while a friends-only meetup waits for the friend set; the
  // style below then fades its fill to 45 percent.
  const bool enabled = model_.canPublish(friendSetKnown_);
  publish_->setEnabled(enabled);
  publish_->setText(model_.saving ? QString() : (model_.editing ? l.commonSave() : l.meetupPublish()));
  if (auto* ring = publish_->findChild<QWidget*>(QStringLiteral("meetupPublishProgress"))) {
    // Centred anew on each sync because the button's width follows the page. With a button 54 high
    // and a ring 20 high, y is (54 - 20) / 2 = 17.
    ring->move((publish_->width() - ring->width()) / 2, (publish_->height() - ring->height()) / 2);
    ring->setVisible(model_.saving);
  }
  const QColor fill = meetupStyle(model_.category).color;
  publish_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                     " font-size: 16px; font-weight: 800; }"
                     "QPushButton:disabled { background: %2; }")
          .arg(fill.name(), core::withOpacity(fill, 0.45).name(QColor::HexArgb)));
  (void)now;
}

// Shows the errors the model holds and checks nothing itself. It is separate from syncForm so that
// runSave can show the result of a failed check without redrawing the form. For the two fields,
// nullopt takes an earlier error away.
void MeetupEditorScreen::showErrors() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const auto shown = [&](EditorError e) {
    return e == EditorError::none ? std::nullopt : std::optional(errorText(l, e));
  };
  placeField_->setErrorText(shown(model_.placeError));
  textField_->setErrorText(shown(model_.textError));
  dateError_->setText(errorText(l, model_.dateError));
  dateError_->setVisible(model_.dateError != EditorError::none);
}

// Throws the chips away and makes them again from offered_ and the model, since both the offered
// contacts and the choice can have changed.
void MeetupEditorScreen::syncContacts() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* layout = static_cast<QVBoxLayout*>(contacts_->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Has to be deleteLater: the sync often runs inside the clicked signal of one of these chips,
    // and deleting that chip at once would destroy the sender during its own signal.
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* inner = item->layout()) {
      while (QLayoutItem* i = inner->takeAt(0)) {
        if (QWidget* w = i->widget()) w->deleteLater();
        delete i;
      }
    }
    // takeAt hands the layout item over to the caller, and deleting the item does not delete its
    // widget.
    delete item;
  }
  // The card comes in addition to the chips: a user without contacts can still choose the message
  // chip or no contact.
  if (offered_.isEmpty()) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("meetupNoContactCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    const QColor accent = core::AppColorsX::col(this).accent;
    card->setStyleSheet(QStringLiteral("#meetupNoContactCard { background: %1; border-radius: 16px; }")
                            .arg(core::withOpacity(accent, 0.08).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 10, 12);
    row->addWidget(new core::MaterialIcon(QStringLiteral("contact_page"), 22, accent));
    QLabel* note = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
    note->setWordWrap(true);
    note->setText(l.meetupAddContactFirst());
    row->addWidget(note, 1);
    auto* add = new core::DorvTextButton(l.meetupAddContactButton());
    add->setObjectName(QStringLiteral("meetupAddContact"));
    connect(add, &QPushButton::clicked, this, [this] {
      if (auto* router = platform::router::Router::of(this)) router->push(QStringLiteral("/profile/edit"));
    });
    row->addWidget(add);
    layout->addWidget(card);
  }
  auto* chips = new QWidget;
  auto* flow = new platform::ui::FlowLayout(chips, 8, 8);
  flow->setContentsMargins(0, 4, 0, 0);
  for (const profile::ProfileContact& contact : offered_) {
    const QString kind = contactKindName(contact.kind);
    // A WhatsApp chip shows the service's name instead of the contact's label, which tells it
    // apart from the phone contact whose number it shares.
    const QString label = contact.kind == profile::ContactKind::whatsapp
                              ? profile::contactStyle(contact.kind).serviceName
                              : contact.label();
    auto* chip = new ChoiceChip(QStringLiteral("meetupContactChoice_") + kind, label, contact.kind);
    chip->setChecked(model_.contactChosen(kind));
    // Captures the kind by value, because a refresh can replace offered_, and with it the contact,
    // before the click comes.
    connect(chip, &QAbstractButton::clicked, this, [this, kind] {
      model_.toggleContact(kind);
      syncForm();
    });
    flow->addWidget(chip);
  }
  auto* message = new ChoiceChip(QStringLiteral("meetupInfoInMessage"), l.meetupInfoInMessage(), std::nullopt,
                                 "chat_bubble_outline");
  message->setChecked(model_.messageContact);
  // Takes the chip's new checked state as it is, whereas a contact chip has its kind toggled in
  // the model.
  connect(message, &QAbstractButton::clicked, this, [this](bool on) {
    model_.setMessageContact(on);
    syncForm();
  });
  flow->addWidget(message);
  auto* none = new ChoiceChip(QStringLiteral("meetupNoContact"), l.meetupNoContact(), std::nullopt);
  // Derived rather than stored: checked when no kind is chosen and the message option is off.
  // Clicking it while checked changes nothing visible, as the sync draws it checked again.
  none->setChecked(model_.noContactChosen());
  connect(none, &QAbstractButton::clicked, this, [this] {
    model_.chooseNoContact();
    syncForm();
  });
  flow->addWidget(none);
  layout->addWidget(chips);
}

// Kept out of syncForm, so typing in a text field does not rebuild the preview. Code that changes
// the photo must therefore call this as well as syncForm.
void MeetupEditorScreen::syncPhoto() {
  auto* layout = static_cast<QVBoxLayout*>(photo_->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    // The preview's own callbacks lead here, so it has to survive until they return; deleteLater
    // puts its end off until then.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const std::optional<QString> existing = model_.existingPhotoUrl();
  if (!model_.photo && !existing) {
    auto* add = new core::DorvOutlinedButton(core::l10nOf(this).meetupAddPhoto());
    add->setObjectName(QStringLiteral("meetupAddPhoto"));
    add->setIconName(QStringLiteral("add_photo_alternate"));
    connect(add, &QPushButton::clicked, this, [this] { platform::async::detach(pickPhoto()); });
    layout->addWidget(add);
  } else {
    layout->addWidget(new PhotoPreview(
        model_.photo, existing, [this] { platform::async::detach(pickPhoto()); },
        [this] {
          model_.dropPhoto();
          syncPhoto();
          syncForm();
        }));
  }
  core::relayoutUp(photo_);
}

// The pattern of the pickers: take the token before the first suspension, test it first on
// resuming, since the page may be gone, and leave the model untouched when nothing was chosen. A
// cancelled picker thus does not make the form dirty.
platform::async::Task<void> MeetupEditorScreen::pickWall() {
  const platform::async::AliveToken alive = lifetime_.token();
  const std::optional<walls::WallEntity> wall = co_await showWallPlacePicker(this);
  if (!alive || !wall) co_return;
  model_.pickWall(*wall);
  syncForm();
}

// All three picker dates come from one reading of the clock, so they cannot fall on different days
// around midnight. The range runs from today to 365 days ahead.
platform::async::Task<void> MeetupEditorScreen::pickDate() {
  const platform::async::AliveToken alive = lifetime_.token();
  const QDateTime now = platform::async::defaultScheduler().now();
  platform::async::Task<std::optional<QDate>> picking =
      core::pickDateDialog(this, {.name = QStringLiteral("meetupDate"),
                                  .first = model_.firstDay(now),
                                  .last = model_.lastDay(now),
                                  .initial = model_.initialPickerDay(now)});
  const std::optional<QDate> chosen = co_await picking;
  if (!alive || !chosen) co_return;
  // Stored as local midnight, the same shape todayOf gives, so the model's days can be compared
  // directly.
  model_.pickDay(QDateTime(*chosen, QTime(0, 0)));
  syncForm();
}

platform::async::Task<void> MeetupEditorScreen::pickTime() {
  const platform::async::AliveToken alive = lifetime_.token();
  // Times are minutes since midnight. With none set the picker opens at 1020, which is 17:00;
  // choosing 18:45 stores 18 * 60 + 45 = 1125.
  const int initial = model_.initialPickerTime();
  platform::async::Task<std::optional<QTime>> picking =
      core::pickTimeDialog(this, {.name = QStringLiteral("meetupTime"), .initial = QTime(initial / 60, initial % 60)});
  const std::optional<QTime> chosen = co_await picking;
  if (!alive || !chosen) co_return;
  model_.pickTime(chosen->hour() * 60 + chosen->minute());
  syncForm();
}

// Suspends twice, for the source sheet and for the picker, and the page can disappear during
// either, so the token is tested after both.
platform::async::Task<void> MeetupEditorScreen::pickPhoto() {
  const platform::async::AliveToken alive = lifetime_.token();
  const bool gallery = co_await core::chooseGallerySource(this, {QStringLiteral("meetupPhotoSource"), {}, {}});
  if (!alive || !gallery) co_return;
  platform::device::ImagePickOptions options;
  options.maxWidth = kPhotoMaxSide;
  options.maxHeight = kPhotoMaxSide;
  options.imageQuality = kPhotoQuality;
  const std::optional<platform::device::PickedImage> picked = co_await core::imagePickerFor(this)->pickImage(options);
  if (!alive || !picked) co_return;
  model_.pickPhoto(picked->path);
  // Both syncs are needed: this one shows the picture, the next one updates what depends on the
  // form now being dirty.
  syncPhoto();
  syncForm();
}

void MeetupEditorScreen::save() { platform::async::detach(runSave()); }

// Checks and collects everything first, then suspends once for the repository. What is needed
// afterwards is held in locals, so the save and its note work even when the page has been left
// meanwhile.
platform::async::Task<void> MeetupEditorScreen::runSave() {
  // Enough to stop a second save: nothing suspends between this test and the line that sets
  // saving.
  if (model_.saving) co_return;
  const QDateTime now = platform::async::defaultScheduler().now();
  const bool valid = model_.validate(now);
  // Called for a valid form too, so that errors from an earlier attempt disappear.
  showErrors();
  if (!valid) co_return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
  if (!user) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  // The notes of the save go to the window's host taken now, so that they show after the page left.
  QPointer<platform::ui::NoteHost> host(platform::ui::NoteHost::of(this));
  const auto note = [host](const QString& text, bool error) {
    if (host) host->show(core::dorvNote(host, text, {.error = error}));
  };
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Fetched now because looking up texts needs the page, which may be gone when the save ends.
  const QString saved = l.meetupSaved();
  const QString limit = l.meetupErrorLimit();
  const QString banned = l.meetupErrorBanned();
  const QString checkFields = l.errorSaveCheckFields();
  // Anything left of the waiting time ends the attempt here. saving is not set yet, so there is no
  // state to restore.
  if (model_.needsRateLimit(now) && core::RateLimits::remaining(core::RateLimitedAction::invite).count() > 0) {
    note(l.errorTooManyRequests(), true);
    co_return;
  }
  const auto profile = c->read(users::userByIdProvider(user->uid));
  // Stays empty when the profile has no value or does not exist; saveInput then takes name and
  // photo from the account.
  const std::optional<auth::AppUser> profileValue =
      profile.valueOrNull() ? *profile.valueOrNull() : std::optional<auth::AppUser>();
  const auto friends = c->read(follows::friendIdsProvider);
  QStringList friendIds;
  if (friends.valueOrNull()) friendIds = QStringList(friends.valueOrNull()->begin(), friends.valueOrNull()->end());
  // Sorting makes the list independent of the order in which the friend set happens to be
  // iterated.
  friendIds.sort();
  const InviteSave input = model_.saveInput(offered_, profileValue, *user, friendIds);
  // Set before the sync, which then disables the button, shows the ring and lets a back action
  // through.
  model_.saving = true;
  syncForm();
  // The shared pointers to the repository and the haptics are local to the coroutine and keep both
  // alive without the page.
  const std::shared_ptr<InvitesRepository> repository = c->read(invitesRepositoryProvider);
  const std::shared_ptr<platform::device::Haptics> haptics = core::hapticsOf(this);
  // The failure is stored and handled after the try, so the try covers the save alone and an
  // exception while leaving the page is not mistaken for a failed save.
  std::exception_ptr failure;
  try {
    co_await repository->save(input);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The haptics and the note use only locals and so come before the alive test; a user who has
    // already left still learns that the meetup was saved.
    if (haptics) haptics->perform(platform::device::HapticCue::mediumImpact);
    note(saved, false);
    if (!alive) co_return;
    model_.saving = false;
    // With dirty cleared, a sync that happens before the page is gone still allows the pop.
    model_.dirty = false;
    popScope_->setCanPop(true);
    core::SafeNavigation::popOrGo(this, core::meetupsLocation());
    co_return;
  }
  // Rethrown to be sorted by type. The limit and the ban have texts fetched beforehand and are
  // reported even without the page; the general message is worked out from the page and so needs
  // it alive.
  try {
    std::rethrow_exception(failure);
  } catch (const InviteLimitReached&) {
    note(limit, true);
  } catch (const InvitesBanned&) {
    note(banned, true);
  } catch (...) {
    if (alive) note(core::isFieldRefusal(failure) ? checkFields : core::friendlyErrorMessage(this, failure), true);
  }
  if (!alive) co_return;
  // The button works again for another attempt. dirty is left as it was, so leaving with unsaved
  // changes still asks first.
  model_.saving = false;
  syncForm();
}

// Reached from the close button and from a refused back action. It does nothing while a save runs
// or while the question is already open, which keeps a second press from opening a second dialog.
void MeetupEditorScreen::confirmLeave() {
  if (model_.saving || dialogOpen_) return;
  if (!model_.dirty) {
    leave();
    return;
  }
  platform::async::detach(askBeforeLeaving());
}

platform::async::Task<void> MeetupEditorScreen::askBeforeLeaving() {
  const platform::async::AliveToken alive = lifetime_.token();
  // Stays set for as long as the question is open; confirmLeave reads it.
  dialogOpen_ = true;
  const bool editing = model_.editing.has_value();
  core::ConfirmOptions options;
  options.destructive = true;
  options.texts = [editing](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = editing ? l.meetupLeaveEditTitle() : l.meetupLeaveTitle();
    o.body = l.meetupLeaveBody();
    o.cancelLabel = l.meetupLeaveStay();
    o.confirmLabel = editing ? l.meetupLeaveEditConfirm() : l.meetupLeaveConfirm();
  };
  const bool leaving = co_await core::showDorvConfirm(this, options);
  if (!alive) co_return;
  dialogOpen_ = false;
  if (!leaving) co_return;
  // Cleared along with allowing the pop: a refresh may sync the form before the delayed leave
  // below, and with dirty still set it would forbid the pop again.
  model_.dirty = false;
  popScope_->setCanPop(true);
  // The page accepts the pop from the next turn on.
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive] {
    if (alive) leave();
  });
}

// Allows the pop itself, because confirmLeave also comes here directly when nothing was changed.
// The list of meetups is the destination when there is no page to pop back to.
void MeetupEditorScreen::leave() {
  popScope_->setCanPop(true);
  core::SafeNavigation::popOrGo(this, core::meetupsLocation());
}

}  // namespace dorv::invites
