#include "features/routes/presentation/screens/create_route_screen.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/upload/upload_jobs.h"
#include "core/utils/doc_ids.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/editor/photo_cropper.h"
#include "features/routes/domain/route_repository.h"
#include "features/routes/domain/photo_crop.h"
#include "features/routes/presentation/editor/co_authors_editor.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/providers/route_upload_job.h"
#include "l10n/app_localizations.h"
#include "platform/async/worker.h"
#include "platform/device/directories.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::routes {

using platform::async::Task;

namespace {

RouteFormScreen::Setup createSetup(QString wallId) {
  using S = RouteFormScreen::Section;
  return {QStringLiteral("createRouteScreen"),
          std::move(wallId),
          [](const l10n::AppLocalizations& l) { return l.routeCreate(); },
          [](const l10n::AppLocalizations& l) { return l.routeSave(); },
          {S::photos, S::name, S::sector, S::grade, S::description, S::coAuthors, S::tags, S::rules, S::date, S::map,
           S::visibility, S::save},
          editor::RouteScaleToggle::Fill::card,
          HoldType::start};
}

Task<QByteArray> readFileBytes(QString path) {
  Task<QByteArray> reading = platform::async::runOnWorker([path = std::move(path)] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
    return file.readAll();
  });
  QByteArray bytes = co_await reading;
  co_return bytes;
}

}  // namespace

CreateRouteScreen::CreateRouteScreen(QString wallId, std::optional<QString> sectorId, QWidget* parent)
    : RouteFormScreen(createSetup(std::move(wallId)), parent), sectorId_(std::move(sectorId)) {
  // The route date starts as the moment the form opens.
  form_.routeDate = QDateTime::currentDateTime();
  rebuildAll();
}

void CreateRouteScreen::refreshMore(platform::state::WidgetRef& ref) {
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const bool changed = !userKnown_ || (user ? user->uid : QString()) != (user_ ? user_->uid : QString()) ||
                       (user ? user->displayName : QString()) != (user_ ? user_->displayName : QString());
  user_ = user;
  userKnown_ = true;
  // The first time the wall has sectors, the sector of the query is chosen (none when no sector
  // matches); later rebuilds keep the climber's choice.
  if (!form_.sectorInitialised && wall_ && !wall_->sectors.isEmpty()) {
    form_.sectorInitialised = true;
    for (const walls::WallSector& s : wall_->sectors)
      if (sectorId_ && s.id == *sectorId_) form_.sector = s;
  }
  if (changed) rebuildCoAuthors();
}

bool CreateRouteScreen::isDirty() const {
  if (saving_) return false;
  return totalPhotos() > 0 || !form_.points.isEmpty() || !nameText().trimmed().isEmpty() ||
         !descriptionText().trimmed().isEmpty();
}

void CreateRouteScreen::setHideFlag(bool hide) {
  hide_ = hide;
  rebuildVisibility();
}

std::optional<QPair<QByteArray, CropRect>> CreateRouteScreen::cropSourceOf(const QString& path) const {
  if (!cropSources_.contains(path)) return std::nullopt;
  return cropSources_.value(path);
}

QWidget* CreateRouteScreen::buildPhotolessSection() {
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  QLabel* text = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  text->setObjectName(QStringLiteral("routePhotoTheWall"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  core::bindText(text, [](const l10n::AppLocalizations& l) { return l.routePhotoTheWall(); });
  column->addWidget(firstPhotoBox(40, text, 220));
  QLabel* required = core::themedLabel(13, QFont::Medium, &core::AppColors::textSecondary);
  required->setObjectName(QStringLiteral("routePhotoRequired"));
  core::bindText(required, [](const l10n::AppLocalizations& l) { return l.compPhotoRequired(); });
  column->addWidget(required);
  return section;
}

QWidget* CreateRouteScreen::buildMapSection() { return shownMapUrl_ ? mapPositionSection(*shownMapUrl_) : nullptr; }

QWidget* CreateRouteScreen::buildVisibilitySection() {
  const platform::async::AliveToken alive = lifetime_.token();
  const bool wallHidden = wall_ && wall_->hidden;
  auto* tile = new core::HideOnCreateTile(
      hide_ || wallHidden,
      [this, alive](bool on) {
        if (!alive) return;
        hide_ = on;
        // The tile's texts are made with it: it is made again, after the switch's own handler.
        platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive] {
          if (alive) rebuildVisibility();
        });
      },
      false, wallHidden);
  tile->setObjectName(QStringLiteral("routeHideTile"));
  return tile;
}

QWidget* CreateRouteScreen::buildCoAuthorsSection() {
  return makeCoAuthorsEditor(user_ ? user_->uid : QString(), user_ ? user_->displayName : QString(), true);
}

void CreateRouteScreen::rebuildBarActions() {
  const int holds = form_.points.size();
  delete holdCount_;
  holdCount_ = nullptr;
  if (holds == 0) return;
  QLabel* chip = core::themedLabel(13, QFont::Bold, &core::AppColors::accent);
  chip->setObjectName(QStringLiteral("routeHoldCount"));
  chip->setContentsMargins(10, 4, 10, 4);
  core::bindText(chip, [holds](const l10n::AppLocalizations& l) {
    return QString::number(holds) + QLatin1Char(' ') + l.routePoints();
  });
  holdCount_ = chip;
  barActions_->layout()->addWidget(chip);
}

