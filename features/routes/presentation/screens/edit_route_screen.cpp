/*
 * Builds the form for editing an existing route and the gate that decides whether the form is
 * shown at all. The gate watches the user and the admin state and holds either the form or a "not
 * available" page. Inside the form, hydrate() copies the route into the fields and records a
 * snapshot, which isDirty() later compares with the current values. Saving turns the form into an
 * edited copy of the route, queues a background upload job and closes the page without waiting for
 * it. Publishing, deleting and leaving co-authorship bypass the form's values and write at once,
 * after a confirmation. Work that resumes after a wait checks the lifetime token before touching
 * the screen again.
 */
#include "features/routes/presentation/screens/edit_route_screen.h"

#include <QPushButton>
#include "features/routes/presentation/editor/co_authors_editor.h"
#include "features/routes/presentation/editor/hold_tool_bar.h"
#include "features/routes/presentation/editor/hold_choosers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/auth/user_role.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/admin_provider.h"
#include "core/theme/app_colors.h"
#include "core/upload/upload_jobs.h"
#include "core/utils/capitalize_name.h"
#include "core/utils/route_tag_utils.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/form_page.h"
#include "core/widgets/text_styles.h"
#include "core/widgets/transitional_screens.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/route_repository.h"
#include "features/routes/presentation/editor/edit_photo_crops.h"
#include "features/routes/presentation/editor/route_author_picker.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/controls.h"
#include "platform/ui/scroll_view.h"

namespace dorv::routes {

using platform::async::Task;

namespace {

// In contrast to the create form, the section list includes extras, which holds the delete and
// leave buttons.
RouteFormScreen::Setup editSetup(QString wallId) {
  using S = RouteFormScreen::Section;
  return {QStringLiteral("editRouteScreen"),
          std::move(wallId),
          [](const l10n::AppLocalizations& l) { return l.routeEdit(); },
          [](const l10n::AppLocalizations& l) { return l.commonSave(); },
          {S::photos, S::name, S::sector, S::grade, S::coAuthors, S::tags, S::rules, S::date, S::description, S::map,
           S::visibility, S::extras, S::save},
          editor::RouteScaleToggle::Fill::accentTint,
          HoldType::movement};
}

// The result travels inside a std::any, so the receiver has to cast it back to exactly
// EditRouteResult. Does nothing when the screen has no router.
void closeWith(QWidget* screen, EditRouteResult result) {
  if (platform::router::Router* router = platform::router::Router::of(screen)) router->forcePop(std::any(result));
}

}  // namespace

// The base class is initialised before route_, so route.wallId is still intact when editSetup()
// reads it; the move happens afterwards.
EditRouteScreen::EditRouteScreen(ClimbingRoute route, QWidget* parent)
    : RouteFormScreen(editSetup(route.wallId), parent), route_(std::move(route)) {
  // Set before hydrate(), because its rebuild creates widgets that read the tools, such as the
  // size selector of the photoless section.
  form_.tools.size = HoldMarkerSize::medium;
  hydrate(route_);
}

// Fills the form from a route and declares the result to be the unedited state. Values typed into
// the name, the description and the fields that refillFrom() covers are replaced.
void EditRouteScreen::hydrate(const ClimbingRoute& route) {
  setNameText(route.name);
  setDescriptionText(route.description.value_or(QString()));
  form_.refillFrom(route);
  // The author is held apart from route_, because an administrator can pick another one before
  // saving. Both values have to be in place before rebuildAll(), since the author card and the
  // co-author editor read them.
  creatorId_ = route.creatorId;
  creatorName_ = route.creatorName;
  error_.reset();
  rebuildAll();
  setError(std::nullopt);
  if (nameField_) nameField_->setErrorText(std::nullopt);
  // Taken only after the texts and the form are filled. Taken earlier, it would describe the old
  // content and a freshly opened route would count as edited.
  startSnapshot_ = snapshot();
  // Back to the top of the form once it is laid out again.
  const platform::async::AliveToken alive = lifetime_.token();
  // A delay of zero runs this on a later turn of the scheduler, when the screen may already be
  // gone; hence the token. The frame and its scroll view may also be absent.
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive] {
    if (alive && frame_ && frame_->scroll()) frame_->scroll()->jumpTo(0);
  });
}

