/*
 * Edits an existing wall: the fields start from wall_, which stays unchanged as the baseline for
 * isDirty(), and save() writes the difference back through the repository. Typed text lives in the
 * widgets, photos in form_, and the map choice in mapFile_ and mapRemoved_; formNow() gathers
 * them. refresh() derives from the signed-in user what may be changed, and shows the place box and
 * rebuilds the map section accordingly. save() settles the place id first, then uploads picked
 * files, then updates the wall, and a failure takes those uploads back. Coroutines check a token
 * from lifetime_ before they show anything on the page after an await.
 */
#include "features/walls/presentation/screens/edit_wall_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/user_role.h"
#include "core/config/app_hosts.h"
#include "core/data/database_provider.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/io/storage_upload.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/admin_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/map/presentation/location_widgets.h"
#include "features/walls/presentation/widgets/google_place_link_sheet.h"
#include "features/walls/presentation/widgets/wall_form_parts.h"
#include "features/walls/presentation/widgets/wall_photos_editor.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/device/url_launcher.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/storage/storage.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::walls {

using platform::async::Task;

namespace {

// Limits handed to the picker for the map of an existing wall; the create page passes the wall
// photo limits instead.
constexpr int kMapPickSide = 2400;
constexpr int kMapPickQuality = 82;

// The sheet of the places a search found; the chosen place's id, or none when dismissed.
Task<std::optional<QString>> chooseCandidate(QWidget* context, const QList<GooglePlaceCandidate>& candidates) {
  // The content is built in full before the sheet opens. Each row closes the sheet with its own
  // place id, and that answer resumes this coroutine at the await below.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("placeCandidatesSheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(4);
  auto* head = new QHBoxLayout;
  auto* icon = new core::MaterialIcon(QStringLiteral("place"), 22, QColor());
  // The icon is made without a colour and gets it here, from the theme in force, so it follows a
  // later theme change.
  core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).accent); });
  head->addWidget(icon);
  auto* title = new QLabel;
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("placeCandidatesTitle"));
  QFont tf = title->font();
  tf.setPixelSize(17);
  tf.setWeight(QFont::Bold);
  title->setFont(tf);
  title->setWordWrap(true);
  core::bindText(title, [](const l10n::AppLocalizations& l) { return l.googlePlacePickMatchTitle(); });
  core::followTextColour(title, &core::AppColors::text);
  head->addWidget(title, 1);
  column->addLayout(head);
  auto* line = new QWidget;
  line->setFixedHeight(1);
  core::onThemeChange(line, [line] { core::fillBackground(line, core::AppColorsX::col(line).border); });
  column->addWidget(line);
  for (int i = 0; i < candidates.size(); ++i) {
    const GooglePlaceCandidate& candidate = candidates.at(i);
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("placeCandidate%1").arg(i));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 8, 8, 8);
    auto* pin = new core::MaterialIcon(QStringLiteral("place"), 20, QColor());
    core::onThemeChange(pin, [pin] { pin->setColor(core::AppColorsX::col(pin).textSecondary); });
    rowLayout->addWidget(pin, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    // A place without a name is listed by its id, so no row is left without a label.
    auto* name = new QLabel(candidate.name.isEmpty() ? candidate.id : candidate.name);
    // The text comes from a search service. Plain text format keeps QLabel from detecting markup
    // in it and rendering that as rich text.
    name->setTextFormat(Qt::PlainText);
    QFont nf = name->font();
    nf.setPixelSize(15);
    nf.setWeight(QFont::Bold);
    name->setFont(nf);
    name->setWordWrap(true);
    core::followTextColour(name, &core::AppColors::text);
    texts->addWidget(name);
    if (candidate.address && !candidate.address->isEmpty()) {
      auto* address = new QLabel(*candidate.address);
      address->setTextFormat(Qt::PlainText);
      address->setWordWrap(true);
      core::followTextColour(address, &core::AppColors::textSecondary);
      texts->addWidget(address);
    }
    rowLayout->addLayout(texts, 1);
    row->setMinimumHeight(row->sizeHint().height() + 8);
    // The id is copied into the handler because candidate is only a reference into the caller's
    // list. closeOverlay is given the row and the id, which becomes the sheet's answer.
    QObject::connect(row, &QPushButton::clicked, row,
                     [row, id = candidate.id] { platform::ui::closeOverlay(row, QVariant(id)); });
    column->addWidget(row);
  }
  platform::ui::SheetOptions options;
  options.maxWidth = 640;
  options.maxHeightFraction = 0.72;
  options.backgroundOf = [](const QWidget* panel) { return core::AppColorsX::col(panel).card; };
  Task<std::optional<QVariant>> answering =
      core::awaitCompletion(platform::ui::showModalSheet(context, content, options));
  const std::optional<QVariant> answer = co_await answering;
  // A dismissed sheet, or an answer that is not a string, counts as no choice.
  if (!answer || answer->typeId() != QMetaType::QString) co_return std::nullopt;
  co_return answer->toString();
}

