/*
 * Builds the scrolling form for a climbing route from the sections its setup lists, in that order.
 * Most of what the user enters lives in form_, while the name and description stay in their input
 * fields until fillFields() copies everything out. Most sections sit in slots: a change writes
 * form_ first, and then a rebuild method replaces the slot's content or the live widget is given
 * new params. refresh() brings in the watched wall and rebuilds the sections whose input changed.
 * The photo part shares one tool state between the editor, the choosers and their pinned copies.
 * Asynchronous steps take a lifetime token before they suspend and check it before they touch the
 * form again.
 */
#include "features/routes/backend/route_fields.h"
#include "features/routes/presentation/screens/route_form_screen.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/grade_levels.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/form_page.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/routes/presentation/editor/photo_route_editor_controller.h"
#include "features/routes/presentation/editor/co_authors_editor.h"
#include "features/routes/presentation/widgets/route_map_cards.h"
#include "features/routes/presentation/editor/hold_choosers.h"
#include "features/routes/presentation/editor/hold_editor_status.h"
#include "features/routes/presentation/editor/hold_tool_bar.h"
#include "features/routes/presentation/editor/landscape_hold_editor.h"
#include "features/routes/presentation/editor/random_name_button.h"
#include "features/routes/presentation/editor/sticky_hold_tools.h"
#include "features/outdoor/presentation/widgets/outdoor_widgets.h"
#include "platform/async/worker.h"
#include "platform/device/image_picker.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/ui/scroll_view.h"

