/*
 * Builds the page on which an organizer edits one boulder: its photos and marked holds, name,
 * grade, description, co-authors, tags, rules and map position. Input in the widgets goes to the
 * shared BoulderEditModel; the model's onChanged leads to modelChanged, which compares what is
 * shown with what the model holds and renews the sections that differ. Picking, cropping,
 * landscape editing and closing are coroutines, which test a lifetime token after their waits
 * because the page may be gone by then. The constructor makes empty slots first, then hooks up the
 * model, and fills the slots last. openBoulderEditSheet pushes the page and waits until it is
 * closed.
 */
#include "features/competitions/presentation/organizer/boulder_edit_sheet.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/io/download.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/form_page.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/domain/competition_text_limits.h"
#include "features/competitions/presentation/organizer/competition_grade_selector.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/async/worker.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_settings.h"

namespace dorv::competitions {

using platform::async::Task;
using routes::HoldToolChoice;
using routes::RoutePoint;

namespace {

constexpr int kSheetEmptyPhotoHeight = 220;
constexpr int kSheetEmptyPhotoIcon = 48;
constexpr int kSheetStatusIcon = 16;
constexpr int kSheetMaxCoAuthors = 3;

// Reads the file through runOnWorker, so that a large photo does not hold up the user interface. A
// file that cannot be opened becomes an exception rather than an empty array, so cropCurrent can
// report it instead of trying to crop nothing.
Task<QByteArray> readBoulderPhotoFile(QString path) {
  Task<QByteArray> reading = platform::async::runOnWorker([path = std::move(path)] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
    return file.readAll();
  });
  QByteArray bytes = co_await reading;
  co_return bytes;
}

// The address is taken by value and the client is a local, so both live in the coroutine's frame
// until the awaited download has ended.
Task<QByteArray> downloadBoulderPhoto(QString url) {
  platform::device::NetworkHttpClient http;
  Task<QByteArray> downloading = core::downloadBytes(http, QUrl(url));
  QByteArray bytes = co_await downloading;
  co_return bytes;
}

// One digit for each rule, in the order no matching, all feet, campus: with the first and last
// switched on the key is "101". modelChanged compares it with shownRules_ to see whether the rule
// cards are out of date.
QString boulderRulesKey(const BoulderEditModel& m) {
  return QStringLiteral("%1%2%3").arg(int(m.noMatching())).arg(int(m.allFeet())).arg(int(m.campus()));
}

QString boulderMapKey(const BoulderEditModel& m) {
  return QStringLiteral("%1,%2").arg(m.mapX() ? QString::number(*m.mapX(), 'g', 17) : QStringLiteral("-"),
                                     m.mapY() ? QString::number(*m.mapY(), 'g', 17) : QStringLiteral("-"));
}

}  // namespace

