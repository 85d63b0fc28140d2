/*
 * Builds the form for a new wall and turns what was typed, picked and switched into one stored
 * wall. Typed text stays in the field widgets while photos, the hidden switch and a picked point
 * go into form_; formNow() joins both into the snapshot that isDirty() and save() work from. The
 * pickers are coroutines that can resume after the page has closed, so they test a token from
 * lifetime_ before touching it. In save() the field checks come first, then the local wait, then
 * the repository's limit, and saving_ blocks a second run meanwhile.
 */
#include "features/walls/presentation/screens/create_wall_screen.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/services/rate_limits.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_fields.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/map/presentation/location_widgets.h"
#include "features/walls/presentation/widgets/wall_form_parts.h"
#include "features/walls/presentation/widgets/wall_photos_editor.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/router/router.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::walls {

using platform::async::Task;

CreateWallScreen::CreateWallScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("createWallScreen"));
  auto* frame = new core::FormPageFrame([](const l10n::AppLocalizations& l) { return l.wallsCreate(); },
                                        QStringLiteral("wallForm"), QMargins(20, 16, 20, 136));
  QVBoxLayout* column = frame->column();
  const platform::async::AliveToken alive = lifetime_.token();

  // Adding photos waits for a picker, so that callback starts a detached coroutine; removing one
  // and choosing the cover finish at once and are called directly.
  photosEditor_ =
      new WallPhotosEditor([this] { return core::l10nOf(this).wallPhotosTitle(); },
                           {[this, alive] {
                              if (alive) platform::async::detach(pickWallPhotos());
                            },
                            [this](int index) { removePhotoAt(index); }, [this](int index) { makeCoverAt(index); }});
  photosEditor_->setPhotos({});
  column->addWidget(photosEditor_);

  nameField_ = core::labelledField(
      &name_, QStringLiteral("wallNameInput"), [](const l10n::AppLocalizations& l) { return l.wallName(); },
      [](const l10n::AppLocalizations& l) { return l.wallNameHint(); });
  column->addWidget(nameField_);
  column->addWidget(core::labelledField(
      &location_, QStringLiteral("wallLocationInput"), [](const l10n::AppLocalizations& l) { return l.wallLocation(); },
      [](const l10n::AppLocalizations& l) { return l.wallLocationHint(); }));
  position_ = new map::LocationFormField(
      [this](map::LatLng picked) {
        // The point is copied into form_ as well, but formNow() lets the field's own value win
        // whenever it has one.
        form_.lat = picked.lat;
        form_.lng = picked.lng;
        core::relayoutUp(position_);
      },
      true);
  position_->setObjectName(QStringLiteral("wallPositionField"));
  column->addWidget(position_);
  column->addWidget(core::labelledField(
      &country_, QStringLiteral("wallCountryInput"), [](const l10n::AppLocalizations& l) { return l.wallCountry(); },
      [](const l10n::AppLocalizations& l) { return l.example_country(); }));
  country_->setText(WallEntity::kDefaultCountry);
  column->addWidget(core::labelledArea(
      &description_, QStringLiteral("wallDescriptionInput"),
      [](const l10n::AppLocalizations& l) { return l.wallDescription(); },
      [](const l10n::AppLocalizations& l) { return l.wallDescriptionHint(); }, 3));

  auto* hideHolder = new QWidget;
  hideSlot_ = new QVBoxLayout(hideHolder);
  hideSlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(hideHolder);
  // Nothing else in the constructor builds the tile: it first appears when this callback runs, and
  // a later language change replaces it with one in the new language.
  core::onLanguageChange(hideHolder, [this] { rebuildHideTile(); });

  column->addWidget(core::sectionHeading(
      QStringLiteral("wallMapHeading"), [](const l10n::AppLocalizations& l) { return l.wallMap(); },
      [](const l10n::AppLocalizations& l) { return l.wallMapHint(); }));
  mapBox_ = new internal::WallMapBox(
      [this, alive] {
        if (alive) platform::async::detach(pickMapImage());
      },
      [this] { clearMapImage(); });
  column->addWidget(mapBox_);

  days_ = internal::addOpeningHours(column);

  create_ = internal::addSaveButton(column, QStringLiteral("wallCreateButton"),
                                    [](const l10n::AppLocalizations& l) { return l.wallCreate(); });
  // Must follow the assignment of create_, which it uses. It also gives the button its press
  // handler, so without this call a press would not reach save().
  setSaving(false);
  guard_ = internal::guardForm(
      this, frame, [this] { return isDirty(); }, [this] { return save(); });
  internal::boundWallFormFields(this);
}