// Takes over a newer state of the same route. The form is refilled only if routeNeedsRefill() asks
// for it; otherwise the edits in progress stay and just route_ changes, which the role checks and
// the next save use.
void EditRouteScreen::setRoute(const ClimbingRoute& route) {
  // Compared before the assignment, which overwrites the old route.
  const bool refill = routeNeedsRefill(route_, route);
  route_ = route;
  if (refill) hydrate(route_);
}

// Name and description live in the text fields, not in form_, so they are added separately before
// form_ fills in its own part.
QString EditRouteScreen::snapshot() const {
  RouteFormSnapshotInput in;
  in.name = nameText();
  in.description = descriptionText();
  form_.fill(in);
  return routeFormSnapshot(in);
}

// Compares values and keeps no "touched" flag: a name changed from "A" to "B" and back to "A" is
// clean again. While saving_ is set the form counts as clean.
bool EditRouteScreen::isDirty() const { return !saving_ && snapshot() != startSnapshot_; }

// Rebuilds just the three sections that depend on who is looking, so the other fields are left
// alone. A user object with the same uid and the same admin state causes no rebuild.
void EditRouteScreen::refreshMore(platform::state::WidgetRef& ref) {
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const bool admin = ref.watch(core::adminModeEffectiveProvider);
  const QString uid = user ? user->uid : QString();
  // The first call counts as a change whatever the values are. For a signed-out visitor the uid is
  // empty on both sides, so the comparison alone could miss it.
  const bool changed = !accessKnown_ || uid != (user_ ? user_->uid : QString()) || admin != admin_;
  user_ = user;
  admin_ = admin;
  accessKnown_ = true;
  if (changed) {
    rebuildVisibility();
    rebuildExtras();
    rebuildCoAuthors();
  }
}

// Compares with the author stored in route_, not with creatorId_: picking another author in the
// form does not move the author's rights before the route itself changes. The check for an empty
// uid keeps a route without a creator from matching a user without an id.
bool EditRouteScreen::userIsAuthor() const { return user_ && !user_->uid.isEmpty() && user_->uid == route_.creatorId; }

// The author is excluded even when also listed among the co-authors, so nobody holds both roles
// and the extras section never offers both of its buttons.
bool EditRouteScreen::userIsCoAuthor() const {
  return user_ && !user_->uid.isEmpty() && !userIsAuthor() && route_.coAuthorIds.contains(user_->uid);
}

// Looks at the tags in the form, not at those of route_, so the answer follows unsaved tag
// changes.
bool EditRouteScreen::showsGeneratorChip() const {
  return std::any_of(form_.tags.cbegin(), form_.tags.cend(),
                     [](const QString& t) { return core::RouteTagUtils::isGeneratorTag(t); });
}

QString EditRouteScreen::prettyError(std::exception_ptr error) const { return core::userErrorText(this, error); }

// --- sections -----------------------------------------------------------------------------------

QWidget* EditRouteScreen::buildPhotolessSection() {
  const platform::async::AliveToken alive = lifetime_.token();
  // Holds can be chosen before any photo: the type and the size the first marks will get.
  auto* section = new QWidget;
  auto* sectionColumn = new QVBoxLayout(section);
  sectionColumn->setContentsMargins(0, 0, 0, 0);
  sectionColumn->setSpacing(10);
  editor::HoldTypeSelector* types = makeTypeChooser(false);
  types->setObjectName(QStringLiteral("routeHoldTypes"));
  sectionColumn->addWidget(types);
  // Starts from the size currently held in the form's tools, so rebuilding the section keeps an
  // earlier choice.
  auto* sizes = new editor::HoldSizeSelector({form_.tools.editorSize(), [this, alive](HoldMarkerSize size) {
                                                if (alive) chooseSizeOnly(size);
                                              }});
  sizes->setObjectName(QStringLiteral("routeHoldSizes"));
  sectionColumn->addWidget(sizes);
  QLabel* text = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  text->setObjectName(QStringLiteral("routeAddPhotoText"));
  text->setAlignment(Qt::AlignCenter);
  core::bindText(text, [](const l10n::AppLocalizations& l) { return l.addPhoto(); });
  sectionColumn->addWidget(firstPhotoBox(36, text, 160));
  return section;
}