namespace dorv::routes {

using platform::async::Task;

namespace {

constexpr int kBarActionGap = 8;

}  // namespace

// wallId_ is copied out of setup before setup is moved into setup_. Members are initialised in the
// order of their declaration, not of this list, so wallId_ must stay declared ahead of setup_ or
// it would read a moved-from string.
RouteFormScreen::RouteFormScreen(Setup setup, QWidget* parent)
    : ConsumerWidget(parent), wallId_(setup.wallId), setup_(std::move(setup)) {
  setObjectName(setup_.objectName);
  form_.tools.type = setup_.firstHoldType;
  controller_ = new editor::PhotoRouteEditorController(this);
  controller_->onOpenLandscape = [this, alive = lifetime_.token()] {
    if (alive) platform::async::detach(openLandscape());
  };
  frame_ = new core::FormPageFrame(setup_.title, QStringLiteral("routeForm"), QMargins(20, 8, 20, 80));
  // The bar deletes its actions whenever it is given new ones: it is given this one box once, and
  // the module chip in it stays while only the actions after it are made again.
  barActions_ = new QWidget;
  barActions_->setObjectName(QStringLiteral("routeFormBarActions"));
  auto* barRow = new QHBoxLayout(barActions_);
  barRow->setContentsMargins(0, 0, 0, 0);
  barRow->setSpacing(kBarActionGap);
  frame_->bar()->setActions({barActions_});
  QVBoxLayout* column = frame_->column();
  // A section missing from the order never gets its slot or input made, which is why the rebuild
  // methods and setters below test their pointer before using it.
  for (Section section : setup_.order) addSection(section, column);
  // Both arguments are lambdas, so isDirty() and save() are evaluated against the form as it
  // stands when the guard calls them, not as it is now.
  guard_ = new core::LeaveGuard(
      frame_, [this] { return isDirty(); }, [this] { return save(); });
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(guard_);
  // Has to follow the section loop: it gives the save button its press handler and fills the
  // extras slot, and both widgets are made by that loop.
  setSaving(false);
}

// Most cases put only an empty slot into the column, and the matching rebuild method fills it
// later, as often as needed. The name, the description and the save button are made whole and just
// once, so no rebuild can disturb typed text or the cursor.
void RouteFormScreen::addSection(Section section, QVBoxLayout* column) {
  switch (section) {
    case Section::photos:
      photos_ = new editor::SectionSlot(QStringLiteral("routePhotosSection"));
      column->addWidget(photos_);
      break;
    case Section::name:
      addNameSection(column);
      break;
    case Section::sector:
      sectorSlot_ = new editor::SectionSlot(QStringLiteral("routeSectorSection"));
      // Hidden at first because the sectors are unknown until refresh() has a wall;
      // rebuildSector() gives the slot its content.
      sectorSlot_->setVisible(false);
      column->addWidget(sectorSlot_);
      break;
    case Section::grade:
      gradeSlot_ = new editor::SectionSlot(QStringLiteral("routeGradeSlot"));
      column->addWidget(gradeSlot_);
      break;
    case Section::description:
      column->addWidget(core::labelledArea(
          &description_, QStringLiteral("routeDescriptionInput"),
          [](const l10n::AppLocalizations& l) { return l.routeDescription(); },
          [](const l10n::AppLocalizations& l) { return l.routeDescriptionHint(); }, 3));
      description_->setMaxLength(int(kRouteDescriptionMaxLength));
      break;
    case Section::coAuthors:
      coAuthorsSlot_ = new editor::SectionSlot(QStringLiteral("routeCoAuthorsSection"));
      column->addWidget(coAuthorsSlot_);
      break;
    case Section::tags:
      tagsSlot_ = new editor::SectionSlot(QStringLiteral("routeTagsSlot"));
      column->addWidget(tagsSlot_);
      break;
    case Section::rules:
      rulesSlot_ = new editor::SectionSlot(QStringLiteral("routeRulesSlot"));
      // The rule cards are made with their texts: made again in a new language.
      core::onLanguageOrThemeChange(rulesSlot_, [this] { rebuildRules(); });
      column->addWidget(rulesSlot_);
      break;
    case Section::date:
      dateSlot_ = new editor::SectionSlot(QStringLiteral("routeDateSection"));
      column->addWidget(dateSlot_);
      break;
    case Section::map:
      mapSlot_ = new editor::SectionSlot(QStringLiteral("routeMapSlot"));
      column->addWidget(mapSlot_);
      break;
    case Section::visibility:
      visibilitySlot_ = new editor::SectionSlot(QStringLiteral("routeVisibilitySlot"));
      // So is the hide-on-create tile.
      core::onLanguageOrThemeChange(visibilitySlot_, [this] { rebuildVisibility(); });
      column->addWidget(visibilitySlot_);
      break;
    case Section::extras:
      extrasSlot_ = new editor::SectionSlot(QStringLiteral("routeActionsSlot"));
      column->addWidget(extrasSlot_);
      break;
    case Section::save:
      addSaveSection(column);
      break;
  }
}

void RouteFormScreen::addNameSection(QVBoxLayout* column) {
  const platform::async::AliveToken alive = lifetime_.token();
  nameField_ = core::labelledField(
      &name_, QStringLiteral("routeNameInput"), [](const l10n::AppLocalizations& l) { return l.routeName(); },
      [](const l10n::AppLocalizations& l) { return l.routeNameHint(); });
  // textChanged also fires when the text is set from code, so setNameText() clears the two errors
  // just as typing does, provided the text really differs.
  connect(name_, &QLineEdit::textChanged, this, [this] {
    nameField_->setErrorText(std::nullopt);
    setError(std::nullopt);
  });
  // The random name sits inside the field's end; the text stops short of it.
  randomName_ = new editor::RandomNameButton(
      name_,
      [this, alive] {
        if (alive) setError(std::nullopt);
      },
      name_);
  randomName_->setObjectName(QStringLiteral("routeRandomName"));
  name_->setTextMargins(0, 0, editor::RandomNameButton::kSide, 0);
  name_->setMaxLength(int(kRouteNameMaxLength));
  // The button lies on top of the field and is in no layout, so nothing would place it by itself.
  // eventFilter() does so whenever the field is resized or shown.
  name_->installEventFilter(this);
  column->addWidget(nameField_);
}

void RouteFormScreen::addSaveSection(QVBoxLayout* column) {
  save_ = new core::GradientButton(QString());
  save_->setObjectName(QStringLiteral("routeSaveButton"));
  save_->setIconName(QStringLiteral("check"));
  save_->setMetrics(56, 16, 16, 22, 8);
  core::bindText(save_, setup_.saveLabel);
  column->addSpacing(8);
  column->addWidget(save_);
  errorLine_ = core::themedLabel(13, QFont::DemiBold, &core::AppColors::text);
  errorLine_->setObjectName(QStringLiteral("routeErrorLine"));
  errorLine_->setWordWrap(true);
  core::onThemeChange(errorLine_, [this] {
    QPalette pal = errorLine_->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(core::kErrorRed));
    errorLine_->setPalette(pal);
  });
  errorLine_->hide();
  column->addWidget(errorLine_);
}

// The token is ended first, so callbacks and suspended coroutines that still hold it find the form
// gone. The picked files are removed only when no save is running, since a running save may still
// need them.
RouteFormScreen::~RouteFormScreen() {
  lifetime_.end();
  if (!saving_) picked_.remove();
}

// Places the random name button at the field's right end, 6 px from the edge and centred
// vertically. In a field of 300 by 48 with a button of 36 by 36 that is x = 300 - 36 - 6 = 258 and
// y = (48 - 36) / 2 = 6. The event is not consumed: it goes on to the base class and the field.
bool RouteFormScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == name_ && randomName_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    const QSize side = randomName_->sizeHint();
    randomName_->setGeometry(name_->width() - side.width() - 6, (name_->height() - side.height()) / 2, side.width(),
                             side.height());
  }
  return ConsumerWidget::eventFilter(watched, event);
}

// Brings the slots and the bar actions in line with form_, for use after form_ was changed as a
// whole. The name, the description and the error line are not touched. The photo editor survives
// if the current photo is still the same one.
void RouteFormScreen::rebuildAll() {
  rebuildPhotos();
  rebuildGrade();
  rebuildTags();
  rebuildRules();
  rebuildDate();
  rebuildSector();
  rebuildMap();
  rebuildVisibility();
  rebuildExtras();
  rebuildCoAuthors();
  rebuildBarActions();
}