// The model is held by a shared pointer because done() keeps its own hold on it while saving, and
// may then outlast the page.
BoulderEditSheet::BoulderEditSheet(BoulderEditInputs inputs, QWidget* parent)
    : ConsumerWidget(parent),
      model_(std::make_shared<BoulderEditModel>(std::move(inputs), platform::async::defaultScheduler())) {
  setObjectName(QStringLiteral("boulderEditSheet"));
  setAutoFillBackground(true);
  // Callbacks below carry this token and test it before they touch the page. The destructor ends
  // the lifetime, so a late call does nothing.
  const platform::async::AliveToken alive = lifetime_.token();
  controller_ = new routes::editor::PhotoRouteEditorController(this);
  controller_->onOpenLandscape = [this, alive] {
    if (alive) platform::async::detach(openLandscape());
  };

  frame_ = new core::FormPageFrame([](const l10n::AppLocalizations& l) { return l.compAddBoulder(); },
                                   QStringLiteral("boulderEdit"), QMargins(20, 8, 20, 24));
  barActions_ = new QWidget;
  barActions_->setObjectName(QStringLiteral("boulderEditBarActions"));
  auto* barRow = new QHBoxLayout(barActions_);
  barRow->setContentsMargins(0, 0, 0, 0);
  frame_->bar()->setActions({barActions_});
  QVBoxLayout* column = frame_->column();
  column->setSpacing(0);

  // 1. Photos and holds.
  photos_ = new routes::editor::SectionSlot(QStringLiteral("boulderPhotosSection"));
  column->addWidget(photos_);

  // 2. The name, with the random name at its end.
  column->addSpacing(20);
  core::DorvFormField* nameField = core::labelledField(
      &name_, QStringLiteral("boulderNameInput"), [](const l10n::AppLocalizations& l) { return l.routeName(); },
      [](const l10n::AppLocalizations& l) { return l.routeNameHint(); });
  // The limit is set before the text, so a longer stored name is shown cut to the limit.
  name_->setMaxLength(kBoulderNameMaxLength);
  // Filled before textChanged is connected; otherwise the first fill would reach the model as if
  // the user had typed it.
  name_->setText(model_->name());
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setName(text); });
  auto* random = new routes::editor::RandomNameButton(name_, {}, name_);
  random->setObjectName(QStringLiteral("boulderRandomName"));
  randomName_ = random;
  // Keeps the typed text from running under the random name button, which lies on top of the
  // field.
  name_->setTextMargins(0, 0, routes::editor::RandomNameButton::kSide, 0);
  // The button is a child of the field and in no layout, so eventFilter has to place it whenever
  // the field is shown or resized.
  name_->installEventFilter(this);
  column->addWidget(nameField);

  // 3. The grade.
  column->addSpacing(16);
  grade_ = new CompetitionGradeSelector(model_->grade(), [this, alive](const QString& g) {
    if (alive) model_->setGrade(g);
  });
  grade_->setObjectName(QStringLiteral("boulderGradeSelector"));
  column->addWidget(grade_);

  // 4. The description.
  column->addSpacing(16);
  column->addWidget(core::labelledArea(
      &description_, QStringLiteral("boulderDescriptionInput"),
      [](const l10n::AppLocalizations& l) { return l.routeDescription(); },
      [](const l10n::AppLocalizations& l) { return l.routeDescriptionHint(); }, 3));
  description_->setMaxLength(kBoulderDescriptionMaxLength);
  description_->setPlainText(model_->description());
  // QPlainTextEdit's textChanged carries no text, so the whole description is read back from the
  // field.
  connect(description_, &QPlainTextEdit::textChanged, this,
          [this] { model_->setDescription(description_->toPlainText()); });

  // 5. Co-authors, when the competition has a creator.
  column->addSpacing(16);
  // Without a creator no slot is made. rebuildCoAuthors, modelChanged and the language handler
  // test the pointer before they use it.
  if (!model_->inputs().creatorId.isEmpty()) {
    coAuthorsSlot_ = new routes::editor::SectionSlot(QStringLiteral("boulderCoAuthorsSection"));
    column->addWidget(coAuthorsSlot_);
    column->addSpacing(16);
  }

  // 6. Tags; 7 to 9. The rules.
  tagsSlot_ = new routes::editor::SectionSlot(QStringLiteral("boulderTagsSlot"));
  column->addWidget(tagsSlot_);
  column->addSpacing(10);
  rulesSlot_ = new routes::editor::SectionSlot(QStringLiteral("boulderRulesSlot"));
  column->addWidget(rulesSlot_);

  // 10. The start position on the competition's map.
  column->addSpacing(16);
  // Like the co-authors, this section exists only when there is something to base it on;
  // rebuildMap and modelChanged check mapSlot_ for that reason.
  if (model_->inputs().mapUrl) {
    mapSlot_ = new routes::editor::SectionSlot(QStringLiteral("boulderMapSlot"));
    column->addWidget(mapSlot_);
  }

  // 11. The save status; 12. Done.
  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("boulderSaveStatus"));
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(6);
  statusRow->addStretch(1);
  statusIcon_ = new core::MaterialIcon(QStringLiteral("cloud_done"), kSheetStatusIcon, QColor());
  statusIcon_->setObjectName(QStringLiteral("boulderSaveStatusIcon"));
  statusRow->addWidget(statusIcon_);
  statusText_ = new QLabel;
  statusText_->setObjectName(QStringLiteral("boulderSaveStatusText"));
  statusText_->setTextFormat(Qt::PlainText);
  QFont sf = statusText_->font();
  sf.setPixelSize(12);
  statusText_->setFont(sf);
  statusRow->addWidget(statusText_);
  statusRow->addStretch(1);
  column->addWidget(status);
  column->addSpacing(8);
  done_ = core::makeThemedFilledButton(QString(), QString(), 12, 16, 14, nullptr, QStringLiteral("boulderDone"));
  QFont df = done_->font();
  df.setWeight(QFont::Bold);
  done_->setFont(df);
  core::bindText(done_, [](const l10n::AppLocalizations& l) { return l.compBoulderDone(); });
  connect(done_, &QPushButton::clicked, this, [this, alive] {
    if (alive) platform::async::detach(done());
  });
  column->addWidget(done_);
  column->addStretch(1);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(frame_);

  // Hooked up only now because modelChanged uses name_, grade_ and the status widgets without
  // testing them for null, so they have to exist before the first call.
  model_->onChanged = [this, alive] {
    if (alive) modelChanged();
  };
  // A finished save leaves the edited values as they are, so only the status line is renewed.
  model_->onSaved = [this, alive] {
    if (alive) refreshStatus();
  };
  model_->onRenameScan = [this, alive](const QString& file, const QString& url) {
    if (alive) controller_->renameScan(file, url);
  };

  // The first fill of the slots made above; later ones come from modelChanged or a change of
  // language. The calls for co-authors and map return at once when their slot was not made.
  rebuildPhotos();
  rebuildCoAuthors();
  rebuildTags();
  rebuildRules();
  rebuildMap();
  refreshStatus();
  core::onLanguageChange(this, [this] {
    // The sections made of the route form's parts take their texts when they are made.
    shownPhotos_.clear();
    // The key cleared just before cannot equal a real one, which contains bars, so the section is
    // made again instead of taking the early return. editorKey_ is left alone, so the photo editor
    // itself is carried over into the new section.
    rebuildPhotos();
    rebuildTags();
    rebuildRules();
    rebuildMap();
    if (coAuthorsSlot_) {
      // Emptied first, because rebuildCoAuthors only swaps ids and names in an editor it finds
      // there, and the hint would stay in the old language.
      coAuthorsSlot_->setContent(nullptr);
      rebuildCoAuthors();
    }
    refreshStatus();
  });
  // The page fills its own background from the palette, and the status colours are set by hand, so
  // neither would follow the theme without this.
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
    refreshStatus();
  });
}