Task<void> CreateRouteScreen::cropCurrent() {
  if (totalPhotos() == 0) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const int index = form_.photoIndex;
  const QString path = form_.newPhotos.value(index);
  const std::optional<QPair<QByteArray, CropRect>> source = cropSourceOf(path);
  const QString failed = core::l10nOf(this).cropFailed();
  try {
    QByteArray uncropped;
    if (source) {
      uncropped = source->first;
    } else {
      Task<QByteArray> reading = readFileBytes(path);
      uncropped = co_await reading;
      if (!alive) co_return;
    }
    // With a source the current photo's holds go back into the uncropped frame.
    const QList<RoutePoint> holds = source ? pointsToOriginal(form_.points, index, source->second) : form_.points;
    editor::PhotoCropRequest request{uncropped, holds, source ? std::optional<CropRect>(source->second) : std::nullopt,
                                     std::nullopt, index};
    Task<std::optional<CropRect>> choosing =
        cropSteps_.choose ? cropSteps_.choose(request) : editor::openPhotoCrop(this, request);
    const std::optional<CropRect> chosen = co_await choosing;
    if (!alive || !chosen) co_return;
    if (cropChangesNothing(*chosen, source ? std::optional<CropRect>(source->second) : std::nullopt)) co_return;
    Task<QByteArray> cropping =
        cropSteps_.crop ? cropSteps_.crop(uncropped, *chosen) : editor::cropPhotoJpeg(uncropped, *chosen);
    const QByteArray jpeg = co_await cropping;
    if (!alive) co_return;
    const platform::device::SystemDirectories directories;
    const QString file = core::fileFromBytes(jpeg, directories);
    if (form_.newPhotos.value(index) != path) co_return;  // the photos changed meanwhile
    cropSources_.remove(path);
    // The source keeps the UNCROPPED bytes, so that a re-crop starts from the whole photo.
    cropSources_.insert(file, {uncropped, *chosen});
    form_.newPhotos[index] = file;
    // The replaced file is needed no more (the uncropped bytes are kept above).
    platform::device::removeTemporaryFile(directories, path);
    form_.points = pointsAfterCrop(holds, index, *chosen);
    rebuildPhotos();
    rebuildBarActions();
  } catch (...) {
    if (alive) core::showDorvNote(this, failed, core::DorvNoteOptions{.error = true});
  }
}

Task<void> CreateRouteScreen::save() {
  if (saving_) co_return;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const std::shared_ptr<RouteRepository> repository = container->read(routeRepositoryProvider);
  const platform::state::ContainerHandle session(container);
  if (!validateName()) {
    setError(editor::routeFormRefusalText(l, createValidationRefusal(nameText(), form_.tags, totalPhotos())));
    co_return;
  }
  if (totalPhotos() == 0) {
    setError(l.routeSaveNeedPhoto());
    co_return;
  }
  if (form_.tags.isEmpty()) {
    setError(l.routeSaveNeedTag());
    co_return;
  }
  const std::optional<auth::AppUser> user = container->read(auth::currentUserProvider);
  if (!user || user->uid.isEmpty()) {
    // Nothing is queued for nobody: the job would only fail at its first write.
    setError(l.routeSaveSignedOut());
    co_return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  const QString limitText = l.routeLimitReached();
  // Set before the limit check: a second save during it starts nothing.
  setSaving(true);
  bool allowed = false;
  try {
    Task<bool> checking = repository->canCreateRoute(user->uid);
    allowed = co_await checking;
  } catch (...) {
    if (alive) setSaving(false);
    throw;
  }
  if (!alive) co_return;
  if (!allowed) {
    setError(limitText);
    setSaving(false);
    co_return;
  }
  // The form closes when the job starts: a photo the job could not read would take the holds and
  // texts with it, so the photos are read once more while the form still holds them.
  Task<bool> reading = newPhotosReadable();
  const bool readable = co_await reading;
  if (!alive) co_return;
  if (!readable) {
    setSaving(false);
    co_return;
  }
  setError(std::nullopt);
  CreateRouteFields fields;
  fillFields(fields);
  fields.wallId = wallId_;
  fields.creatorId = user->uid;
  fields.creatorName = user->displayName;
  fields.createdAt = QDateTime::currentDateTimeUtc();
  fields.hidden = hide_;
  fields.wallHidden = wall_ && wall_->hidden;
  const ClimbingRoute route = newRouteFromForm(fields);
  const QStringList files = form_.newPhotos;
  // Drawn once, so that a retried job writes the same route document.
  const QString routeId = core::newRouteId();
  const QString wallId = wallId_;
  const QVariantMap meta{{QStringLiteral("kind"), QStringLiteral("route")},
                         {QStringLiteral("wallId"), wallId},
                         {QStringLiteral("name"), route.name},
                         {QStringLiteral("grade"), route.grade},
                         {QStringLiteral("photo"), files.first()}};
  // The job is kept on disk: closed or killed halfway, the program finishes it at the next start.
  startRouteJob(*container, l.uploadRouteLabel(route.name), route, routeId, files, meta);
  // The saving flag stays on: the leave guard sees a clean form and lets the page go.
  core::SafeNavigation::popOrGo(this, core::wallLocation(wallId));
}

}  // namespace dorv::routes