// Runs again whenever the watched wall changes. It compares what the wall says now with what was
// last shown and rebuilds only on a difference, so an unrelated change to the wall does not throw
// away a dropdown or map picture in use.
void RouteFormScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  if (!moduleChipAsked_) {
    // The chip comes from the session's hold detection, known once the form is in a scope.
    moduleChipAsked_ = true;
    if (const auto makeChip = ref.read(editor::holdDetectionProvider).makeModuleChip) {
      moduleChip_ = makeChip();
      static_cast<QHBoxLayout*>(barActions_->layout())->insertWidget(0, moduleChip_, 0, Qt::AlignVCenter);
    }
  }
  const auto wall = ref.watch(walls::wallByIdProvider(wallId_));
  // A wall that is loading counts as unknown even if it still carries an earlier value. wallKnown_
  // true with an empty wall_ is a different state: the answer has arrived and there is no such
  // wall.
  wallKnown_ = wall.hasValue() && !wall.isLoading();
  wall_.reset();
  if (wallKnown_ && wall.valueOrNull() && wall.valueOrNull()->has_value()) wall_ = **wall.valueOrNull();
  const QList<walls::WallSector> sectors = wall_ ? wall_->sectors : QList<walls::WallSector>();
  // sectorsShown_ forces the first build even when both lists are empty. After that only ids and
  // names count, as a change elsewhere in a sector needs no new dropdown. The sizes must be
  // compared first, because this form of std::equal reads as many elements from the second list as
  // the first one has.
  const bool sectorsChanged = !sectorsShown_ || sectors.size() != shownSectors_.size() ||
                              !std::equal(sectors.cbegin(), sectors.cend(), shownSectors_.cbegin(),
                                          [](const walls::WallSector& a, const walls::WallSector& b) {
                                            return a.id == b.id && a.name == b.name;
                                          });
  std::optional<QString> map = wall_ ? wall_->mapImageUrl : std::nullopt;
  // An empty address means the same as no map, so going from one to the other causes no rebuild.
  if (map && map->isEmpty()) map.reset();
  const bool wallHidden = wall_ && wall_->hidden;
  // Stands after wall_ is set and before the rebuilds, so it can read the new wall, and anything
  // it changes in form_ is picked up by the sections rebuilt below.
  refreshMore(ref);
  if (sectorsChanged) {
    shownSectors_ = sectors;
    sectorsShown_ = true;
    rebuildSector();
  }
  // mapShown_ separates "never built" from "built for a wall without a map"; shownMapUrl_ is empty
  // in both cases and could not tell them apart.
  if (!mapShown_ || map != shownMapUrl_) {
    shownMapUrl_ = map;
    mapShown_ = true;
    rebuildMap();
  }
  if (wallHidden != wallHiddenShown_) {
    wallHiddenShown_ = wallHidden;
    rebuildVisibility();
    rebuildExtras();
  }
}

// --- photos -------------------------------------------------------------------------------------

void RouteFormScreen::applyPointsForCurrentPhoto(const QList<RoutePoint>& points) {
  // Reached from the editor's onChanged. form_ owns the points, and the editor gets them back
  // through its params instead of being rebuilt, so drawing a hold does not cost the undo history
  // or the zoom.
  form_.replaceCurrentPoints(points);
  refreshEditorParams();
  rebuildBarActions();
}

// Ignores an index out of range and the one already shown. Rebuilding for the same photo would
// replace the choosers and buttons for nothing.
void RouteFormScreen::setPhotoIndex(int index) {
  if (index < 0 || index >= totalPhotos() || index == form_.photoIndex) return;
  form_.photoIndex = index;
  rebuildPhotos();
}

// The limit is applied twice. With two places left, the picker is asked for at most two photos,
// and the count is tested again for each returned photo because the form may have gained photos
// while the picker was open.
Task<void> RouteFormScreen::pickPhoto() {
  if (totalPhotos() >= kMaxPhotos) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  Task<QList<platform::device::PickedImage>> picking = editor::pickRoutePhotos(this, kMaxPhotos - totalPhotos());
  const QList<platform::device::PickedImage> picked = co_await picking;
  if (!alive) co_return;
  for (const platform::device::PickedImage& photo : picked)
    if (totalPhotos() < kMaxPhotos) addPhotoFile(photo.path, photo.name);
}

void RouteFormScreen::addPhotoFile(const QString& path, const QString& name) {
  // Noted before form_ can refuse the photo, so the file of a refused one is also among those the
  // destructor removes.
  picked_.note(this, {path});
  if (!form_.addPhotoFile(path, name, pickedPhotoBecomesCurrent())) return;
  rebuildPhotos();
}