// Uploads one picked file and gives its download address; the reference is noted as soon as the
// upload has started, so that a failure later in the save can take it back.
Task<QString> uploadPicked(platform::storage::Storage* files, QString path, QString file,
                           QList<platform::storage::Reference>* uploaded) {
  // Reached only when there is a file to upload, so a save that keeps its photos and map works
  // without storage. The exception ends up in the catch of save() and is treated like a failed
  // upload.
  if (!files) throw std::runtime_error("file storage is not available");
  const platform::storage::Reference ref = files->ref(path);
  Task<platform::storage::UploadTask> starting = core::StorageUpload::putPicked(ref, file);
  const platform::storage::UploadTask task = co_await starting;
  // Noted before the upload is awaited: if the transfer or the address request below fails, the
  // caller's list already holds the reference. An upload that could not be started is not noted.
  uploaded->append(ref);
  Task<platform::storage::TaskSnapshot> finishing = task.result();
  co_await finishing;
  Task<QString> addressing = ref.getDownloadURL();
  co_return co_await addressing;
}

// Deletes what a failed save uploaded; a failing delete is ignored.
Task<void> deleteUploads(QList<platform::storage::Reference> uploaded) {
  for (const platform::storage::Reference& ref : uploaded) {
    // The try sits inside the loop, so one failed delete does not keep the remaining files from
    // being deleted.
    try {
      Task<void> removing = ref.deleteObject();
      co_await removing;
    } catch (...) {
    }
  }
}

}  // namespace

QString wallReportMailAddress() { return core::AppConfig::contactAddress(); }