// The lifetime ends before the model is disposed of, so nothing the model reports during its last
// write can call back into a page that is being destroyed.
BoulderEditSheet::~BoulderEditSheet() {
  lifetime_.end();
  // A change still waiting for its timer is written now; a save under way finishes on its own.
  model_->dispose();
}

// Puts the random name button 6 pixels from the field's right edge and centres it vertically. In a
// field 300 wide and 48 high, a 36 by 36 button lands at x 258, y 6. The event is passed on
// afterwards, so the field still handles it itself.
bool BoulderEditSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == name_ && randomName_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    const QSize side = randomName_->sizeHint();
    randomName_->setGeometry(name_->width() - side.width() - 6, (name_->height() - side.height()) / 2, side.width(),
                             side.height());
  }
  return ConsumerWidget::eventFilter(watched, event);
}

// May run repeatedly, but the chip is asked for once, as soon as there is a container to read
// from. The flag is set before the provider is read, so a provider without a chip factory is not
// asked again either.
void BoulderEditSheet::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container() || moduleChipAsked_) return;
  moduleChipAsked_ = true;
  if (const auto makeChip = ref.read(routes::editor::holdDetectionProvider).makeModuleChip) {
    QWidget* chip = makeChip();
    // The cast relies on the constructor having given barActions_ a QHBoxLayout; another kind of
    // layout there would make it invalid. Adding the chip to the layout also makes it a child of
    // barActions_.
    static_cast<QHBoxLayout*>(barActions_->layout())->insertWidget(0, chip, 0, Qt::AlignVCenter);
  }
}

// Brings the page in line with the model after a change from any source, including the page's own
// widgets. Each section is compared first, so that typing a name, for instance, does not replace
// the tag chips or the map. rebuildPhotos is called without a test because it makes its own.
void BoulderEditSheet::modelChanged() {
  rebuildPhotos();
  refreshTools();
  if (shownTags_ != model_->tags()) rebuildTags();
  if (shownRules_ != boulderRulesKey(*model_)) rebuildRules();
  if (mapSlot_ && shownMap_ != boulderMapKey(*model_)) rebuildMap();
  if (coAuthorsSlot_ && shownCoIds_ != model_->coAuthorIds()) rebuildCoAuthors();
  // When the change came from typing, both texts are already equal and the field is left alone.
  // Setting the text regardless would throw the cursor to the end at each keystroke.
  if (name_->text() != model_->name()) name_->setText(model_->name());
  // An unset grade counts as an empty string here, so no grade in the model matches an empty
  // selector.
  if (grade_->grade() != model_->grade().value_or(QString())) grade_->setGrade(model_->grade());
  refreshStatus();
}

// ----- photos and holds