// Reads each new photo on a worker and answers whether all could be read. If the second of three
// fails, the error line names that one and the result is false. With no new photos the result is
// true, and if the form goes away meanwhile it is false, so a caller stops. Photos that already
// have a url are not read.
Task<bool> RouteFormScreen::newPhotosReadable() {
  const platform::async::AliveToken alive = lifetime_.token();
  QStringList named;
  for (const QString& path : form_.newPhotos) named.append(form_.newPhotoNames.value(path, QFileInfo(path).fileName()));
  // The worker gets its own copies of both lists and never touches form_, which the user can go on
  // changing. The lists run in step: named.at(i) is the name to show for paths.at(i).
  auto work = [paths = form_.newPhotos, named] {
    QStringList unreadable;
    for (qsizetype i = 0; i < paths.size(); ++i)
      if (platform::device::readPhotoFile(paths.at(i)).isNull()) unreadable.append(named.at(i));
    return unreadable;
  };
  Task<QStringList> reading = platform::async::runOnWorker(std::move(work));
  const QStringList unreadable = co_await reading;
  if (!alive) co_return false;
  if (unreadable.isEmpty()) co_return true;
  setError(core::unreadablePhotosText(core::l10nOf(this), unreadable));
  co_return false;
}

// Removes without asking; the confirmation belongs to the remove button's callback in
// photoActions().
void RouteFormScreen::removeCurrentPhoto() {
  if (totalPhotos() == 0) return;
  form_.removeCurrentPhoto();
  rebuildPhotos();
  rebuildBarActions();
}

// Starts from the editor's present params and replaces only the points and the tool marks, so its
// photo and callbacks stay as keepOrMakeEditor() set them.
void RouteFormScreen::refreshEditorParams() {
  if (!editor_) return;
  editor::PhotoRouteEditor::Params params = editor_->params();
  params.points = currentPoints();
  params.markWith(form_.tools);
  editor_->setParams(std::move(params));
}