// form_ is filled from wall_, not from the parameter, which has been moved from by then. Members
// are initialised in the order of their declaration, so wall_ has to be declared before form_.
EditWallScreen::EditWallScreen(WallEntity wall, QWidget* parent)
    : ConsumerWidget(parent), wall_(std::move(wall)), form_(editFormOf(wall_)) {
  setObjectName(QStringLiteral("editWallScreen"));
  auto* frame = new core::FormPageFrame([](const l10n::AppLocalizations& l) { return l.wallEdit(); },
                                        QStringLiteral("wallForm"), QMargins(20, 16, 20, 136));
  QVBoxLayout* column = frame->column();
  const platform::async::AliveToken alive = lifetime_.token();

  photosEditor_ =
      new WallPhotosEditor([this] { return core::l10nOf(this).wallPhotosTitle(); },
                           {[this, alive] {
                              // The picker outlasts the click and is therefore detached; the other
                              // two callbacks finish at once.
                              if (alive) platform::async::detach(pickWallPhotos());
                            },
                            [this](int index) { removePhotoAt(index); }, [this](int index) { makeCoverAt(index); }});
  photosEditor_->setPhotos(form_.photos);
  column->addWidget(photosEditor_);

  nameField_ = core::labelledField(
      &name_, QStringLiteral("wallNameInput"), [](const l10n::AppLocalizations& l) { return l.wallName(); },
      [](const l10n::AppLocalizations& l) { return l.wallNameHint(); });
  name_->setText(form_.name);
  column->addWidget(nameField_);
  column->addWidget(core::labelledField(
      &location_, QStringLiteral("wallLocationInput"), [](const l10n::AppLocalizations& l) { return l.wallLocation(); },
      [](const l10n::AppLocalizations& l) { return l.wallLocationHint(); }));
  location_->setText(form_.location);
  std::optional<map::LatLng> start;
  // A start point needs both coordinates; a wall that has only one of them opens without a
  // position.
  if (form_.lat && form_.lng) start = map::LatLng{*form_.lat, *form_.lng};
  position_ = new map::LocationFormField(
      [this](map::LatLng picked) {
        form_.lat = picked.lat;
        form_.lng = picked.lng;
        core::relayoutUp(position_);
      },
      false, start);
  position_->setObjectName(QStringLiteral("wallPositionField"));
  column->addWidget(position_);
  column->addWidget(core::labelledField(
      &country_, QStringLiteral("wallCountryInput"), [](const l10n::AppLocalizations& l) { return l.wallCountry(); },
      [](const l10n::AppLocalizations& l) { return l.example_country(); }));
  country_->setText(form_.country);

  // The place link: shown once the permissions are known (refresh).
  column->addWidget(buildPlaceBox());

  column->addWidget(core::labelledArea(
      &description_, QStringLiteral("wallDescriptionInput"),
      [](const l10n::AppLocalizations& l) { return l.wallDescription(); },
      [](const l10n::AppLocalizations& l) { return l.wallDescriptionHint(); }, 3));
  description_->setPlainText(form_.description);

  days_ = internal::addOpeningHours(column, form_.hours);

  column->addWidget(core::sectionHeading(QStringLiteral("wallMapHeading"),
                                         [](const l10n::AppLocalizations& l) { return l.wallMap(); }));
  auto* mapHolder = new QWidget;
  mapSlot_ = new QVBoxLayout(mapHolder);
  mapSlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(mapHolder);
  // The map section puts translated texts straight into its widgets instead of binding them, so a
  // language change has to build it anew.
  core::onLanguageChange(mapHolder, [this] { rebuildMapSection(); });

  addSpraywallReport(column);

  saveButton_ = internal::addSaveButton(column, QStringLiteral("wallSaveButton"),
                                        [](const l10n::AppLocalizations& l) { return l.wallSave(); });
  // Must follow the assignment of saveButton_, which it uses; it also connects the button to
  // save().
  setSaving(false);
  guard_ = internal::guardForm(
      this, frame, [this] { return isDirty(); }, [this] { return save(); });
  internal::boundWallFormFields(this);
}