QWidget* BoulderEditSheet::photolessBox() {
  const platform::async::AliveToken alive = lifetime_.token();
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(0);
  auto* icon =
      new core::MaterialIcon(QStringLiteral("add_a_photo"), kSheetEmptyPhotoIcon, core::AppColorsX::col(this).accent);
  // The icon was given a fixed colour when it was made, so it has to be coloured again when the
  // theme changes.
  core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).accent); });
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  QLabel* title = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("boulderPhotoTheRoute"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  core::bindText(title, [](const l10n::AppLocalizations& l) { return l.compPhotoTheRoute(); });
  column->addWidget(title);
  column->addSpacing(4);
  QLabel* note = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  note->setObjectName(QStringLiteral("boulderPhotoRequired"));
  note->setAlignment(Qt::AlignCenter);
  core::bindText(note, [](const l10n::AppLocalizations& l) { return l.compPhotoRequired(); });
  column->addWidget(note);
  // The whole box acts as the add button, because the row with the usual photo buttons exists only
  // once there is a photo.
  auto* box = new core::OutlinedTapBox(inner, [this, alive] {
    if (alive) platform::async::detach(pickPhoto());
  });
  box->setObjectName(QStringLiteral("boulderAddFirstPhoto"));
  box->setFixedHeight(kSheetEmptyPhotoHeight);
  return box;
}