// The route's own map image comes first, then shownMapUrl_. An empty string counts as no image, so
// a route with "" falls back just like one without a value; with neither, the result is null and
// there is no map to place a position on.
QWidget* EditRouteScreen::buildMapSection() {
  std::optional<QString> url = route_.customMapImageUrl;
  if (url && url->isEmpty()) url.reset();
  if (!url) url = shownMapUrl_;
  return url ? mapPositionSection(*url) : nullptr;
}

// The author card (administrators) above the switch of a hidden route.
QWidget* EditRouteScreen::buildVisibilitySection() {
  QWidget* card = admin_ ? buildAuthorCard() : nullptr;
  QWidget* hidden = buildHiddenRouteSection();
  // With one part present that part is returned without a wrapper. With neither, this line returns
  // null.
  if (!card) return hidden;
  if (!hidden) return card;
  auto* both = new QWidget;
  auto* column = new QVBoxLayout(both);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(card);
  column->addWidget(hidden);
  return both;
}

// Shows creatorName_, which may be an author picked but not yet saved. The name is copied into the
// label here, so a new choice becomes visible only when the visibility section is rebuilt.
QWidget* EditRouteScreen::buildAuthorCard() {
  const platform::async::AliveToken alive = lifetime_.token();
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* label = core::themedLabel(12, QFont::DemiBold, &core::AppColors::textMuted);
  core::bindText(label, [](const l10n::AppLocalizations& l) { return l.routeAuthorLabel(); });
  texts->addWidget(label);
  QLabel* name = core::themedLabel(14, QFont::Bold, &core::AppColors::text);
  name->setObjectName(QStringLiteral("routeAuthorShown"));
  // A name is free text. In QLabel's default mode, one that looks like markup would be rendered as
  // rich text.
  name->setTextFormat(Qt::PlainText);
  name->setText(creatorName_);
  name->setMinimumWidth(40);
  // Ignoring the width hint lets a long name be cut off instead of widening the card and pushing
  // the button aside; the minimum of 40 pixels keeps part of it visible.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name);
  row->addLayout(texts, 1);
  QPushButton* change =
      core::makeThemedOutlinedButton(QStringLiteral("swap_horiz"), QString(), &core::AppColors::accent, 12, 8, nullptr,
                                     QStringLiteral("routeAuthorChange"));
  core::bindText(change, [](const l10n::AppLocalizations& l) { return l.routeAuthorChange(); });
  change->setEnabled(!saving_);
  QObject::connect(change, &QPushButton::clicked, change, [this, alive] {
    if (alive) platform::async::detach(pickAuthor());
  });
  row->addWidget(change, 0, Qt::AlignVCenter);
  auto* card = new core::DorvCard(inner);
  card->setObjectName(QStringLiteral("routeAuthorCard"));
  card->setPadding(QMargins(16, 12, 12, 12));
  return card;
}

// Changes the form only: the picked author is written to the route by the next save().
Task<void> EditRouteScreen::pickAuthor() {
  if (saving_ || !admin_) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  Task<std::optional<auth::AppUser>> picking = editor::showRouteAuthorPicker(this, creatorId_);
  const std::optional<auth::AppUser> picked = co_await picking;
  // The token is tested before isVisible(), which already needs a living screen. A choice that
  // arrives while the page is not visible is dropped.
  if (!picked || !alive || !isVisible()) co_return;
  setAuthor(picked->uid, editor::pickedAuthorName(*picked));
  // setAuthor() rebuilds the co-author editor but not the author card, which belongs to the
  // visibility section.
  rebuildVisibility();
}