// The place link field with its search and auto-find buttons.
QWidget* EditWallScreen::buildPlaceBox() {
  const platform::async::AliveToken alive = lifetime_.token();
  placeBox_ = new QWidget;
  placeBox_->setObjectName(QStringLiteral("wallPlaceBox"));
  auto* placeColumn = new QVBoxLayout(placeBox_);
  placeColumn->setContentsMargins(0, 0, 0, 0);
  placeColumn->setSpacing(4);
  auto* placeRow = new QHBoxLayout;
  placeRow->setSpacing(8);
  placeRow->addWidget(core::labelledField(
                          &placeLink_, QStringLiteral("wallPlaceInput"),
                          [](const l10n::AppLocalizations& l) { return l.googlePlaceFieldLabel(); },
                          [](const l10n::AppLocalizations& l) { return l.googlePlaceFieldHint(); }),
                      1);
  placeLink_->setText(form_.placeLink);
  auto* search = new QToolButton;
  search->setObjectName(QStringLiteral("wallPlaceSearch"));
  // The text is an icon name that the icon font set on the next line draws as a symbol; in an
  // ordinary font the word itself would show.
  search->setText(QStringLiteral("travel_explore"));
  search->setFont(core::materialIconFont(24));
  search->setAutoRaise(true);
  search->setCursor(Qt::PointingHandCursor);
  search->setFixedSize(44, 44);
  core::followTextColour(search, &core::AppColors::accent);
  core::onLanguageChange(search, [search] {
    search->setToolTip(core::l10nOf(search).googlePlaceAutoFindTooltip());
    // Without an accessible name of its own the button would be announced by its text, which is
    // the icon name.
    search->setAccessibleName(core::l10nOf(search).googlePlaceAutoFindTooltip());
  });
  // This button and the one below start the same search; searching_ keeps them from starting two
  // at once.
  connect(search, &QToolButton::clicked, this, [this, alive] {
    if (alive && !searching_) platform::async::detach(autoFindGooglePlace());
  });
  placeSearch_ = search;
  placeBusy_ = new core::CircularProgressIndicator(22, 2.5);
  placeBusy_->setVisible(false);
  placeRow->addWidget(search, 0, Qt::AlignBottom);
  placeRow->addWidget(placeBusy_, 0, Qt::AlignBottom);
  placeColumn->addLayout(placeRow);
  placeFind_ = new core::DorvTextButton(QString());
  placeFind_->setObjectName(QStringLiteral("wallPlaceAutoFind"));
  placeFind_->setIconName(QStringLiteral("auto_fix_high"));
  core::bindText(placeFind_, [](const l10n::AppLocalizations& l) { return l.googlePlaceAutoFindButton(); });
  connect(placeFind_, &QPushButton::clicked, this, [this, alive] {
    if (alive && !searching_) platform::async::detach(autoFindGooglePlace());
  });
  placeColumn->addWidget(placeFind_, 0, Qt::AlignLeft);
  placeBox_->setVisible(false);
  return placeBox_;
}

// The report of a changed spray wall, with its explanation.
void EditWallScreen::addSpraywallReport(QVBoxLayout* column) {
  const platform::async::AliveToken alive = lifetime_.token();
  auto* report = new core::DorvButton(core::DorvButton::Kind::outlined, QString());
  report->setObjectName(QStringLiteral("wallReportChanged"));
  report->setIconName(QStringLiteral("warning_amber"));
  core::bindText(report, [](const l10n::AppLocalizations& l) { return l.editWallReportChanged(); });
  core::onThemeChange(report, [report] {
    const QColor amber = core::AppColorsX::col(report).warning;
    // The style sheet holds a fixed colour, so it is made again whenever the theme changes. The
    // single arg() fills both places marked %1, text and border.
    report->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 16px; padding: 14px 16px;"
                       " background: transparent; font-size: 15px; font-weight: 600; }")
            .arg(amber.name()));
  });
  connect(report, &QPushButton::clicked, this, [this, alive] {
    if (alive) platform::async::detach(reportSpraywallChanged());
  });
  column->addSpacing(8);
  column->addWidget(report);
  auto* help = new QLabel;
  help->setTextFormat(Qt::PlainText);
  help->setObjectName(QStringLiteral("wallReportHelp"));
  help->setWordWrap(true);
  QFont hf = help->font();
  hf.setPixelSize(13);
  help->setFont(hf);
  core::followTextColour(help, &core::AppColors::textSecondary);
  core::bindText(help, [](const l10n::AppLocalizations& l) { return l.editWallReportHelp(); });
  column->addWidget(help);
}

EditWallScreen::~EditWallScreen() {
  // Tokens read false from here on, so pickers and searches that resume later return without
  // touching the page.
  lifetime_.end();
  // Saved or discarded, the picks are done with; a save still running reads them.
  if (!saving_) picked_.remove();
}