// Makes the whole photo section anew around the current photo. The order matters: the controller
// learns the photos first, the editor is moved or made before the old content is replaced, and the
// pinned tools come last because they hang on the new chooser and tool bar.
void RouteFormScreen::rebuildPhotos() {
  if (!photos_) return;
  controller_->setPhotos(form_.newPhotos, form_.existingUrls);
  if (totalPhotos() == 0) {
    // These point into the content that setContent() is about to replace, so they are cleared
    // first. Without a key and an editor, the next photo added starts with a fresh editor.
    editor_ = nullptr;
    types_ = nullptr;
    toolBar_ = nullptr;
    editorKey_.clear();
    photos_->setContent(buildPhotolessSection());
    rebuildSticky();
    return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  types_ = makeTypeChooser(false);
  types_->setObjectName(QStringLiteral("routeHoldTypes"));
  column->addWidget(types_);

  // A kept editor still sits in the old content here. Adding it to the new box reparents it, which
  // must happen before photos_->setContent() replaces the old content it would otherwise go with.
  keepOrMakeEditor();
  column->addWidget(editor_);

  column->addLayout(photoActions());

  auto* photoRow = new editor::HoldPhotoRow({totalPhotos(), form_.photoIndex,
                                             [this, alive](int i) {
                                               if (alive) setPhotoIndex(i);
                                             },
                                             controller_});
  photoRow->setObjectName(QStringLiteral("routePhotoRow"));
  column->addWidget(photoRow);
  auto* status = new editor::HoldEditorStatus(controller_);
  status->setObjectName(QStringLiteral("routeHoldStatus"));
  column->addWidget(status);
  if (totalPhotos() >= kMaxPhotos) {
    QLabel* note = core::themedLabel(13, QFont::Medium, &core::AppColors::textSecondary);
    note->setObjectName(QStringLiteral("routeMaxPhotosNote"));
    note->setAlignment(Qt::AlignCenter);
    core::bindText(note, [](const l10n::AppLocalizations& l) { return l.compMaxPhotos(); });
    column->addWidget(note);
  }
  photos_->setContent(box);
  rebuildSticky();
}

// The editor of the current photo: the one shown when the same photo stays current (another was
// added), with its undo history and zoom, else a new one.
void RouteFormScreen::keepOrMakeEditor() {
  const platform::async::AliveToken alive = lifetime_.token();
  if (editor_ && editorKey_ == form_.currentPhotoKey()) {
    // The same photo stays current (another was added): its editor stays, with its undo history
    // and zoom, and moves into the new section.
    refreshEditorParams();
  } else {
    editor::PhotoRouteEditor::Params params;
    // photoIndex runs over the photos with a url and the new files as one row. A photo with a url
    // is shown from there, any other from its file.
    if (const std::optional<QString> url = form_.photoUrlAt(form_.photoIndex))
      params.imageUrl = url;
    else
      params.file = form_.photoFileAt(form_.photoIndex);
    params.controller = controller_;
    params.points = currentPoints();
    params.markWith(form_.tools);
    params.onCrop = [this, alive]() -> platform::async::Task<void> {
      if (!alive) co_return;
      Task<void> cropping = cropCurrent();
      co_await cropping;
    };
    params.onChanged = [this, alive](QList<RoutePoint> next) {
      if (alive) applyPointsForCurrentPhoto(next);
    };
    // The pinned tools lie over the top of the page: the photo's buttons stay below them.
    params.coveredDownTo = [this, alive]() -> std::optional<int> {
      if (!alive || !sticky_) return std::nullopt;
      return sticky_->coveredDownTo();
    };
    // Recorded together with the editor made for it. The next rebuild compares this key to decide
    // whether the editor can be kept.
    editorKey_ = form_.currentPhotoKey();
    editor_ = new editor::PhotoRouteEditor(std::move(params));
    editor_->setObjectName(QStringLiteral("routePhotoEditor"));
  }
}

// Add a photo, the hold tools and remove the photo, in one row under the editor.
QHBoxLayout* RouteFormScreen::photoActions() {
  const platform::async::AliveToken alive = lifetime_.token();
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // At the limit the button gets an empty function in place of pickPhoto(), and rebuildPhotos()
  // adds the note that explains why.
  const bool mayAdd = totalPhotos() < kMaxPhotos;
  auto* add = new editor::PhotoActionButton(QStringLiteral("add_photo_alternate"), l.routeAddPhoto(),
                                            mayAdd ? std::function<void()>([this, alive] {
                                              if (alive) platform::async::detach(pickPhoto());
                                            })
                                                   : std::function<void()>(),
                                            core::AppColorsX::col(this).accent);
  add->setObjectName(QStringLiteral("routeAddPhotoButton"));
  actions->addWidget(add);
  toolBar_ = makeToolBar(true);
  toolBar_->setObjectName(QStringLiteral("routeHoldToolBar"));
  actions->addWidget(toolBar_, 1);
  auto* remove = new editor::PhotoActionButton(
      QStringLiteral("delete_outline"), l.compRemovePhoto(),
      [this, alive]() {
        if (!alive) return;
        // The form and the token are passed as parameters, not captured. A coroutine copies its
        // parameters into its own frame, while captures live in the lambda object, and this
        // temporary one is gone by the time the confirmation is answered.
        platform::async::detach([](RouteFormScreen* self, platform::async::AliveToken alive) -> Task<void> {
          Task<bool> asking = self->confirmRemovePhoto();
          const bool yes = co_await asking;
          if (yes && alive) self->removeCurrentPhoto();
        }(this, alive));
      },
      QColor::fromRgba(core::kErrorRed));
  remove->setObjectName(QStringLiteral("routeRemovePhotoButton"));
  actions->addWidget(remove);
  return actions;
}

QWidget* RouteFormScreen::firstPhotoBox(int iconSize, QLabel* caption, int height) {
  const platform::async::AliveToken alive = lifetime_.token();
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setAlignment(Qt::AlignCenter);
  auto* icon = new core::MaterialIcon(QStringLiteral("add_a_photo"), iconSize, core::AppColorsX::col(this).accent);
  core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).accent); });
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addWidget(caption);
  auto* box = new core::OutlinedTapBox(inner, [this, alive] {
    if (alive) platform::async::detach(pickPhoto());
  });
  box->setObjectName(QStringLiteral("routeAddFirstPhoto"));
  box->setFixedHeight(height);
  return box;
}

// Makes the chooser for the page (unfilled) and for the pinned tools (filled). Both report to
// chooseHoldType(), and refreshTools() then brings the other one into line.
editor::HoldTypeSelector* RouteFormScreen::makeTypeChooser(bool filled) {
  const platform::async::AliveToken alive = lifetime_.token();
  return new editor::HoldTypeSelector({form_.tools.type,
                                       [this, alive](HoldType type) {
                                         if (alive) chooseHoldType(type);
                                       },
                                       false, filled});
}

// As with the chooser, one bar goes into the page (boxed) and one into the pinned tools (not
// boxed). They share the controller and show the same tool state from form_.tools.
editor::HoldToolBar* RouteFormScreen::makeToolBar(bool boxed) {
  const platform::async::AliveToken alive = lifetime_.token();
  editor::HoldToolBar::Params p;
  p.controller = controller_;
  p.tool = form_.tools;
  p.onSize = [this, alive](HoldMarkerSize size) {
    if (alive) chooseSize(size);
  };
  p.onLasso = [this, alive] {
    if (alive) chooseLasso();
  };
  p.onLoupe = [this, alive] {
    if (alive) chooseLoupe();
  };
  p.boxed = boxed;
  return new editor::HoldToolBar(std::move(p));
}