// Offered to the author or an administrator, and just while the route is hidden. The switch
// therefore works in one direction: it starts off, and turning it on asks to publish.
QWidget* EditRouteScreen::buildHiddenRouteSection() {
  if (!(userIsAuthor() || admin_) || !routeHidden()) return nullptr;
  const bool wallHidden = wall_ && wall_->hidden;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new core::MaterialIcon(QStringLiteral("visibility_off"), 24, QColor::fromRgba(0xFFF59E0B)), 0,
                 Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  QLabel* title = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("routeVisibilityTitle"));
  title->setText(l.routeVisToggleTitle());
  texts->addWidget(title);
  QLabel* subtitle = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  subtitle->setObjectName(QStringLiteral("routeVisibilitySubtitle"));
  subtitle->setWordWrap(true);
  subtitle->setText(wallHidden ? l.routeVisInfoWallHidden() : l.routeVisInfoHidden());
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  auto* toggle = new platform::ui::Switch;
  toggle->setObjectName(QStringLiteral("routeVisibilitySwitch"));
  toggle->setChecked(false);
  // On a hidden wall the switch is locked and the subtitle gives the wall as the reason. publish()
  // rebuilds this section before and after its write, which is how visibilityBusy_ reaches the
  // switch.
  toggle->setEnabled(!visibilityBusy_ && !wallHidden);
  const platform::async::AliveToken alive = lifetime_.token();
  connect(toggle, &QAbstractButton::toggled, this, [this, alive, toggle](bool on) {
    // Switching back to off below emits toggled(false) and enters this handler a second time; the
    // test on `on` ends that second pass.
    if (!alive || !on) return;
    // The switch shows the stored state until the publish went through.
    toggle->setChecked(false);
    platform::async::detach(publish());
  });
  row->addWidget(toggle, 0, Qt::AlignVCenter);
  auto* card = new core::DorvCard(body);
  card->setObjectName(QStringLiteral("routeVisibilitySection"));
  card->setPadding(QMargins(16, 14, 16, 14));
  return card;
}

// Co-authors get the leave button and the author gets the delete button. An administrator who is
// neither gets no section, as admin_ is not consulted here.
QWidget* EditRouteScreen::buildExtrasSection() {
  const bool leave = userIsCoAuthor();
  const bool remove = userIsAuthor();
  if (!leave && !remove) return nullptr;
  const platform::async::AliveToken alive = lifetime_.token();
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QColor red = QColor::fromRgba(core::kErrorRed);
  if (leave) {
    QPushButton* button = core::makeOutlinedButton(QStringLiteral("group_remove"), l.coAuthorsLeave(), red, 12, 12,
                                                   nullptr, QStringLiteral("routeLeaveCoAuthorship"));
    button->setEnabled(!saving_);
    connect(button, &QPushButton::clicked, this, [this, alive] {
      // saving_ is tested again at the click, because the enabled state above was fixed when the
      // button was built.
      if (alive && !saving_) platform::async::detach(leaveCoAuthorship());
    });
    column->addWidget(button);
  }
  if (remove) {
    QPushButton* button = core::makeOutlinedButton(QStringLiteral("delete"), l.delete_route_menu(), red, 12, 12,
                                                   nullptr, QStringLiteral("routeDeleteButton"));
    button->setEnabled(!saving_);
    connect(button, &QPushButton::clicked, this, [this, alive] {
      if (alive && !saving_) platform::async::detach(deleteRoute());
    });
    column->addWidget(button);
  }
  return box;
}

QWidget* EditRouteScreen::buildCoAuthorsSection() {
  // Generated routes have no co-authors.
  if (route_.isGenerated()) return nullptr;
  // Only the route's author (or an administrator) changes who else is one.
  return makeCoAuthorsEditor(creatorId_, creatorName_, userIsAuthor() || admin_);
}

// Only asks the question; removing the photo is left to the caller.
Task<bool> EditRouteScreen::confirmRemovePhoto() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::ConfirmOptions options;
  options.title = l.compRemovePhoto();
  options.confirmLabel = l.compRemovePhoto();
  options.body = l.routeRemovePhotoBody();
  options.destructive = true;
  options.icon = QStringLiteral("delete");
  Task<bool> asking = core::showDorvConfirm(this, options);
  const bool yes = co_await asking;
  co_return yes;
}

// --- crop ---------------------------------------------------------------------------------------

Task<void> EditRouteScreen::cropCurrent() {
  if (totalPhotos() == 0) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  editor::EditCropContext context;
  context.screen = this;
  // An optional hook that may alter the context before the crop starts.
  if (adjustCrop_) adjustCrop_(context);
  // A copy of the form's photos, holds and crop drafts, made before the wait. It is the crop's
  // input and also the reference for the check afterwards.
  editor::EditCropPhotos photos{form_, cropDrafts_};
  Task<editor::EditCropResult> cropping = editor::cropCurrentPhoto(context, route_.photoBackups, photos);
  const editor::EditCropResult done = co_await cropping;
  // Any outcome other than cropped leaves the form as it was.
  if (!alive || done.outcome != editor::EditCropOutcome::cropped) co_return;
  // Nothing else may have changed the photos while the crop screen was open.
  if (form_.existingUrls != photos.existingUrls || form_.newPhotos != photos.newPhotos) co_return;
  static_cast<editor::PhotoHolds&>(form_) = done.photos;  // the photos and holds, the rest of the form kept
  // The drafts are stored outside form_, so they have to be taken over together with the photos.
  // save() derives the backup drafts from both, and they must describe the same photos.
  cropDrafts_ = done.photos.cropDrafts;
  rebuildPhotos();
}