CreateWallScreen::~CreateWallScreen() {
  // Tokens taken from lifetime_ read false from here on, so a picker that resumes later returns
  // before it touches a member.
  lifetime_.end();
  // Saved or discarded, the picks are done with; a save still running reads them.
  if (!saving_) picked_.remove();
}

// Replaces the tile with one that shows form_.hidden; the first run deletes a null pointer, which
// does nothing.
void CreateWallScreen::rebuildHideTile() {
  delete hideTile_;
  hideTile_ = new core::HideOnCreateTile(
      form_.hidden,
      [this](bool on) {
        // This runs inside a callback of the tile itself. The rebuild is put off by a zero-delay
        // timer because deleting the tile here would destroy it while its callback is still on the
        // stack.
        form_.hidden = on;
        // The tile's texts are made with it: it is made again for the new state.
        platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive = lifetime_.token()] {
          // The page may close between the switch and the timer.
          if (alive) rebuildHideTile();
        });
      },
      true, false, this);
  hideTile_->setObjectName(QStringLiteral("wallHideTile"));
  hideSlot_->addWidget(hideTile_);
  core::relayoutUp(hideTile_);
}

// Changes the flag and the button together. The handler tests saving_ again when pressed, so a
// press that arrives during a save starts nothing.
void CreateWallScreen::setSaving(bool saving) {
  saving_ = saving;
  internal::setSaveButtonState(create_, saving, [this, alive = lifetime_.token()] {
    if (alive && !saving_) platform::async::detach(save());
  });
}

// Starts from a copy of form_, which supplies the photos and the hidden switch, and overwrites the
// rest from the widgets. The result is a snapshot: typing after the call does not alter it.
CreateWallForm CreateWallScreen::formNow() const {
  CreateWallForm form = form_;
  form.name = name_->text();
  form.description = description_->toPlainText();
  form.location = location_->text();
  form.country = country_->text();
  form.hours = internal::typedOpeningHours(days_);
  form.mapPicked = mapFile_.has_value();
  if (const std::optional<map::LatLng>& at = position_->value()) {
    form.lat = at->lat;
    form.lng = at->lng;
  }
  return form;
}

// Reports no unsaved input during a save, whatever the fields hold; the leave guard asks this
// function.
bool CreateWallScreen::isDirty() const { return !saving_ && createFormHasInput(formNow()); }

void CreateWallScreen::photosChanged() { photosEditor_->setPhotos(form_.photos); }

Task<void> CreateWallScreen::pickWallPhotos() {
  const platform::async::AliveToken alive = lifetime_.token();
  Task<std::optional<QList<WallPhotoDraft>>> picking = internal::withPickedPhotos(this, form_.photos);
  const std::optional<QList<WallPhotoDraft>> next = co_await picking;
  // No list means that nothing was picked, and the photos stay as they were. Otherwise the result
  // is the whole new list, earlier photos included, and replaces form_.photos.
  if (!alive || !next) co_return;
  picked_.note(this, internal::pickedFiles(*next));
  form_.photos = *next;
  photosChanged();
}

void CreateWallScreen::removePhotoAt(int index) {
  form_.photos = walls::removePhotoAt(form_.photos, index);
  photosChanged();
}

void CreateWallScreen::makeCoverAt(int index) {
  form_.photos = walls::makeCoverAt(form_.photos, index);
  photosChanged();
}