// Works out two separate rights. The creator has both; for others the place link depends on admin
// access, and the map on either admin mode or being an admin. Because || stops at the first yes, a
// later provider is watched only when the earlier conditions were false.
void EditWallScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  // An empty uid never counts as the creator; otherwise it would match a wall whose creatorId is
  // empty as well.
  const bool creator = user && !user->uid.isEmpty() && user->uid == wall_.creatorId;
  const bool mayPlace = creator || ref.watch(core::adminAccessAllowedProvider);
  const bool mayMap = creator || ref.watch(core::adminModeEffectiveProvider) || ref.watch(core::isAdminProvider);
  // The first run always passes, even when both rights are false, because the map section must be
  // built for that case too. Later runs stop here if nothing changed and spare the rebuild.
  if (permissionsKnown_ && mayPlace == mayPlace_ && mayMap == mayMap_) return;
  permissionsKnown_ = true;
  mayPlace_ = mayPlace;
  mayMap_ = mayMap;
  placeBox_->setVisible(mayPlace_);
  rebuildMapSection();
}

// Keeps flag and button in step; the handler looks at saving_ once more when pressed, so a save
// cannot be started over a running one.
void EditWallScreen::setSaving(bool saving) {
  saving_ = saving;
  internal::setSaveButtonState(saveButton_, saving, [this, alive = lifetime_.token()] {
    if (alive && !saving_) platform::async::detach(save());
  });
}

// Swaps the search icon for the progress circle and blocks the second button. Every way out of a
// search while the page is open has to call it with false, or the circle would stay.
void EditWallScreen::setSearching(bool searching) {
  searching_ = searching;
  placeSearch_->setVisible(!searching);
  placeBusy_->setVisible(searching);
  placeFind_->setEnabled(!searching);
}

// Builds the section from wall_, mapFile_, mapRemoved_ and mayMap_ alone. A picked or removed map
// is held in those members, so a rebuild for a new language or new rights loses nothing.
void EditWallScreen::rebuildMapSection() {
  delete mapSection_;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const bool stored = wall_.mapImageUrl && !wall_.mapImageUrl->isEmpty();
  const bool fresh = mapFile_.has_value();
  // A fresh pick wins over the stored image. With a stored image that was removed and no new pick,
  // nothing is shown and the button offers to add a map.
  const bool showsImage = fresh || (stored && !mapRemoved_);
  const platform::async::AliveToken alive = lifetime_.token();
  mapSection_ = new QWidget;
  mapSection_->setObjectName(QStringLiteral("wallMapSection"));
  auto* column = new QVBoxLayout(mapSection_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* preview = new internal::WallMapBox({}, {});
  preview->setClearable(false);
  if (fresh) {
    preview->showFile(mapFile_);
  } else if (showsImage) {
    preview->showUrl(*wall_.mapImageUrl);
  }
  column->addWidget(preview);
  // Whoever lacks the map right may still add a map to a wall that has none, but gets only a note
  // where one is stored.
  if (mayMap_ || !stored) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* pick = new core::DorvSoftButton(showsImage ? l.editMapImage() : l.addMapImage(), QStringLiteral("map"));
    pick->setObjectName(QStringLiteral("wallMapPick"));
    pick->setOnPressed([this, alive] {
      if (alive) platform::async::detach(pickMapImage());
    });
    row->addWidget(pick, 2);
    // Without the map right, only the person's own fresh pick can be removed.
    if (showsImage && (mayMap_ || fresh)) {
      auto* remove = new core::DorvSoftButton(l.removeMapImage(), QStringLiteral("delete_outline"),
                                              QColor::fromRgba(core::kErrorRed));
      remove->setObjectName(QStringLiteral("wallMapRemove"));
      remove->setOnPressed([this] {
        // With the map right, removal also covers the stored image. Otherwise only the pick is
        // dropped and mapRemoved_ stays as it is.
        if (mayMap_) {
          clearMap();
        } else {
          mapFile_.reset();
          rebuildMapSection();
        }
      });
      row->addWidget(remove, 1);
    }
    column->addLayout(row);
  } else {
    auto* note = new QLabel(l.editWallMapOwnerOnly());
    note->setTextFormat(Qt::PlainText);
    note->setObjectName(QStringLiteral("wallMapOwnerOnly"));
    note->setWordWrap(true);
    QFont f = note->font();
    f.setPixelSize(13);
    note->setFont(f);
    core::followTextColour(note, &core::AppColors::textSecondary);
    column->addWidget(note);
  }
  mapSlot_->addWidget(mapSection_);
  core::relayoutUp(mapSection_);
}