// Must run after each rebuild of the photo section, since the chooser and tool bar it anchors to
// are new each time. The pinned tools exist only while there is a photo.
void RouteFormScreen::rebuildSticky() {
  if (!types_ || !toolBar_ || totalPhotos() == 0) {
    delete sticky_;
    sticky_ = nullptr;
    return;
  }
  // The pinned tools lie over the scrolling form, under the bar, between the column's side
  // margins plus 12.
  editor::StickyHoldTools::Params p;
  p.scroll = frame_->scroll();
  p.typesAnchor = types_;
  p.toolsAnchor = toolBar_;
  // sizeHint() gives a usable height even before the bar has been laid out, when its actual height
  // would not be settled yet.
  p.topLine = frame_->bar()->sizeHint().height();
  // With a left margin of 20 the pinned tools start 32 px in.
  p.sideInset = frame_->column()->contentsMargins().left() + 12;
  editor::HoldTypeSelector* chooser = makeTypeChooser(true);
  chooser->setObjectName(QStringLiteral("stickyHoldTypes"));
  editor::HoldToolBar* bar = makeToolBar(false);
  bar->setObjectName(QStringLiteral("stickyHoldToolBar"));
  p.typeChooser = chooser;
  p.toolBar = bar;
  if (sticky_) {
    sticky_->setParams(std::move(p));
  } else {
    sticky_ = new editor::StickyHoldTools(std::move(p), frame_);
    // Connected only where the pinned tools are created. Later rebuilds reuse the object through
    // setParams(), and connecting again there would make the editor react several times to one
    // change.
    connect(sticky_, &editor::StickyHoldTools::coverChanged, this, [this] {
      if (editor_) editor_->keepButtonsInView();
    });
  }
}

// Pushes form_.tools into the widgets that show it: the editor, the chooser and bar in the page,
// and the pinned pair. It uses setParams() on the live widgets, so choosing a tool while a photo
// is shown keeps the section and the editor's undo history.
void RouteFormScreen::refreshTools() {
  refreshEditorParams();
  const auto typeParams = [this](editor::HoldTypeSelector* chooser) {
    editor::HoldTypeSelector::Params p = chooser->params();
    p.type = form_.tools.type;
    chooser->setParams(std::move(p));
  };
  const auto barParams = [this](editor::HoldToolBar* bar) {
    editor::HoldToolBar::Params p = bar->params();
    p.tool = form_.tools;
    bar->setParams(std::move(p));
  };
  if (types_) typeParams(types_);
  if (toolBar_) barParams(toolBar_);
  if (sticky_) {
    if (auto* chooser = qobject_cast<editor::HoldTypeSelector*>(sticky_->params().typeChooser)) typeParams(chooser);
    if (auto* bar = qobject_cast<editor::HoldToolBar*>(sticky_->params().toolBar)) barParams(bar);
  }
  // The photo-less layout shows its choosers made with the tool.
  if (totalPhotos() == 0) rebuildPhotos();
}

// Edits the holds in the landscape editor and takes the result back. The list has the photos with
// a url first and then the new files, the order form_.photoIndex counts in; another order would
// open the wrong photo and mix up the points.
Task<void> RouteFormScreen::openLandscape() {
  if (totalPhotos() == 0) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  QList<LandscapePhoto> photos;
  for (const QString& url : form_.existingUrls) photos.append({std::nullopt, url});
  for (const QString& file : form_.newPhotos) photos.append({file, std::nullopt});
  Task<std::optional<LandscapeResult>> editing =
      editor::openLandscapeHoldEditor(this, photos, form_.photoIndex, form_.points, form_.tools);
  const std::optional<LandscapeResult> result = co_await editing;
  // No result means nothing is taken over, and the form stays as it was.
  if (!alive || !result) co_return;
  form_.points = result->points;
  // The inner max keeps the upper bound from dropping below the lower one. With three photos an
  // index of 5 becomes 2; with none the range is 0 to 0 instead of 0 to -1, for which std::clamp
  // is undefined.
  form_.photoIndex = std::clamp(result->index, 0, std::max(0, totalPhotos() - 1));
  rebuildPhotos();
  rebuildBarActions();
  // A photo asked for in the landscape editor is picked only now, when its points and index are
  // already in the form.
  if (result->addPhoto) co_await pickPhoto();
}

// --- tools --------------------------------------------------------------------------------------

void RouteFormScreen::chooseHoldType(HoldType type) {
  // The with... calls return a changed copy of the tool state, so the result has to be stored
  // before refreshTools() spreads it to the widgets.
  form_.tools = form_.tools.withType(type);
  refreshTools();
}
void RouteFormScreen::chooseSize(HoldMarkerSize size) {
  form_.tools = form_.tools.withSize(size);
  refreshTools();
}
void RouteFormScreen::chooseSizeOnly(HoldMarkerSize size) {
  form_.tools = form_.tools.withSizeOnly(size);
  refreshTools();
}
void RouteFormScreen::chooseLasso() {
  form_.tools = form_.tools.withLasso();
  refreshTools();
}
void RouteFormScreen::chooseLoupe() {
  form_.tools = form_.tools.withLoupe();
  refreshTools();
}