Task<void> CreateWallScreen::pickMapImage() {
  const platform::async::AliveToken alive = lifetime_.token();
  Task<std::optional<QString>> picking = pickWallMapImage(this, true, kWallPhotoMaxSide, kWallPhotoQuality);
  const std::optional<QString> file = co_await picking;
  if (!alive || !file) co_return;
  picked_.note(this, {*file});
  mapFile_ = file;
  mapBox_->showFile(mapFile_);
}

void CreateWallScreen::clearMapImage() {
  mapFile_.reset();
  mapBox_->showNothing();
}

Task<void> CreateWallScreen::save() {
  if (saving_) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const CreateWallForm form = formNow();
  const bool nameOk = !form.name.trimmed().isEmpty();
  nameField_->setErrorText(nameOk ? std::nullopt : std::optional<QString>(l.commonEnterName()));
  // Both checks run before the return below, so a missing name and a missing position are marked
  // in one go, while only the first of them is scrolled to.
  const bool positionOk = position_->validate();
  if (!nameOk)
    core::revealField(nameField_);
  else if (!positionOk)
    core::revealField(position_);
  if (!nameOk || !positionOk) co_return;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  const std::optional<auth::AppUser> user = container->read(auth::currentUserProvider);
  if (!user) co_return;
  // A wall within a minute of the last one would be refused by the backend's rules, which can only
  // answer "permission denied": the wait is told here instead, with the seconds that remain.
  const std::chrono::milliseconds wait = core::RateLimits::remaining(core::RateLimitedAction::wall);
  if (wait > std::chrono::milliseconds::zero()) {
    // Rounds up, so a wait that is not over never shows as 0 seconds: 1 ms gives 1, 1000 ms gives
    // 1 and 1001 ms gives 2.
    const int seconds = int((wait.count() + 999) / 1000);
    core::showDorvNote(this, QStringLiteral("%1 (%2)").arg(l.errorTooManyRequests(), l.unitSecondsShort(seconds)),
                       core::DorvNoteOptions{.error = true});
    co_return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  QPointer<QWidget> window(this->window());
  const QString limitText = l.wallLimitReached();
  // The handle is asked for the container again after the awaits, when the plain pointer may no
  // longer be valid.
  const platform::state::ContainerHandle session(container);
  setSaving(true);
  const std::shared_ptr<WallRepository> repository = container->read(wallRepositoryProvider);
  try {
    // The limit is asked of the repository for this very save, not read through
    // canCreateWallProvider.
    Task<bool> checking = repository->canCreateWall(user->uid);
    const bool allowed = co_await checking;
    if (!allowed) {
      if (alive) core::showDorvNote(this, limitText, core::DorvNoteOptions{.error = true});
    } else {
      const WallEntity wall =
          newWallFrom(form, user->uid, user->displayName, platform::async::defaultScheduler().now());
      const QStringList files = pickedFiles(form.photos);
      // The first picked file becomes the cover and the rest the gallery: a, b, c gives cover a
      // and gallery b, c. One file leaves the gallery empty, and no file leaves the cover unset
      // too.
      const std::optional<QString> cover = files.isEmpty() ? std::nullopt : std::optional<QString>(files.first());
      const QStringList gallery = files.size() < 2 ? QStringList() : files.mid(1);
      Task<QString> creating = repository->create(wall, cover, gallery, mapFile_, false);
      co_await creating;
      if (platform::state::ProviderContainer* c = session.get()) {
        // Both results are out of date now: the list lacks the new wall, and that wall counts
        // towards the limit. This happens even if the page has closed.
        c->invalidate(allWallsProvider);
        c->invalidate(canCreateWallProvider);
      }
      // The leave guard lets the page go: nothing is unsaved while saving.
      if (alive) core::SafeNavigation::popOrGo(this, QStringLiteral("/walls"));
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (alive)
      core::showDorvNote(this, internal::wallSaveFailureText(this, error), core::DorvNoteOptions{.error = true});
  }
  // Reached after success, refusal and failure alike. It has to come after popOrGo, because
  // clearing saving_ earlier would make the filled form count as unsaved and bring up the leave
  // question.
  if (alive) setSaving(false);
}

}  // namespace dorv::walls