// Starts from form_, which holds the photos, and overlays what the widgets and map members say
// now. isDirty() compares the result with wall_, and save() works on it.
EditWallForm EditWallScreen::formNow() const {
  EditWallForm form = form_;
  form.name = name_->text();
  form.description = description_->toPlainText();
  form.location = location_->text();
  form.country = country_->text();
  form.placeLink = placeLink_->text();
  form.hours = internal::typedOpeningHours(days_);
  form.mapPicked = mapFile_.has_value();
  form.mapRemoved = mapRemoved_;
  // If the field holds no value, the coordinates already in form_ are kept.
  if (const std::optional<map::LatLng>& at = position_->value()) {
    form.lat = at->lat;
    form.lng = at->lng;
  }
  return form;
}

// False for the length of a save, so that the leave guard lets save() close the page.
bool EditWallScreen::isDirty() const { return !saving_ && editFormHasChanges(formNow(), wall_); }

bool EditWallScreen::photosAreDirty() const { return photosDirty(form_.photos, initialPhotoUrls(wall_)); }

Task<void> EditWallScreen::pickWallPhotos() {
  const platform::async::AliveToken alive = lifetime_.token();
  Task<std::optional<QList<WallPhotoDraft>>> picking = internal::withPickedPhotos(this, form_.photos);
  const std::optional<QList<WallPhotoDraft>> next = co_await picking;
  // Without a result the photos stay as they are. A result is the complete list, with the earlier
  // drafts in it, and replaces form_.photos.
  if (!alive || !next) co_return;
  picked_.note(this, internal::pickedFiles(*next));
  form_.photos = *next;
  photosEditor_->setPhotos(form_.photos);
}

void EditWallScreen::removePhotoAt(int index) {
  form_.photos = walls::removePhotoAt(form_.photos, index);
  photosEditor_->setPhotos(form_.photos);
}

void EditWallScreen::makeCoverAt(int index) {
  form_.photos = walls::makeCoverAt(form_.photos, index);
  photosEditor_->setPhotos(form_.photos);
}

Task<void> EditWallScreen::pickMapImage() {
  const platform::async::AliveToken alive = lifetime_.token();
  Task<std::optional<QString>> picking = pickWallMapImage(this, false, kMapPickSide, kMapPickQuality);
  const std::optional<QString> file = co_await picking;
  if (!alive || !file) co_return;
  picked_.note(this, {*file});
  mapFile_ = file;
  // A new pick cancels an earlier removal; left true, the flag would make save() skip the picked
  // file and store no map.
  mapRemoved_ = false;
  rebuildMapSection();
}

// Drops the pick and the stored image together: with A stored and B just picked, one removal
// leaves the wall without a map, and A does not come back.
void EditWallScreen::clearMap() {
  mapFile_.reset();
  mapRemoved_ = true;
  rebuildMapSection();
}