// --- save ---------------------------------------------------------------------------------------

Task<void> EditRouteScreen::save() {
  // Nothing between this test and setSaving(true) suspends the coroutine, so a second call cannot
  // slip in between.
  if (saving_) co_return;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (!validateName()) {
    setError(editor::routeFormRefusalText(l, editValidationRefusal(nameText(), form_.tags)));
    co_return;
  }
  if (form_.tags.isEmpty()) {
    setError(l.routeSaveNeedTag());
    co_return;
  }
  const std::optional<auth::AppUser> user = container->read(auth::currentUserProvider);
  if (!user || user->uid.isEmpty()) {
    // Refused, never queued: the merge records who wrote, and nobody is signed in.
    setError(l.routeSaveSignedOut());
    co_return;
  }
  setError(std::nullopt);
  setSaving(true);
  const platform::async::AliveToken alive = lifetime_.token();
  // Built from route_ now, because the job reports its errors with this text when the screen may
  // no longer exist.
  const QString context = QStringLiteral("route.save %1/%2").arg(route_.wallId, route_.id);
  try {
    EditRouteFields f;
    fillFields(f);
    f.existingUrls = form_.existingUrls;
    f.creatorId = creatorId_;
    f.creatorName = creatorName_;
    // The route as it was before the edits. update() receives it next to the edited version, so it
    // has to be copied while route_ still holds that state.
    const ClimbingRoute base = route_;
    const ClimbingRoute local = editedRoute(base, f);
    const QString uid = user->uid;
    const std::shared_ptr<RouteRepository> repository = container->read(routeRepositoryProvider);
    // The job can outlive the page, so it carries a handle and asks for the container again when
    // it finishes, instead of keeping the raw pointer.
    const platform::state::ContainerHandle session(container);
    // This and the other values the job needs are copied out of the form: its lambda does not
    // capture the screen, which closes right after the job is queued.
    const QStringList photos = form_.newPhotos;
    const QList<PhotoBackupDraft> drafts = editor::EditCropPhotos{form_, cropDrafts_}.draftsForSave();
    const QString wallId = route_.wallId;
    const QVariantMap meta{{QStringLiteral("kind"), QStringLiteral("route-edit")},
                           {QStringLiteral("wallId"), wallId},
                           {QStringLiteral("name"), local.name},
                           {core::UploadJobs::kTemporaryFilesKey, photos}};
    // Detached and not awaited, so a failed upload does not arrive at the outer catch. That one
    // handles errors raised while the job is being prepared and queued, when the form is still
    // open to show them.
    platform::async::detach(container->notifier(core::uploadJobsProvider)
                                .run(
                                    l.uploadRouteLabel(local.name),
                                    [repository, local, base, uid, photos, drafts, session, wallId,
                                     context](core::UploadProgress progress) -> Task<void> {
                                      try {
                                        Task<void> updating = repository->update(local, base, uid, drafts, photos,
                                                                                 [progress](double f) { progress(f); });
                                        co_await updating;
                                      } catch (...) {
                                        core::CrashReporter::instance().recordError(
                                            std::current_exception(), std::nullopt, QStringLiteral("upload_failed"),
                                            core::ErrorReportOptions{context});
                                        // Thrown again after being recorded, so that the upload
                                        // job also learns of the failure.
                                        throw;
                                      }
                                      // Reached after a successful update only. It marks the
                                      // wall's route list as outdated, unless the container has
                                      // gone in the meantime.
                                      if (platform::state::ProviderContainer* c = session.get())
                                        c->invalidate(wallRoutesProvider(wallId));
                                    },
                                    meta));
    // The form is closing with its job queued: it stays busy, so a second press queues nothing.
    closeWith(this, EditRouteResult::saved);
    co_return;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    core::CrashReporter::instance().recordError(error, std::nullopt, QStringLiteral("upload_failed"),
                                                core::ErrorReportOptions{context});
    if (alive) setError(l.routeSaveFailedWith(prettyError(error)));
  }
  // Only the failure path gets here; it releases the form for another attempt.
  if (alive) setSaving(false);
}