// --- grade --------------------------------------------------------------------------------------

void RouteFormScreen::chooseGrade(const QString& grade) {
  form_.chooseGrade(grade);
  rebuildGrade();
}

void RouteFormScreen::switchScale(bool useV) {
  form_.switchScale(useV);
  rebuildGrade();
}

void RouteFormScreen::rebuildGrade() {
  if (!gradeSlot_) return;
  const platform::async::AliveToken alive = lifetime_.token();
  // These callbacks come from inside the grade section and end in rebuildGrade(), which replaces
  // that same section. Code added after that call should not touch the widget that made it.
  gradeSlot_->setContent(editor::routeGradeSection({form_.grade, form_.useV, form_.showUnknownNote},
                                                   {[this, alive](QString g) {
                                                      if (alive) chooseGrade(g);
                                                    },
                                                    [this, alive](bool v) {
                                                      if (alive) switchScale(v);
                                                    },
                                                    [this, alive] {
                                                      if (!alive) return;
                                                      form_.showUnknownNote = false;
                                                      rebuildGrade();
                                                    }},
                                                   setup_.toggleFill));
}

// --- the other fields ---------------------------------------------------------------------------

QString RouteFormScreen::nameText() const { return name_ ? name_->text() : QString(); }
void RouteFormScreen::setNameText(const QString& name) {
  if (name_) name_->setText(name);
}
QString RouteFormScreen::descriptionText() const { return description_ ? description_->toPlainText() : QString(); }
void RouteFormScreen::setDescriptionText(const QString& text) {
  if (description_) description_->setPlainText(text);
}

void RouteFormScreen::setTags(const QStringList& tags) {
  form_.tags = tags;
  rebuildTags();
}

void RouteFormScreen::rebuildTags() {
  if (!tagsSlot_) return;
  const platform::async::AliveToken alive = lifetime_.token();
  tagsSlot_->setContent(editor::routeTagChips(form_.tags, showsGeneratorChip(), [this, alive](QStringList next) {
    if (alive) setTags(next);
  }));
}

void RouteFormScreen::setRules(const RuleSwitches& rules) {
  form_.rules = rules;
  rebuildRules();
}

void RouteFormScreen::rebuildRules() {
  if (!rulesSlot_) return;
  const platform::async::AliveToken alive = lifetime_.token();
  rulesSlot_->setContent(editor::routeRuleCards(form_.rules, [this, alive](RuleSwitches next) {
    if (alive) setRules(next);
  }));
}

// Sets the date from code and updates the tile already shown. The tile's own callback in
// rebuildDate() only writes form_, because the tile shows the new date by then.
void RouteFormScreen::setRouteDate(std::optional<QDateTime> date) {
  form_.routeDate = std::move(date);
  if (dateSlot_ && dateSlot_->content())
    if (auto* tile = dateSlot_->content()->findChild<editor::RouteDatePickerTile*>()) tile->setDate(form_.routeDate);
}

void RouteFormScreen::rebuildDate() {
  if (!dateSlot_) return;
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(editor::routeSectionLabel([](const l10n::AppLocalizations& l) { return l.routeDate(); },
                                              QStringLiteral("routeDateLabel")));
  const platform::async::AliveToken alive = lifetime_.token();
  column->addWidget(new editor::RouteDatePickerTile(form_.routeDate, [this, alive](std::optional<QDateTime> date) {
    if (alive) form_.routeDate = std::move(date);
  }));
  dateSlot_->setContent(box);
}

// Serves both callers from code and the map picture's own callback. It moves the position on the
// live picture; a rebuild would replace the picture the user is touching.
void RouteFormScreen::setMapPosition(double x, double y) {
  form_.mapX = x;
  form_.mapY = y;
  if (mapSlot_ && mapSlot_->content())
    if (auto* image = mapSlot_->content()->findChild<editor::RouteMapPositionImage*>())
      image->setPosition(form_.mapX, form_.mapY);
}

QWidget* RouteFormScreen::mapPositionSection(const QString& mapUrl) {
  const platform::async::AliveToken alive = lifetime_.token();
  return editor::routeMapPositionSection(mapUrl, form_.mapX, form_.mapY, [this, alive](double x, double y) {
    if (alive) setMapPosition(x, y);
  });
}

void RouteFormScreen::rebuildMap() {
  if (mapSlot_) mapSlot_->setContent(buildMapSection());
}

void RouteFormScreen::chooseSector(std::optional<walls::WallSector> sector) {
  form_.sector = std::move(sector);
  // An empty sector can mean "none chosen" or "not set yet". The flag tells them apart, so
  // choosing no sector counts as a choice too.
  form_.sectorInitialised = true;
}