// Searches with what the fields hold now, unsaved edits included. The chosen id is only written
// into the link field; it is stored when save() runs.
Task<void> EditWallScreen::autoFindGooglePlace() {
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container || searching_) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  GooglePlaceQuery query;
  query.languageCode = core::l10nOf(this).localeName();
  // Without a position the query goes out with name and location alone.
  if (const std::optional<map::LatLng>& at = position_->value()) {
    query.lat = at->lat;
    query.lng = at->lng;
  }
  query.location = location_->text().trimmed();
  query.name = name_->text().trimmed();
  setSearching(true);
  const std::shared_ptr<GooglePlacesService> places = container->read(googlePlacesServiceProvider);
  QList<GooglePlaceCandidate> found;
  try {
    Task<QList<GooglePlaceCandidate>> searching = places->searchPlaces(query);
    found = co_await searching;
  } catch (const GooglePlacesException& error) {
    if (!alive) co_return;
    setSearching(false);
    const l10n::AppLocalizations& l = core::l10nOf(this);
    core::showDorvNote(this, error.statusCode() == 429 ? l.errorTooManyRequests() : l.googlePlaceSearchFailed(),
                       core::DorvNoteOptions{.error = true});
    co_return;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!alive) co_return;
    setSearching(false);
    core::showDorvNote(this, placeLinkErrorText(this, error), core::DorvNoteOptions{.error = true});
    co_return;
  }
  if (!alive) co_return;
  setSearching(false);
  if (found.isEmpty()) {
    core::showDorvNote(this, core::l10nOf(this).googlePlaceNotFound(), core::DorvNoteOptions{.error = true});
    co_return;
  }
  // The sheet takes the list by reference; found stays in this coroutine's frame until the choice
  // has been made.
  Task<std::optional<QString>> choosing = chooseCandidate(this, found);
  const std::optional<QString> chosen = co_await choosing;
  if (alive && chosen) placeLink_->setText(*chosen);
}

Task<void> EditWallScreen::reportSpraywallChanged() {
  const platform::async::AliveToken alive = lifetime_.token();
  std::optional<QString> userName;
  if (platform::state::ProviderContainer* c = widgetRef().container())
    if (const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider)) userName = user->displayName;
  const QUrl mail = spraywallReportMail(wallReportMailAddress(), userName, wall_.name);
  // Copied before the await, so the message is at hand whichever way the launch ends.
  const QString failed = core::l10nOf(this).editWallMailFailed();
  bool opened = false;
  try {
    Task<bool> launching = core::appUrlLauncher().launch(mail);
    opened = co_await launching;
  } catch (...) {
    // An exception and a plain false mean the same to the user, that no mail program opened, and
    // lead to the same note.
    opened = false;
  }
  if (!opened && alive) core::showDorvNote(this, failed, core::DorvNoteOptions{.error = true});
}