// --- the actions that write at once -------------------------------------------------------------

Task<void> EditRouteScreen::publish() {
  // Makes a hidden route visible at once, separately from save(). The page stays open and unsaved
  // edits are untouched.
  if (visibilityBusy_) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::ConfirmOptions options;
  options.title = l.routePublishTitle();
  options.body = l.routePublishBody();
  options.confirmLabel = l.visPublish();
  Task<bool> asking = core::showDorvConfirm(this, options);
  const bool yes = co_await asking;
  if (!yes || !alive) co_return;
  // Looked up after the dialog, so the raw pointer is not held across the wait for an answer.
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  visibilityBusy_ = true;
  rebuildVisibility();
  try {
    Task<void> writing = container->read(routeRepositoryProvider)->setHidden(route_.wallId, route_.id, false);
    co_await writing;
    // Set once the write has succeeded; after a failure it keeps its value and the note tells the
    // user.
    if (alive) hiddenOverride_ = false;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (alive)
      core::showDorvNote(this, core::l10nOf(this).commonFailed(prettyError(error)),
                         core::DorvNoteOptions{.error = true});
  }
  if (!alive) co_return;
  // Cleared after success and failure alike, then the section is rebuilt so that it matches the
  // new state.
  visibilityBusy_ = false;
  rebuildVisibility();
}

Task<void> EditRouteScreen::deleteRoute() {
  // Being an administrator is not enough here, which matches the button being offered to the
  // author alone.
  if (saving_ || !userIsAuthor()) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::ConfirmOptions options;
  options.title = l.delete_route_confirmation();
  options.body = l.deleteRouteContent();
  options.confirmLabel = l.commonDelete();
  options.destructive = true;
  Task<bool> asking = core::showDorvConfirm(this, options);
  const bool yes = co_await asking;
  if (!yes || !alive) co_return;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  setError(std::nullopt);
  const QString wallId = route_.wallId;
  const QString routeId = route_.id;
  // The empty window and the empty text mean that no note follows a deletion; the page just
  // closes.
  Task<void> running = runClosingWrite(
      container, [wallId, routeId](RouteRepository& r) { return r.deleteRoute(wallId, routeId); }, {}, {},
      [](const l10n::AppLocalizations& t, const QString& error) { return t.routeDeleteFailedWith(error); });
  co_await running;
}