// Hands the photo lists to the controller on every call, then takes one of three ways: with an
// unchanged key only holds and tool are passed on; without photos the empty box is shown;
// otherwise the section is built anew around the current photo.
void BoulderEditSheet::rebuildPhotos() {
  controller_->setPhotos(model_->controllerFiles(), model_->controllerUrls());
  // What the section shows; it is made again only when that changes (the holds and the tool go to
  // the shown editor and choosers directly).
  const QString key = QStringLiteral("%1|%2|%3")
                          .arg(model_->totalPhotos())
                          .arg(model_->photoIndex())
                          .arg(model_->editorKeyAt(model_->photoIndex()));
  if (key == shownPhotos_) {
    refreshEditorParams();
    return;
  }
  shownPhotos_ = key;
  if (model_->totalPhotos() == 0) {
    // These point into the content about to be replaced. Clearing them first makes rebuildSticky
    // remove the floating tools, and keeps refreshTools and refreshEditorParams off widgets that
    // are no longer shown.
    editor_ = nullptr;
    types_ = nullptr;
    toolBar_ = nullptr;
    editorKey_.clear();
    photos_->setContent(photolessBox());
    rebuildSticky();
    core::relayoutUp(photos_);
    return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(0);
  types_ = makeTypeChooser(false);
  types_->setObjectName(QStringLiteral("boulderHoldTypes"));
  column->addWidget(types_);
  column->addSpacing(8);

  const int index = model_->photoIndex();
  const QString editorKey = model_->editorKeyAt(index);
  // The editor survives a rebuild when its picture is the same, for example when another photo was
  // added or removed but this one is still shown. Adding it to the new column below moves it out
  // of the old content before setContent replaces that; the order matters.
  if (editor_ && editorKey_ == editorKey) {
    // The same picture (perhaps now under its uploaded address): its editor stays as it is.
    refreshEditorParams();
  } else {
    routes::editor::PhotoRouteEditor::Params params;
    // Either the file or the address is set, never both; a local file is preferred.
    if (const std::optional<QString> file = model_->shownFileAt(index))
      params.file = file;
    else
      params.imageUrl = model_->shownUrlAt(index);
    params.controller = controller_;
    params.points = model_->currentPoints();
    params.markWith(model_->tools());
    params.onCrop = [this, alive]() -> Task<void> {
      if (!alive) co_return;
      Task<void> cropping = cropCurrent();
      co_await cropping;
    };
    // Holds are not part of the section's key, so a change that touches only them comes back
    // through modelChanged to refreshEditorParams and does not rebuild the section under the
    // user's finger.
    params.onChanged = [this, alive](QList<RoutePoint> next) {
      if (alive) model_->applyPointsForCurrentPhoto(next);
    };
    // sticky_ is looked up at the time of the call, since the floating tools are made only after
    // the editor, by rebuildSticky. Without them nothing is covered and the answer is empty.
    params.coveredDownTo = [this, alive]() -> std::optional<int> {
      if (!alive || !sticky_) return std::nullopt;
      return sticky_->coveredDownTo();
    };
    editorKey_ = editorKey;
    editor_ = new routes::editor::PhotoRouteEditor(std::move(params));
    editor_->setObjectName(QStringLiteral("boulderPhotoEditor"));
  }
  column->addWidget(editor_);
  column->addSpacing(10);

  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  auto* add = new routes::editor::PhotoActionButton(QStringLiteral("add_photo_alternate"), l.addPhoto(),
                                                    model_->mayAddPhoto() ? std::function<void()>([this, alive] {
                                                      if (alive) platform::async::detach(pickPhoto());
                                                    })
                                                                          : std::function<void()>(),
                                                    core::AppColorsX::col(this).accent);
  add->setObjectName(QStringLiteral("boulderAddPhotoButton"));
  actions->addWidget(add);
  toolBar_ = makeToolBar(true);
  toolBar_->setObjectName(QStringLiteral("boulderHoldToolBar"));
  actions->addWidget(toolBar_, 1);
  auto* remove = new routes::editor::PhotoActionButton(
      QStringLiteral("delete_outline"), l.compRemovePhoto(),
      [this, alive] {
        if (alive) removeCurrentPhoto();
      },
      QColor::fromRgba(kCompRed));
  remove->setObjectName(QStringLiteral("boulderRemovePhotoButton"));
  actions->addWidget(remove);
  column->addLayout(actions);

  // Choosing another photo changes the index in the section's key, so the section is made again
  // with that photo's editor.
  auto* photoRow = new routes::editor::HoldPhotoRow({model_->totalPhotos(), index,
                                                     [this, alive](int i) {
                                                       if (alive) model_->setPhotoIndex(i);
                                                     },
                                                     controller_});
  photoRow->setObjectName(QStringLiteral("boulderPhotoRow"));
  column->addWidget(photoRow);
  auto* status = new routes::editor::HoldEditorStatus(controller_);
  status->setObjectName(QStringLiteral("boulderHoldStatus"));
  column->addWidget(status);
  if (!model_->mayAddPhoto()) {
    column->addSpacing(6);
    QLabel* note = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
    note->setObjectName(QStringLiteral("boulderMaxPhotosNote"));
    note->setAlignment(Qt::AlignCenter);
    core::bindText(note, [](const l10n::AppLocalizations& l) { return l.compMaxPhotos(); });
    column->addWidget(note);
  }
  photos_->setContent(box);
  // The type chooser and tool bar are new widgets now, so the floating tools must be anchored to
  // them instead of the previous ones.
  rebuildSticky();
  core::relayoutUp(photos_);
}

// Starts from the editor's present parameters and replaces only holds and tool, so picture,
// controller and callbacks stay as rebuildPhotos set them.
void BoulderEditSheet::refreshEditorParams() {
  if (!editor_) return;
  routes::editor::PhotoRouteEditor::Params params = editor_->params();
  params.points = model_->currentPoints();
  params.markWith(model_->tools());
  editor_->setParams(std::move(params));
}

// Used for the chooser in the page and for the filled one in the floating tools. The choice itself
// is kept in the model, and refreshTools shows it in both.
routes::editor::HoldTypeSelector* BoulderEditSheet::makeTypeChooser(bool filled) {
  const platform::async::AliveToken alive = lifetime_.token();
  return new routes::editor::HoldTypeSelector({model_->tools().type,
                                               [this, alive](routes::HoldType type) {
                                                 if (alive) model_->setTools(model_->tools().withType(type));
                                               },
                                               false, filled});
}

// Each callback starts from the model's tools at the moment of the tap, not from those at
// creation. If the hold type was changed in between, picking a size therefore keeps the new type.
routes::editor::HoldToolBar* BoulderEditSheet::makeToolBar(bool boxed) {
  const platform::async::AliveToken alive = lifetime_.token();
  routes::editor::HoldToolBar::Params p;
  p.controller = controller_;
  p.tool = model_->tools();
  p.onSize = [this, alive](routes::HoldMarkerSize size) {
    if (alive) model_->setTools(model_->tools().withSize(size));
  };
  p.onLasso = [this, alive] {
    if (alive) model_->setTools(model_->tools().withLasso());
  };
  p.onLoupe = [this, alive] {
    if (alive) model_->setTools(model_->tools().withLoupe());
  };
  p.boxed = boxed;
  return new routes::editor::HoldToolBar(std::move(p));
}

// The floating tools exist only while there is a photo with its chooser and tool bar in the page.
// They get their own copies of both, because the originals have to stay in the page as anchors.
void BoulderEditSheet::rebuildSticky() {
  if (!types_ || !toolBar_ || model_->totalPhotos() == 0) {
    delete sticky_;
    sticky_ = nullptr;
    return;
  }
  routes::editor::StickyHoldTools::Params p;
  p.scroll = frame_->scroll();
  p.typesAnchor = types_;
  p.toolsAnchor = toolBar_;
  // The height of the page's bar, so the tools stop below it rather than behind it.
  p.topLine = frame_->bar()->sizeHint().height();
  // Lines the tools up with the content, 12 pixels further in: a left margin of 20 gives 32.
  p.sideInset = frame_->column()->contentsMargins().left() + 12;
  routes::editor::HoldTypeSelector* chooser = makeTypeChooser(true);
  chooser->setObjectName(QStringLiteral("boulderStickyHoldTypes"));
  routes::editor::HoldToolBar* bar = makeToolBar(false);
  bar->setObjectName(QStringLiteral("boulderStickyHoldToolBar"));
  p.typeChooser = chooser;
  p.toolBar = bar;
  // An existing instance is given new parameters instead of being replaced, so coverChanged is
  // connected once for each instance and not again at every rebuild.
  if (sticky_) {
    sticky_->setParams(std::move(p));
  } else {
    sticky_ = new routes::editor::StickyHoldTools(std::move(p), frame_);
    sticky_->setObjectName(QStringLiteral("boulderStickyTools"));
    connect(sticky_, &routes::editor::StickyHoldTools::coverChanged, this, [this] {
      if (editor_) editor_->keepButtonsInView();
    });
  }
}

// Shows the model's tool choice in the page's chooser and bar and in their floating copies, so a
// tap in one pair is seen in the other. A widget that already shows the choice is skipped.
void BoulderEditSheet::refreshTools() {
  const HoldToolChoice& tool = model_->tools();
  const auto typeParams = [&tool](routes::editor::HoldTypeSelector* chooser) {
    routes::editor::HoldTypeSelector::Params p = chooser->params();
    if (p.type == tool.type) return;
    p.type = tool.type;
    chooser->setParams(std::move(p));
  };
  const auto barParams = [&tool](routes::editor::HoldToolBar* bar) {
    routes::editor::HoldToolBar::Params p = bar->params();
    if (p.tool == tool) return;
    p.tool = tool;
    bar->setParams(std::move(p));
  };
  if (types_) typeParams(types_);
  if (toolBar_) barParams(toolBar_);
  if (sticky_) {
    // The floating tools hand their parts back as more general pointers; the cast gives null for a
    // part of another type, which is then left out.
    if (auto* chooser = qobject_cast<routes::editor::HoldTypeSelector*>(sticky_->params().typeChooser))
      typeParams(chooser);
    if (auto* bar = qobject_cast<routes::editor::HoldToolBar*>(sticky_->params().toolBar)) barParams(bar);
  }
}

// Does nothing at the photo limit or when the picker is closed without a choice. The landscape
// editor's wish for another photo also ends up here.
Task<void> BoulderEditSheet::pickPhoto() {
  if (!model_->mayAddPhoto()) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  Task<std::optional<platform::device::PickedImage>> picking = routes::editor::pickRoutePhoto(this);
  const std::optional<platform::device::PickedImage> picked = co_await picking;
  if (!alive || !picked) co_return;
  model_->addPhotoFile(picked->path);
}

void BoulderEditSheet::removeCurrentPhoto() { model_->removeCurrentPhoto(); }

// Loads the current photo's bytes, lets the user choose a rectangle, writes the cropped JPEG to a
// file and gives the model that file with the rectangle. The page may close during any of these
// waits, hence the repeated token tests.
Task<void> BoulderEditSheet::cropCurrent() {
  if (model_->totalPhotos() == 0) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  // Index and key are noted before the first wait, since the photos can change while the bytes
  // load or the crop is being chosen. The key is compared again before the crop is applied.
  const int index = model_->photoIndex();
  const QString keyBefore = model_->editorKeyAt(index);
  try {
    QByteArray bytes;
    if (const std::optional<QString> file = model_->shownFileAt(index)) {
      Task<QByteArray> reading = readBoulderPhotoFile(*file);
      bytes = co_await reading;
    } else {
      // The index is used unshifted, which relies on a photo without a local file having the same
      // place in existingUrls as among all photos.
      Task<QByteArray> downloading = downloadBoulderPhoto(model_->existingUrls().at(index));
      bytes = co_await downloading;
    }
    if (!alive) co_return;
    routes::editor::PhotoCropRequest request;
    request.photo = bytes;
    request.holds = model_->points();
    request.photoIndex = index;
    Task<std::optional<routes::CropRect>> choosing = routes::editor::openPhotoCrop(this, std::move(request));
    const std::optional<routes::CropRect> rect = co_await choosing;
    // A rectangle over the whole photo would change nothing, so it is treated like a cancelled
    // crop and no new file is written.
    if (!alive || !rect || rect->coversWholePhoto()) co_return;
    Task<QByteArray> cropping = routes::editor::cropPhotoJpeg(bytes, *rect);
    const QByteArray jpeg = co_await cropping;
    if (!alive) co_return;
    const platform::device::SystemDirectories directories;
    // The model takes photos as file paths, so the cropped bytes have to become a file first.
    const QString path = core::fileFromBytes(jpeg, directories);
    // Another picture is at this place now (the photo was removed meanwhile): the crop is dropped.
    if (model_->editorKeyAt(index) != keyBefore) co_return;
    model_->applyCrop(index, *rect, path);
  } catch (...) {
    // A failed read, download, crop or write ends here. applyCrop comes last, so after any of
    // these the model still has the photo and holds it had before.
    if (alive) core::showDorvNote(this, core::l10nOf(this).cropFailed(), {.error = true});
  }
}

Task<void> BoulderEditSheet::openLandscape() {
  if (model_->totalPhotos() == 0) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  QList<routes::LandscapePhoto> photos;
  // Gathers the photos in the model's order, so that the index passed in and the one returned mean
  // the same photo on both sides. Each entry has a file or an address, not both.
  for (int i = 0; i < model_->totalPhotos(); ++i) {
    if (const std::optional<QString> file = model_->shownFileAt(i))
      photos.append({file, std::nullopt});
    else
      photos.append({std::nullopt, model_->shownUrlAt(i)});
  }
  Task<std::optional<routes::LandscapeResult>> editing =
      routes::editor::openLandscapeHoldEditor(this, photos, model_->photoIndex(), model_->points(), model_->tools());
  const std::optional<routes::LandscapeResult> result = co_await editing;
  if (!alive || !result) co_return;
  // Applied before a further photo is picked, so the holds marked in landscape are in the model
  // even if the user then leaves the picker without a choice.
  model_->applyLandscape(result->points, result->index);
  if (result->addPhoto) co_await pickPhoto();
}

// ----- the other sections

void BoulderEditSheet::rebuildTags() {
  // Remembers what the chips are about to show; modelChanged makes them again only when the
  // model's tags differ from this.
  shownTags_ = model_->tags();
  const platform::async::AliveToken alive = lifetime_.token();
  tagsSlot_->setContent(routes::editor::routeTagChips(model_->tags(), false, [this, alive](QStringList next) {
    if (alive) model_->setTags(next);
  }));
}

void BoulderEditSheet::rebuildRules() {
  shownRules_ = boulderRulesKey(*model_);
  const platform::async::AliveToken alive = lifetime_.token();
  routes::RuleSwitches rules;
  rules.noMatching = model_->noMatching();
  rules.feet = {model_->allFeet(), model_->campus()};
  rulesSlot_->setContent(routes::editor::routeRuleCards(rules, [this, alive](routes::RuleSwitches next) {
    if (!alive) return;
    // Only a switch that differs from the model is written, so flipping one rule does not report
    // the other two as edited. Each test reads the model anew, after the setters before it have
    // run.
    if (next.noMatching != model_->noMatching()) model_->setNoMatching(next.noMatching);
    if (next.feet.allFeet != model_->allFeet()) model_->setAllFeet(next.feet.allFeet);
    if (next.feet.campus != model_->campus()) model_->setCampus(next.feet.campus);
  }));
}

// Notes the key of the position being shown before the section is made. When the user picks a
// point, the model's key no longer matches shownMap_, and modelChanged brings the section up to
// date.
void BoulderEditSheet::rebuildMap() {
  if (!mapSlot_ || !model_->inputs().mapUrl) return;
  shownMap_ = boulderMapKey(*model_);
  const platform::async::AliveToken alive = lifetime_.token();
  mapSlot_->setContent(routes::editor::routeMapPositionSection(*model_->inputs().mapUrl, model_->mapX(), model_->mapY(),
                                                               [this, alive](double x, double y) {
                                                                 if (alive) model_->setMapPosition(x, y);
                                                               }));
}

// Works in two ways: an editor already in the slot gets new ids and names and is otherwise kept,
// while an empty slot gets a new editor with owner, limit and hint.
void BoulderEditSheet::rebuildCoAuthors() {
  if (!coAuthorsSlot_) return;
  shownCoIds_ = model_->coAuthorIds();
  if (auto* shown = qobject_cast<routes::editor::CoAuthorsEditor*>(coAuthorsSlot_->content())) {
    routes::editor::CoAuthorsEditor::Params p = shown->params();
    p.coAuthorIds = model_->coAuthorIds();
    p.coAuthorNames = model_->coAuthorNames();
    shown->setParams(std::move(p));
    return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  routes::editor::CoAuthorsEditor::Params p;
  p.ownerId = model_->inputs().creatorId;
  p.ownerName = model_->inputs().creatorName;
  p.coAuthorIds = model_->coAuthorIds();
  p.coAuthorNames = model_->coAuthorNames();
  p.maxCoAuthors = kSheetMaxCoAuthors;
  p.editable = true;
  p.usePersonPicker = true;
  p.info = core::l10nOf(this).compBoulderCoAuthorsHint();
  p.onChanged = [this, alive](QStringList ids, QStringList names) {
    if (alive) model_->setCoAuthors(ids, names);
  };
  auto* editor = new routes::editor::CoAuthorsEditor(std::move(p));
  editor->setObjectName(QStringLiteral("boulderCoAuthorsEditor"));
  coAuthorsSlot_->setContent(editor);
}

void BoulderEditSheet::refreshStatus() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors& c = core::AppColorsX::col(this);
  // The starting icon and colour serve both the saved and the unfinished state, which differ only
  // in their text; failed and saving replace the icon.
  QString icon = QStringLiteral("cloud_done");
  QColor iconColour = c.textMuted;
  QString text;
  switch (model_->status()) {
    case BoulderEditModel::SaveStatus::failed:
      icon = QStringLiteral("cloud_off");
      iconColour = QColor::fromRgba(kCompRed);
      text = l.compDraftSaveFailed();
      break;
    case BoulderEditModel::SaveStatus::saving:
      icon = QStringLiteral("cloud_upload");
      text = l.compSaving();
      break;
    case BoulderEditModel::SaveStatus::unfinished:
      text = l.compBoulderUnfinished();
      break;
    case BoulderEditModel::SaveStatus::saved:
      text = l.compDraftSaved();
      break;
  }
  statusIcon_->setText(icon);
  statusIcon_->setColor(iconColour);
  // Amber depends on the boulder being incomplete, not on the status shown: an incomplete boulder
  // has amber text even while it is being saved. After a failure the text keeps the usual colour
  // and the red icon gives the warning.
  const bool amber = model_->incomplete() && !model_->failed();
  QPalette pal = statusText_->palette();
  pal.setColor(QPalette::WindowText,
               amber ? QColor::fromRgba(core::AppColorsX::isDark(this) ? kCompAmber : kBoulderSheetAmberOnLight)
                     : c.textSecondary);
  statusText_->setPalette(pal);
  statusText_->setText(text);
}

// ----- closing

Task<void> BoulderEditSheet::done() {
  // Stops a further tap on the button while a closing is already under way, so the page is not
  // popped twice.
  if (!model_->beginClosing()) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  // A hold of its own on the model, so that it stays alive until saveNow is through even if the
  // page is destroyed meanwhile.
  const std::shared_ptr<BoulderEditModel> model = model_;
  Task<void> saving = model->saveNow();
  co_await saving;
  if (!alive) co_return;
  platform::router::Router* router = platform::router::Router::of(this);
  platform::router::Navigator* root = router ? router->rootNavigator() : nullptr;
  // Popping removes whatever is on top. If another page was opened over this one during the save,
  // that page would be closed instead, so the test comes first.
  if (root && root->topPage() == this) {
    root->pop();
    co_return;
  }
  // The page stays open after all, so the closing is taken back and the button can be used again.
  model->cancelClosing();
}

// Finishes when the page is closed, so a caller can wait for it and then renew its own view.
// Without a router or root navigator it returns at once and nothing is opened.
Task<void> openBoulderEditSheet(QWidget* context, BoulderEditInputs inputs) {
  platform::router::Router* router = platform::router::Router::of(context);
  if (!router || !router->rootNavigator()) co_return;
  auto* sheet = new BoulderEditSheet(std::move(inputs));
  const platform::async::Completer<void> closed;
  router->rootNavigator()->pushPage(sheet,
                                    core::dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations()),
                                    [closed](const std::any&) { closed.tryComplete(); });
  // Covers a page that is destroyed without the navigator reporting a result; otherwise the caller
  // would wait forever. Both ways may occur for one page, which is why each uses tryComplete.
  QObject::connect(sheet, &QObject::destroyed, [closed] { closed.tryComplete(); });
  Task<void> waiting = closed.future();
  co_await waiting;
}

}  // namespace dorv::competitions