// Unlike the create page it insists only on a name, not on a position. The form is read once at
// the start, so what is typed during the awaits is not part of this save.
Task<void> EditWallScreen::save() {
  if (saving_) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  EditWallForm form = formNow();
  const bool nameOk = !form.name.trimmed().isEmpty();
  nameField_->setErrorText(nameOk ? std::nullopt : std::optional<QString>(l.commonEnterName()));
  if (!nameOk) {
    core::revealField(nameField_);
    co_return;
  }
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const platform::state::ContainerHandle session(container);

  // The place id, before the save counts as running.
  std::optional<QString> placeId;
  // Without the place right the text counts as empty, so the hidden field can neither start a
  // lookup nor stop the save.
  const QString placeText = mayPlace_ ? form.placeLink.trimmed() : QString();
  if (!placeText.isEmpty()) {
    // The text is first read for an id directly; the service is asked only if that yields none. A
    // failed lookup and an unknown place both end in the invalid input note below, before anything
    // has been uploaded.
    placeId = GooglePlacesService::extractPlaceId(placeText);
    if (!placeId) {
      const std::shared_ptr<GooglePlacesService> places = container->read(googlePlacesServiceProvider);
      try {
        Task<std::optional<GooglePlaceCandidate>> resolving = places->resolveInput(placeText, l.localeName());
        const std::optional<GooglePlaceCandidate> found = co_await resolving;
        if (!alive) co_return;
        if (found) {
          placeId = found->id;
          // Shows the id that is going to be stored in place of what was typed.
          placeLink_->setText(found->id);
        }
      } catch (...) {
        if (!alive) co_return;
      }
    }
    if (!placeId) {
      core::showDorvNote(this, core::l10nOf(this).googlePlaceInvalidInput(), core::DorvNoteOptions{.error = true});
      co_return;
    }
  }

  setSaving(true);
  platform::storage::Storage* storage = container->read(core::storageProvider);
  const std::shared_ptr<WallRepository> repository = container->read(wallRepositoryProvider);
  const QString wallId = wall_.id;
  // Collects the references of this save's uploads, photos and map alike, for the clean-up after a
  // failure.
  QList<platform::storage::Reference> uploaded;
  bool written = false;
  std::exception_ptr failure;
  try {
    const qint64 millis = platform::async::defaultScheduler().now().toMSecsSinceEpoch();
    QStringList urls;
    int n = 0;
    // Kept addresses and new uploads go into one list in the order of the form. With kept A,
    // picked f, kept B and picked g, the list is A, f's address, B, g's address, and the picks are
    // numbered 0 and 1. The number is needed because all photos of one save share the same millis.
    for (const WallPhotoDraft& draft : form.photos) {
      if (draft.url) {
        urls.append(*draft.url);
      } else if (draft.file) {
        Task<QString> uploading = uploadPicked(storage, editGalleryPath(wallId, millis, n++), *draft.file, &uploaded);
        urls.append(co_await uploading);
      }
    }
    std::optional<QString> mapUrl;
    // Three outcomes: a removed map leaves the address empty, an untouched one keeps the stored
    // address, and a picked file is uploaded and gives a new one.
    if (!mapRemoved_) {
      if (!mapFile_) {
        mapUrl = wall_.mapImageUrl;
      } else {
        const qint64 mapMillis = platform::async::defaultScheduler().now().toMSecsSinceEpoch();
        Task<QString> uploading = uploadPicked(storage, editMapPath(wallId, mapMillis), *mapFile_, &uploaded);
        mapUrl = co_await uploading;
      }
    }
    const WallEntity updated = editedWallFrom(wall_, form, urls, mapUrl, placeId);
    Task<void> writing = repository->update(updated);
    co_await writing;
    // Set only once the update has finished. It decides below between refreshing the screens and
    // taking the uploads back.
    written = true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (written) {
    // The wall is stored: nothing after this point takes the uploads back.
    clearWallPlaceCache(wallId);
    // The remembered automatic place is cleared first, so that photos loaded again after the
    // invalidation do not start from the old lookup. The handle is used because the container may
    // have gone during the awaits.
    if (platform::state::ProviderContainer* c = session.get()) {
      c->invalidate(wallByIdProvider(wallId));
      invalidateWallPlacePhotos(*c, wall_);
      c->invalidate(allWallsProvider);
    }
    if (alive) core::SafeNavigation::popOrGo(this, core::wallLocation(wallId));
  } else {
    // The deletion runs on its own, so the error note does not wait for it. The stored wall was
    // not updated and does not refer to these files.
    if (!uploaded.isEmpty()) platform::async::detach(deleteUploads(uploaded));
    core::CrashReporter::instance().recordError(failure, std::nullopt, QStringLiteral("upload_failed"),
                                                core::ErrorReportOptions{QStringLiteral("wall.save ") + wallId});
    if (alive)
      core::showDorvNote(this, internal::wallSaveFailureText(this, failure), core::DorvNoteOptions{.error = true});
  }
  // Comes after popOrGo, since the form would count as changed again once saving_ is false. After
  // a failure it frees the button, and the input is still there for another try.
  if (alive) setSaving(false);
}

}  // namespace dorv::walls