// The common ending of deleting a route and leaving its co-authorship: block the form, write,
// refresh the wall's list, show the optional note and close. On failure the page stays open with
// the text made by `failed`.
Task<void> EditRouteScreen::runClosingWrite(platform::state::ProviderContainer* container,
                                            std::function<Task<void>(RouteRepository&)> write, QPointer<QWidget> window,
                                            QString doneNote, FailureText failed) {
  const platform::async::AliveToken alive = lifetime_.token();
  const platform::state::ContainerHandle session(container);
  const QString wallId = route_.wallId;
  setSaving(true);
  try {
    // Held in a local for the whole wait, because `write` gets a plain reference that must stay
    // valid until its task ends.
    const std::shared_ptr<RouteRepository> repository = container->read(routeRepositoryProvider);
    Task<void> writing = write(*repository);
    co_await writing;
    // Done before the alive check: the write took effect even if the page was left meanwhile, so
    // the wall's list is outdated either way.
    if (platform::state::ProviderContainer* c = session.get()) c->invalidate(wallRoutesProvider(wallId));
    // Shown on the window and not on this page, which is about to close. The QPointer is null if
    // the window was destroyed during the write.
    if (window && !doneNote.isEmpty()) core::showDorvNote(window, doneNote);
    if (alive) {
      setSaving(false);
      // Leaving a co-authorship reports `deleted` too, so the receiver of the result cannot tell
      // the two actions apart.
      closeWith(this, EditRouteResult::deleted);
      co_return;
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (alive) setError(failed(core::l10nOf(this), prettyError(error)));
  }
  if (alive) setSaving(false);
}

// Asks twice before writing: the first dialog also offers to block the author, the second is the
// final confirmation. Declining either one ends it with nothing written.
Task<void> EditRouteScreen::leaveCoAuthorship() {
  if (saving_ || !user_ || user_->uid.isEmpty()) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Fetched now, while the page is still in its window, for the note that appears at the end.
  QPointer<QWidget> window(this->window());
  // Copied because refreshMore() can replace user_ while a dialog is open.
  const QString uid = user_->uid;
  const QString author = core::capitalizeName(creatorName_);
  // Shared between the checkbox and this coroutine: the checkbox belongs to the first dialog,
  // while the answer is read after the second.
  auto block = std::make_shared<bool>(false);

  core::TimedConfirmOptions first;
  first.texts = [](core::TimedConfirmOptions& o, const l10n::AppLocalizations& t) {
    o.title = t.coAuthorsLeaveTitle();
    o.body = t.coAuthorsLeaveBody();
    o.confirmLabel = t.coAuthorsLeaveContinue();
  };
  first.icon = QStringLiteral("group_remove");
  first.extra = [block, author](std::function<void()>) -> QWidget* {
    auto* box = new QCheckBox;
    core::bindText(box, [author](const l10n::AppLocalizations& t) { return t.coAuthorsBlockOption(author); });
    box->setObjectName(QStringLiteral("coAuthorsBlockOption"));
    QFont f = box->font();
    f.setPixelSize(13);
    box->setFont(f);
    // Set from the shared value before the handler is connected, so a checkbox that is made again
    // shows the earlier choice without triggering the handler.
    box->setChecked(*block);
    QObject::connect(box, &QCheckBox::toggled, box, [block](bool on) { *block = on; });
    return box;
  };
  Task<bool> asking = core::showTimedConfirm(this, first);
  const bool goOn = co_await asking;
  if (!goOn || !alive) co_return;
  core::TimedConfirmOptions second;
  second.texts = [](core::TimedConfirmOptions& o, const l10n::AppLocalizations& t) {
    o.title = t.coAuthorsLeaveFinalTitle();
    o.body = t.coAuthorsLeaveFinalBody();
    o.confirmLabel = t.coAuthorsLeaveConfirm();
  };
  Task<bool> askingAgain = core::showTimedConfirm(this, second);
  const bool sure = co_await askingAgain;
  if (!sure || !alive) co_return;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  const QString wallId = route_.wallId;
  const QString routeId = route_.id;
  const bool blockAuthor = *block;
  Task<void> running = runClosingWrite(
      container,
      [wallId, routeId, blockAuthor, uid](RouteRepository& r) {
        return r.leaveCoAuthorship(wallId, routeId, blockAuthor, uid);
      },
      window, l.coAuthorsLeft(),
      [](const l10n::AppLocalizations& t, const QString& error) { return t.routeSaveFailedWith(error); });
  co_await running;
}

// Changes the form's author, not route_. The co-author editor is built around the author's id and
// name, so it has to be made again.
void EditRouteScreen::setAuthor(const QString& uid, const QString& name) {
  creatorId_ = uid;
  creatorName_ = name;
  setError(std::nullopt);
  rebuildCoAuthors();
}

// --- the access gate ----------------------------------------------------------------------------

EditRouteAccessGate::EditRouteAccessGate(ClimbingRoute route, QWidget* parent)
    : ConsumerWidget(parent), route_(std::move(route)) {
  // The layout starts empty; the first refresh() that has a container puts the form or the refusal
  // into it.
  setObjectName(QStringLiteral("editRouteAccessGate"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void EditRouteAccessGate::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  // Either admin state opens the gate, although the form itself grants its admin tools by
  // adminModeEffectiveProvider alone. The second provider is watched only while the first is
  // false; when the first turns false, the refresh it causes begins watching the second.
  const bool admin = ref.watch(core::adminModeEffectiveProvider) || ref.watch(core::isAdminProvider);
  const bool allowed = admin || (user && !user->uid.isEmpty() && route_.isAuthor(user->uid));
  // An unchanged decision keeps the present body, and with it the edits in an open form. With
  // decided_ true and refused_ false, for instance, another `allowed` of true returns here.
  if (decided_ && allowed == !refused_) return;
  decided_ = true;
  refused_ = !allowed;
  // Deleting the old body also takes it out of the layout. screen_ may point to that same widget,
  // so it is cleared right after. A form that loses its permission goes away with its unsaved
  // edits.
  delete body_;
  screen_ = nullptr;
  if (allowed) {
    // The form gets its own copy; the gate keeps route_ for later decisions.
    screen_ = new EditRouteScreen(route_);
    body_ = screen_;
  } else {
    body_ = new core::NotAvailableScaffold;
  }
  layout()->addWidget(body_);
}

}  // namespace dorv::routes