// Without sectors the slot is emptied instead of showing a dropdown with nothing to choose.
// Otherwise the chosen sector is passed by its id, so it can be found again in a newly loaded
// list.
void RouteFormScreen::rebuildSector() {
  if (!sectorSlot_) return;
  if (shownSectors_.isEmpty()) {
    sectorSlot_->setContent(nullptr);
    return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  auto* dropdown =
      new outdoor::SectorDropdown(shownSectors_, form_.sector ? std::optional<QString>(form_.sector->id) : std::nullopt,
                                  [this, alive](std::optional<walls::WallSector> chosen) {
                                    if (alive) chooseSector(std::move(chosen));
                                  });
  sectorSlot_->setContent(dropdown);
}

void RouteFormScreen::rebuildVisibility() {
  if (visibilitySlot_) visibilitySlot_->setContent(buildVisibilitySection());
}

void RouteFormScreen::rebuildExtras() {
  if (extrasSlot_) extrasSlot_->setContent(buildExtrasSection());
}

// Replaces the co-authors and makes the section again, unlike updateCoAuthors(), which keeps the
// editor in place. Ids and names are always set together so that the two lists stay in step.
void RouteFormScreen::setCoAuthors(const QStringList& ids, const QStringList& names) {
  form_.coAuthorIds = ids;
  form_.coAuthorNames = names;
  rebuildCoAuthors();
}

void RouteFormScreen::updateCoAuthors(const QStringList& ids, const QStringList& names) {
  form_.coAuthorIds = ids;
  form_.coAuthorNames = names;
  // The editor is empty when the section is absent or its slot holds something else, and then the
  // section is rebuilt. The local variable does not get in the way of editor::CoAuthorsEditor
  // below, because a name in front of :: is looked up among namespaces and types only.
  auto* editor = coAuthorsSlot_ ? qobject_cast<editor::CoAuthorsEditor*>(coAuthorsSlot_->content()) : nullptr;
  if (!editor) {
    rebuildCoAuthors();
    return;
  }
  editor::CoAuthorsEditor::Params p = editor->params();
  p.coAuthorIds = form_.coAuthorIds;
  p.coAuthorNames = form_.coAuthorNames;
  editor->setParams(std::move(p));
}

editor::CoAuthorsEditor* RouteFormScreen::makeCoAuthorsEditor(const QString& ownerId, const QString& ownerName,
                                                              bool editable) {
  const platform::async::AliveToken alive = lifetime_.token();
  editor::CoAuthorsEditor::Params p;
  p.ownerId = ownerId;
  p.ownerName = ownerName;
  p.coAuthorIds = form_.coAuthorIds;
  p.coAuthorNames = form_.coAuthorNames;
  p.maxCoAuthors = kMaxCoAuthors;
  p.editable = editable;
  // Goes to updateCoAuthors(), not setCoAuthors(): the change comes from this editor, which should
  // stay in place while the user works in it.
  p.onChanged = [this, alive](QStringList ids, QStringList names) {
    if (alive) updateCoAuthors(ids, names);
  };
  auto* editor = new editor::CoAuthorsEditor(std::move(p));
  editor->setObjectName(QStringLiteral("routeCoAuthorsEditor"));
  return editor;
}

void RouteFormScreen::rebuildCoAuthors() {
  if (coAuthorsSlot_) coAuthorsSlot_->setContent(buildCoAuthorsSection());
}

// --- saving -------------------------------------------------------------------------------------

void RouteFormScreen::setSaving(bool saving) {
  // Set before the early return, because the destructor relies on saving_ even in a form without a
  // save button. It also has to precede rebuildExtras(), so that the extras are built for the new
  // state.
  saving_ = saving;
  if (!save_) return;
  save_->setBusy(saving);
  const platform::async::AliveToken alive = lifetime_.token();
  if (saving) {
    save_->setOnPressed({});
  } else {
    // The handler is taken away while a save runs, and it checks saving_ again itself, so a save
    // started some other way is not doubled by a press.
    save_->setOnPressed([this, alive] {
      if (alive && !saving_) platform::async::detach(save());
    });
  }
  rebuildExtras();
}

void RouteFormScreen::setError(std::optional<QString> error) {
  // Each change of the name clears the error, so this test spares a new layout for every key typed
  // while no error is shown.
  if (error_ == error) return;
  error_ = std::move(error);
  if (!errorLine_) return;
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  core::relayoutUp(errorLine_);
}

// The name and description are copied as typed, without trimming; the remaining fields come from
// form_.
void RouteFormScreen::fillFields(RouteFormFields& f) const {
  f.name = nameText();
  f.description = descriptionText();
  form_.fill(f);
}

// A name of blanks only, such as three spaces, counts as empty. A good name clears the field's
// error, and a bad one also brings the field into view. Without a name section the text reads as
// empty, so the result is false.
bool RouteFormScreen::validateName() {
  const bool ok = !nameText().trimmed().isEmpty();
  if (nameField_)
    nameField_->setErrorText(ok ? std::nullopt : std::optional<QString>(core::l10nOf(this).commonEnterName()));
  if (!ok && nameField_) core::revealField(nameField_);
  return ok;
}

}  // namespace dorv::routes
