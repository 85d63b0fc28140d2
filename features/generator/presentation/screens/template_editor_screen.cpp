/*
 * Runs the page on which one wall template is edited step by step: it loads or creates the
 * template, shows the current step and hands gestures to TemplateEditorModel, which holds the
 * data. The first refresh creates the model in start; later ones follow the user, the wall and the
 * permission, and buildEditor runs once a template is loaded. From then on each updated signal of
 * the model leads to refreshView, which brings bar, canvas and panel in line. Work that waits
 * holds a token of lifetime_ and checks it before it touches the screen again.
 */
#include "features/generator/presentation/screens/template_editor_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/io/photo_picker.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/gallery_source_sheet.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "core/utils/text_cut.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/generator_style.h"
#include "features/generator/presentation/generator_texts.h"
#include "features/generator/presentation/screens/template_editor_widgets.h"
#include "features/generator/presentation/widgets/template_overlay_painter.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/device/haptics.h"
#include "platform/device/image_picker.h"
#include "platform/router/router.h"
#include "platform/storage/storage.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"

namespace dorv::generator {

using l10n::AppLocalizations;
using platform::async::AliveToken;
using platform::async::Task;

// Names the chips of the step bar and the forward buttons. The switch has no default, so a
// compiler can warn when a new step lacks its text; a number outside the enum gives an empty
// string.
QString TemplateStepX::labelOf(TemplateStep step, const AppLocalizations& l) {
  switch (step) {
    case TemplateStep::info:
      return l.tedStepInfo();
    case TemplateStep::photo:
      return l.tedStepPhoto();
    case TemplateStep::sections:
      return l.tedStepSections();
    case TemplateStep::reach:
      return l.tedStepReach();
    case TemplateStep::holds:
      return l.tedStepHolds();
    case TemplateStep::zones:
      return l.tedStepZones();
    case TemplateStep::easyHolds:
      return l.tedStepEasy();
    case TemplateStep::hardHolds:
      return l.tedStepHard();
  }
  return {};
}

namespace {

// The share of amber in the banner's colour; the page's background makes up the rest.
constexpr double kBannerOpacity = 0.14;
// The part of the screen's height that the bottom panel may take, about 336 of 800 pixels. Taller
// content scrolls inside it, and the canvas keeps the rest.
constexpr double kPanelMaxShare = 0.42;
constexpr int kChipScrollMs = 220;

// What the template still lacks, for telling when the zones status is built again.
QString gapsKey(const WallTemplate& t) {
  // The leading bar sets the gaps apart from the text before them in the panel's key: gaps
  // numbered 0 and 2 give "|02", and a template without gaps gives "|" alone.
  QString key = QStringLiteral("|");
  for (const TemplateGap gap : t.missing()) key += QString::number(int(gap));
  return key;
}

// What the sections and reach panels show, for telling when to build them again.
QString profileKey(const WallTemplate& t) {
  // A wall with bounds 0.2 and 0.8, one section of 4 at 10 degrees and a radius of 0.18 gives
  // "0.2,0.8,4@10;0.18". Numbers are written with six significant digits, so a smaller change
  // builds nothing again. The reach's x and y are left out, as no panel shows them.
  QString key;
  for (const double b : t.bounds) key += QString::number(b) + QLatin1Char(',');
  for (const WallSection& s : t.sections)
    key += QString::number(s.length) + QLatin1Char('@') + QString::number(s.angleDeg) + QLatin1Char(';');
  return key + QString::number(t.reach.r);
}

}  // namespace

// ---- The screen ----

TemplateEditorScreen::TemplateEditorScreen(QString wallId, std::optional<QString> templateId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), templateId_(std::move(templateId)) {
  setObjectName(QStringLiteral("templateEditorScreen"));
  setAutoFillBackground(true);
  // Holds the bar and below it one body at a time: the loader, the message of a failed load, or
  // the editor.
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new core::FrostedAppBar(QString(), this);
  bar_->setObjectName(QStringLiteral("tedBar"));
  bar_->setBackFallback(core::wallGeneratorLocation(wallId_));
  // Ctrl+Z presses the holds' undo button where it is shown.
  core::addPageShortcut(this, QKeySequence::Undo, [this] {
    // Searched for at each press, because the panel and its undo button are replaced all the time
    // and a stored pointer would soon point to a deleted one.
    auto* undo = findChild<QAbstractButton*>(QStringLiteral("tedUndo"));
    if (undo && undo->isVisible() && undo->isEnabled()) undo->click();
  });
  auto* indicator = new SaveIndicator;
  saveIndicator_ = indicator;
  connect(indicator, &QAbstractButton::clicked, this, [this] { retry(); });
  bar_->setActions({indicator});
  root_->addWidget(bar_);
  core::onLanguageOrThemeChange(this, [this] {
    core::fillBackground(this, core::AppColorsX::col(this).background);
    if (editor_) {
      // Rebuilt in the new language and colours.
      delete editor_;
      editor_ = nullptr;
      body_ = nullptr;
      if (model_ && model_->loaded()) buildEditor();
    }
    // Language and colours are not part of the key, so without this the panel would be taken for
    // current and keep its old look.
    panelKey_.clear();
    scheduleRefresh();
  });
}

TemplateEditorScreen::~TemplateEditorScreen() {
  // The token ends first, so whatever closing the model sets off, or what resumes later, already
  // finds the screen gone.
  lifetime_.end();
  if (model_) model_->close();
}

// Runs once, from the first refresh. It gives the model its outside access as functions, so that
// the model needs to know neither widgets nor providers. Functions that use the screen catch the
// alive token along with this; the others hold the repository by shared pointer or the container
// by plain pointer, which means the container must outlive the tasks that read it.
void TemplateEditorScreen::start(platform::state::WidgetRef& ref) {
  container_ = ref.container();
  platform::state::ProviderContainer* c = container_;
  const std::shared_ptr<WallTemplateRepository> repo = ref.read(wallTemplateRepositoryProvider);
  const QString wallId = wallId_;
  TemplateEditorModel::Services s;
  s.newId = [repo] { return repo->newId(); };
  s.save = [repo](WallTemplate tpl, bool isNew) { return repo->save(std::move(tpl), isNew); };
  s.uploadPhoto = [repo](QString wall, QByteArray jpeg) { return repo->uploadPhoto(std::move(wall), std::move(jpeg)); };
  const AliveToken alive = lifetime_.token();
  s.pickPhoto = [this, alive]() -> Task<std::optional<QByteArray>> {
    if (!alive) co_return std::nullopt;
    // The local shared pointer keeps the picker alive while the coroutine waits. After the wait
    // only local values are used, so the token need not be asked again.
    const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(this);
    // The untouched file: its camera data must survive.
    Task<std::optional<platform::device::PickedImage>> picking = picker->pickImage({});
    const std::optional<platform::device::PickedImage> picked = co_await picking;
    // Leaving the picker gives no value, while a file that cannot be opened throws. The model can
    // thus tell a change of mind from a failure.
    if (!picked) co_return std::nullopt;
    QFile file(picked->path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the picked file cannot be read");
    co_return file.readAll();
  };
  s.preparePhoto = [](QByteArray file) { return prepareTemplatePhoto(std::move(file)); };
  s.downloadPhoto = [c](QString url) -> Task<QByteArray> {
    platform::storage::Storage* storage = c->read(core::storageProvider);
    if (!storage)
      throw platform::storage::StorageException(QStringLiteral("unavailable"), QStringLiteral("no storage"));
    // Only our own storage's photos are downloaded; any other address fails "invalid-url".
    const platform::storage::Reference ref = storage->refFromURL(url);
    Task<QByteArray> reading = ref.getData();
    co_return co_await reading;
  };
  s.chooseCrop = [this, alive](QByteArray photo) -> Task<std::optional<routes::CropRect>> {
    // With the screen gone there is nothing to open the crop page over, so the answer is that no
    // crop was chosen.
    if (!alive) co_return std::nullopt;
    routes::editor::PhotoCropRequest request;
    request.photo = std::move(photo);
    Task<std::optional<routes::CropRect>> choosing = routes::editor::openPhotoCrop(this, std::move(request));
    co_return co_await choosing;
  };
  s.cropJpeg = [](QByteArray photo, routes::CropRect rect) {
    return routes::editor::cropPhotoJpeg(std::move(photo), rect, TemplateEditorModel::kCropMaxSide,
                                         TemplateEditorModel::kCropQuality);
  };
  s.measure = [](QByteArray photo) { return routes::editor::photoSize(std::move(photo)); };
  // Has three answers: none while the wall is not known, an empty string for a wall without a map
  // picture, and otherwise the picture's address. Merging the first two would make a wall that is
  // still loading look like one without a map.
  s.wallMapUrl = [c, wallId]() -> std::optional<QString> {
    const auto value = c->read(walls::wallByIdProvider(wallId));
    const std::optional<walls::WallEntity>* wall = value.valueOrNull();
    if (!wall || !*wall) return std::nullopt;
    return (*wall)->mapImageUrl.value_or(QString());
  };
  // The text needs the screen for its language, so once the screen is gone it is empty.
  s.errorText = [this, alive](std::exception_ptr e) { return alive ? core::userErrorText(this, e) : QString(); };
  // Hold detection as the session binds it: the module's model, the detector and its page.
  s.detectModelPath = [c]() -> Task<std::optional<QString>> {
    // Read at each call rather than once in start, so that a binding changed in the meantime is
    // used. Without a modelPath function there is simply no model to offer.
    const routes::editor::HoldDetection detection = c->read(routes::editor::holdDetectionProvider);
    if (!detection.modelPath) co_return std::nullopt;
    Task<std::optional<QString>> asking = detection.modelPath(*c);
    co_return co_await asking;
  };
  s.detectHolds = [c](QString modelPath,
                      TemplateEditorModel::DetectImage image) -> Task<QList<holddetect::ScannedHold>> {
    const routes::editor::HoldDetection detection = c->read(routes::editor::holdDetectionProvider);
    // At this point a detection has been asked for, so a missing detector is an error and not an
    // empty list, which would read as a wall without holds.
    if (!detection.run) throw std::runtime_error("no hold detector");
    Task<QList<holddetect::ScannedHold>> running = detection.run(std::move(modelPath), std::move(image), {});
    co_return co_await running;
  };
  s.openHoldModule = [this, alive, c] {
    if (!alive) return;
    const routes::editor::HoldDetection detection = c->read(routes::editor::holdDetectionProvider);
    if (detection.openModuleInfo) detection.openModuleInfo(this);
  };
  s.networkImage = [this, alive](QString url) -> TemplateEditorModel::DetectImage {
    // The loader is fetched now, while the screen is there, and kept by the returned function,
    // which may run later. When the screen is already gone, the failure shows only once that
    // function is run.
    const std::shared_ptr<core::ImageLoader> loader = alive ? core::imageLoaderOf(this) : nullptr;
    return [loader, url]() -> Task<QImage> {
      if (!loader) throw std::runtime_error("no image loader");
      return loader->load(QUrl(url), 0);
    };
  };
  model_ = std::make_unique<TemplateEditorModel>(wallId_, templateId_, std::move(s));
  // The model may ask for this before the canvas has been built, hence the test.
  model_->resetZoom = [this] {
    if (canvas_) canvas_->resetZoom();
  };
  model_->note = [this](TemplateEditorModel::NoteKind kind) { showNote(kind); };
  connect(model_.get(), &TemplateEditorModel::updated, this, [this] { refreshView(); });
}

// Runs again whenever a watched provider changes, so every step has to bear repeating: the model
// is created once, the template loaded once, and the body replaced only when another one is due.
void TemplateEditorScreen::refresh(platform::state::WidgetRef& ref) {
  if (!model_) start(ref);
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const auto wall = ref.watch(walls::wallByIdProvider(wallId_));
  const std::optional<walls::WallEntity>* wallValue = wall.valueOrNull();
  // Tells an unknown wall (no value) from one without a map picture (empty string), as wallMapUrl
  // does for the model.
  wallMap_ =
      wallValue && *wallValue ? std::optional<QString>((*wallValue)->mapImageUrl.value_or(QString())) : std::nullopt;
  const QString id = model_->templateId();
  // An id the editor drew names no document yet: nobody waits for the server to say so.
  editable_ = model_->openedAsNew() ? user.has_value() : ref.watch(canEditTemplateProvider(id));
  model_->setEditable(editable_);

  // The stored template is taken over once. Later answers of its provider, including those caused
  // by our own saves, do not replace what is being edited here.
  if (!model_->loaded()) {
    if (model_->openedAsNew()) {
      // A new template needs the user's id and name, so the loader stays until somebody is signed
      // in.
      if (user) model_->load(std::nullopt, {user->uid, user->displayName});
    } else {
      const auto value = ref.watch(wallTemplateProvider(id));
      const std::optional<WallTemplate>* stored = value.valueOrNull();
      // Counts as failed only when there is neither a value nor a request still under way. The
      // pointer stored tells whether an answer came; the optional behind it may still be empty
      // when no document exists, and the model is given that as well.
      if (!stored && value.hasError() && !value.isLoading()) {
        phase_ = Phase::failed;
      } else if (stored && user) {
        model_->load(*stored, {user->uid, user->displayName});
      }
    }
  }
  if (model_->loaded()) {
    phase_ = Phase::editing;
    // Only the first pass after loading builds the editor; later ones find it and go on to
    // refreshView.
    if (!editor_) buildEditor();
  } else if (!body_ || body_->objectName() != (phase_ == Phase::failed ? "tedLoadFailed" : "tedLoading")) {
    // The object name tells which of the two bodies is up. A refresh that wants the same one
    // leaves it alone, so the loader is not started afresh each time.
    delete body_;
    const core::AppColors c = core::AppColorsX::col(this);
    if (phase_ == Phase::failed) {
      QLabel* failed =
          label(QStringLiteral("tedLoadFailed"), core::l10nOf(this).tedLoadFailed(), 15, QFont::Normal, c.text);
      failed->setAlignment(Qt::AlignCenter);
      failed->setContentsMargins(28, 28, 28, 28);
      body_ = failed;
    } else {
      auto* box = new QWidget;
      box->setObjectName(QStringLiteral("tedLoading"));
      auto* col = new QVBoxLayout(box);
      col->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
      body_ = box;
    }
    root_->addWidget(body_, 1);
  }
  // Called even before anything is loaded: it then updates only the title and the save indicator.
  refreshView();
}

// Replaces the loader or the former editor by a new one, from top to bottom: banner, step bar,
// zones card, canvas area and panel. It creates the widgets but fills in hardly any state;
// refreshView must follow to show the step. All pointers to parts of the editor are set anew here,
// so it also serves after a change of language or theme.
void TemplateEditorScreen::buildEditor() {
  delete body_;
  body_ = nullptr;
  editor_ = new QWidget;
  editor_->setObjectName(QStringLiteral("tedEditor"));
  body_ = editor_;
  auto* col = new QVBoxLayout(editor_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  banner_ = readOnlyBanner();
  col->addWidget(banner_);
  stepBar_ = stepBarView();
  col->addWidget(stepBar_);

  // The zones card, above the canvas in the zones step.
  zonesTop_ = new QWidget;
  zonesTop_->setObjectName(QStringLiteral("tedZonesTop"));
  auto* zonesColumn = new QVBoxLayout(zonesTop_);
  zonesColumn->setContentsMargins(12, 0, 12, 4);
  zonesColumn->setSpacing(0);
  // The new card is empty. A key left from the former editor could match and leave it that way.
  zonesKey_.clear();
  col->addWidget(zonesTop_);

  // The canvas area: the info step, the photo introduction or the canvas.
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("tedCanvasArea"));
  // Shows one of its three views at a time; refreshView chooses which. The other two stay alive,
  // and with them the text in the name field.
  area_ = new QStackedLayout(area);

  infoView_ = infoStep();
  area_->addWidget(infoView_);
  intro_ = photoIntro();
  area_->addWidget(intro_);
  // Creates canvas_, which the next line adds to the stack.
  buildCanvas();
  area_->addWidget(canvas_);
  col->addWidget(area, 1);

  panel_ = new PanelSheet;
  auto* pv = new QVBoxLayout(panel_);
  pv->setContentsMargins(16, 14, 16, 12);
  pv->setSpacing(10);
  col->addWidget(panel_);
  // Cleared for the same reason as the zones key: the new panel has no content yet.
  panelKey_.clear();

  root_->addWidget(editor_, 1);
  // A widget added to the layout of a visible parent otherwise stays hidden until the event loop
  // runs again.
  editor_->show();
}

// The strip that tells a climber who may not edit that the template is read-only.
QLabel* TemplateEditorScreen::readOnlyBanner() {
  const core::AppColors c = core::AppColorsX::col(this);
  // The text is left empty, as the author's name comes with the template; refreshView sets it each
  // time the banner is shown.
  QLabel* banner = label(QStringLiteral("tedReadOnlyBanner"), QString(), 13, QFont::Medium, c.text);
  banner->setContentsMargins(16, 10, 16, 10);
  banner->setAutoFillBackground(true);
  {
    QColor amber = QColor::fromRgba(kGeneratorAmber);
    amber.setAlphaF(kBannerOpacity);
    QColor behind = c.background;
    // The strip's colour over the page, so that the text reads against what is really there.
    const QColor mixed = QColor::fromRgbF(behind.redF() * (1 - kBannerOpacity) + amber.redF() * kBannerOpacity,
                                          behind.greenF() * (1 - kBannerOpacity) + amber.greenF() * kBannerOpacity,
                                          behind.blueF() * (1 - kBannerOpacity) + amber.blueF() * kBannerOpacity);
    QPalette pal = banner->palette();
    pal.setColor(QPalette::Window, mixed);
    banner->setPalette(pal);
  }
  return banner;
}

// The step bar: one row of chips that scrolls sideways.
QWidget* TemplateEditorScreen::stepBarView() {
  auto* chipsBox = new QWidget;
  auto* chipsRow = new QHBoxLayout(chipsBox);
  chipsRow->setContentsMargins(12, 8, 12, 8);
  chipsRow->setSpacing(8);
  // The old chips were deleted with the former editor. A chip's place in this list is the number
  // of its step, which updateStepBar and scrollChipIntoView rely on.
  chips_.clear();
  for (int i = 0; i < kTemplateStepCount; ++i) {
    auto* chip = new StepChip(i);
    connect(chip, &QAbstractButton::clicked, this, [this, i] { goStep(TemplateStep(i)); });
    chips_.append(chip);
    chipsRow->addWidget(chip);
  }
  chipsRow->addStretch(1);
  auto* bar = new platform::ui::ScrollView(Qt::Horizontal);
  bar->setObjectName(QStringLiteral("tedStepBar"));
  chipsBox->setAutoFillBackground(false);
  bar->setWidget(chipsBox);
  bar->setFixedHeight(50);
  return bar;
}

// The canvas of the steps after the photo, with its overlay and what its gestures do.
void TemplateEditorScreen::buildCanvas() {
  canvas_ = new TemplateCanvas;
  canvas_->onTogglePhotoOnly = [this] {
    // The canvas reports what it shows now, and the opposite is kept in the screen. It goes back
    // to the canvas through Inputs, so the choice also holds when the canvas is built again.
    hideHolds_ = !canvas_->photoOnly();
    refreshView();
  };
  // The step's layer is kept by the canvas until something it shows changes, a change of a few
  // holds repainted into it; the stroke and the grabbed hold are painted over it on every frame.
  auto overlayOf = [this](const PhotoMapping& mapping) {
    // Made afresh for each painting, because it points into the model's template and the current
    // texts; it must not be kept. It reads the model without a test, so each caller first makes
    // sure that one is loaded.
    return TemplateOverlayPainter{.tpl = &model_->current(),
                                  .step = model_->step(),
                                  .mapping = mapping,
                                  .catalogue = &core::l10nOf(this),
                                  .grabbed = model_->grabbed(),
                                  .grabbedApart = true,
                                  .zone = model_->zone(),
                                  .stroke = canvas_->stroke(),
                                  .photoOnly = canvas_->photoOnly()};
  };
  CanvasOverlayParts overlay;
  overlay.layer = [this, overlayOf](QPainter& painter, const PhotoMapping& mapping, QSize size) {
    if (model_ && model_->loaded()) overlayOf(mapping).paintLayer(painter, QSizeF(size));
  };
  overlay.live = [this, overlayOf](QPainter& painter, const PhotoMapping& mapping, QSize size) {
    if (!model_ || !model_->loaded()) return;
    const TemplateOverlayPainter live = overlayOf(mapping);
    // The stroke comes after the grabbed hold and so lies on top of it.
    if (model_->grabbed()) live.paintGrabbed(painter, QSizeF(size));
    if (canvas_->stroke()) live.paintStroke(painter, QSizeF(size));
  };
  // The chosen zone changes what the layer shows without changing the template, so the canvas has
  // to be told of it separately.
  overlay.layerKey = [this] { return QString::number(model_ ? int(model_->zone()) : 0); };
  overlay.loose = [this] { return model_ ? model_->grabbed() : std::nullopt; };
  overlay.patch = [this, overlayOf](QPainter& painter, const PhotoMapping& mapping, QSize size,
                                    const WallTemplate& before, std::optional<int> looseBefore) {
    // The test stands first so that overlayOf is not called without a loaded template.
    return model_ && model_->loaded() &&
           overlayOf(mapping).paintHoldChanges(painter, QSizeF(size), before, looseBefore);
  };
  canvas_->setOverlay(std::move(overlay));
  CanvasOperations ops;
  ops.tap = [this](CanvasGestures::Tap kind, QPointF p) { canvasTap(kind, p); };
  ops.grab = [this](QPointF p) {
    // The haptic answer comes only when a hold was really taken, so a long press beside the holds
    // stays silent.
    if (model_ && model_->grabHold(p, canvas_->photoRect().size(), canvas_->mapping().scale()))
      core::hapticsOf(this)->perform(platform::device::HapticCue::mediumImpact);
  };
  ops.moveGrabbed = [this](QPointF p) {
    if (model_) model_->moveHold(p, canvas_->photoRect().size());
  };
  // A cancelled press ends here too: the moved hold is kept and saved.
  ops.drop = [this] {
    if (model_) model_->dropHold();
  };
  ops.strokeDone = [this](const Polygon& stroke) {
    if (!model_) return;
    // In the zones step a stroke outlines an area. In any other step it becomes a hold, and its
    // result goes through holdEdited like that of a tap, with the same haptics and the same note
    // at the limit.
    if (model_->step() == TemplateStep::zones)
      model_->areaStroke(stroke);
    else
      holdEdited(model_->strokeToHold(stroke));
  };
  canvas_->setOperations(std::move(ops));
  // The area's size handle keeps its distance on screen from the move handle at any zoom.
  connect(canvas_->view(), &platform::ui::ZoomPanView::transformChanged, this, [this] { updateHandles(); });
  canvas_->onPhotoRectChanged = [this] { updateHandles(); };
}

// The panel's limit is a share of the height and a resize brings no refreshView, so it is set here
// too. refreshView sets it for a panel that was built after the last resize.
void TemplateEditorScreen::resizeEvent(QResizeEvent* e) {
  ConsumerWidget::resizeEvent(e);
  if (panel_) panel_->setMaximumHeight(int(height() * kPanelMaxShare));
}

// Brings everything on the page in line with the model and the screen's own choices. It runs after
// each model update, so the parts it calls must be cheap when nothing changed; updatePanel
// compares a key for that reason.
void TemplateEditorScreen::refreshView() {
  updateBar();
  // The bar above can be shown without a template; everything below needs one, and the editor's
  // widgets too.
  if (!model_ || !model_->loaded() || !editor_) return;
  const AppLocalizations& l = core::l10nOf(this);
  const WallTemplate& t = model_->current();
  banner_->setVisible(!editable_);
  if (!editable_) {
    // A template without an author's name gets a general wording instead of a gap in the sentence.
    const QString who = t.authorName.isEmpty() ? l.genItsAuthor() : l.tedItsAuthorNamed(t.authorName);
    banner_->setText(l.tedReadOnlyBanner(who));
  }
  updateStepBar();
  const TemplateStep step = model_->step();
  // The info step comes first because it does not depend on a photo. Any other step without one
  // shows the introduction, so the canvas is never asked to show a template that has no photo.
  if (step == TemplateStep::info) {
    area_->setCurrentWidget(infoView_);
    updateInfo();
  } else if (!t.hasPhoto()) {
    area_->setCurrentWidget(intro_);
    updateIntro();
  } else {
    area_->setCurrentWidget(canvas_);
    TemplateCanvas::Inputs in;
    in.tpl = &t;
    in.photoBytes = model_->photoBytes(t.photoUrl);
    in.step = step;
    in.editable = editable_;
    in.hideHolds = hideHolds_;
    in.tool = tool_;
    in.busy = model_->busy();
    // Drawing an area counts only in the zones step, even if the model still has it switched on in
    // another one.
    in.areaDrawing = step == TemplateStep::zones && model_->areaDrawing();
    canvas_->set(in);
  }
  updateHandles();
  updateZonesTop();
  updatePanel();
  if (panel_) panel_->setMaximumHeight(int(height() * kPanelMaxShare));
}

// Works without a model as well: the title is then that of a new template and the indicator is
// idle. A loaded template with an empty name gets the same title.
void TemplateEditorScreen::updateBar() {
  const AppLocalizations& l = core::l10nOf(this);
  const bool named = model_ && model_->loaded() && !model_->current().name.isEmpty();
  bar_->setTitle(named ? model_->current().name : l.genNewTemplate());
  // The cast relies on the constructor, which stores a SaveIndicator in this pointer.
  static_cast<SaveIndicator*>(saveIndicator_)->set(model_ ? model_->saveState() : TemplateSaveState::idle, l);
}

void TemplateEditorScreen::updateStepBar() {
  const AppLocalizations& l = core::l10nOf(this);
  for (int i = 0; i < chips_.size(); ++i) {
    const auto step = TemplateStep(i);
    // Numbers count from 1 for the eye and from 0 in the enum: the chip at index 0 reads "1. " and
    // its name. The cast holds because stepBarView puts only StepChip widgets into the list.
    static_cast<StepChip*>(chips_[i])->set(
        QString::number(i + 1) + QStringLiteral(". ") + TemplateStepX::labelOf(step, l), model_->step() == step,
        model_->stepDone(step));
  }
}

void TemplateEditorScreen::updateInfo() {
  const WallTemplate& t = model_->current();
  // The field's text is not set again here. The model holds the cleaned name, and writing that
  // back during typing could change the text under the cursor.
  nameField_->setEnabled(editable_);
  // An unknown wall and one without a picture both hide the map card.
  const bool hasMap = wallMap_ && !wallMap_->isEmpty();
  mapCard_->setVisible(hasMap);
  if (hasMap) {
    mapImage_->setImageUrl(*wallMap_);
    // With only one coordinate stored neither is passed on, so the map gets a whole position or
    // none.
    mapImage_->setPosition(t.mapX && t.mapY ? t.mapX : std::nullopt, t.mapX && t.mapY ? t.mapY : std::nullopt);
    // Without the right to edit, mouse events pass through the picture and no place can be set on
    // it.
    mapImage_->setAttribute(Qt::WA_TransparentForMouseEvents, !editable_);
  }
}

void TemplateEditorScreen::updateIntro() {
  const AppLocalizations& l = core::l10nOf(this);
  const auto error = model_->photoError();
  introError_->setVisible(error != TemplateEditorModel::PhotoError::none);
  // Without an error the label is hidden and its old text left in place, as a new error writes its
  // own.
  if (error == TemplateEditorModel::PhotoError::openFailed)
    introError_->setText(l.tedPhotoOpenFailed(model_->photoErrorReason()));
  else if (error == TemplateEditorModel::PhotoError::uploadFailed)
    introError_->setText(l.tedPhotoUploadFailed());
  introBusy_->setVisible(model_->busy());
  // Hidden while the spinner shows, so that a second photo cannot be picked while one is being
  // prepared.
  introPick_->setVisible(!model_->busy() && editable_);
}

// Builds the bottom panel again, but only when its key has changed: a rebuild loses scroll
// position and focus, and this runs at every refresh. A panel that is to show a new value needs
// that value in the key, or it will go on showing the old one. The name goes in only as empty or
// not, so typing does not rebuild the panel with every letter.
void TemplateEditorScreen::updatePanel() {
  const WallTemplate& t = model_->current();
  const TemplateStep step = model_->step();
  // The panel's content depends on these only; it is built again when one of them changes.
  const QString key =
      QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
          .arg(int(step))
          .arg(t.hasPhoto())
          .arg(editable_)
          .arg(model_->busy())
          .arg(int(model_->photoError()))
          .arg(t.name.isEmpty())
          .arg(model_->needsMap())
          .arg(model_->canGenerate())
          .arg(profileKey(t) + QString::number(t.holds.size()) + QString::number(model_->undoDepth() > 0) +
               QString::number(t.countWhere([](const TemplateHold& h) { return h.grip == HoldGrip::easy; })) +
               QString::number(t.countWhere([](const TemplateHold& h) { return h.grip == HoldGrip::hard; })) +
               QString::number(int(tool_)) + QString::number(dotSize_) + t.photoUrl + QString::number(t.wideLens) +
               QString::number(t.focal35.value_or(0)) + QString::number(t.focalMm.value_or(0)) +
               t.camMake.value_or(QString()) + t.camModel.value_or(QString()) + gapsKey(t) +
               QStringLiteral("|d%1/%2/%3/%4")
                   .arg(model_->detecting())
                   .arg(model_->detecting() ? model_->detectSeconds() : 0)
                   .arg(int(model_->detectNote()))
                   .arg(model_->detectedCount()));
  // Free text such as the photo's address and the camera's name goes in with the last arg call. In
  // an earlier one a "%2" inside an address would be taken for a placeholder and replaced by the
  // next value.
  if (key == panelKey_) return;
  panelKey_ = key;
  auto* layout = static_cast<QVBoxLayout*>(panel_->layout());
  // The layout gives up each item, which is deleted at once. Its widget has to wait: the rebuild
  // is often caused by a button or slider of this very panel, whose signal is still being handled.
  // Hiding keeps the old widget from showing until the event loop deletes it.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The info step has no canvas and no panel of its own, only its status line and one forward
  // button, so it returns before the general button row.
  if (step == TemplateStep::info) {
    panel_->show();
    QWidget* nav = infoNav();
    layout->addWidget(nav);
    nav->show();
    return;
  }
  // The introduction has its own pick button, and the panel has nothing to add. It stays empty and
  // hidden until there is a photo.
  if (!t.hasPhoto()) {
    panel_->hide();
    return;
  }
  panel_->show();
  if (step == TemplateStep::photo) {
    QWidget* content = scroller(photoPanel());
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  } else if (step == TemplateStep::sections || step == TemplateStep::reach) {
    QWidget* content = scroller(step == TemplateStep::sections ? sectionsPanel() : reachPanel());
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  } else if (step == TemplateStep::zones) {
    QWidget* content = scroller(zonesStatus(false));
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  } else if (step == TemplateStep::holds || step == TemplateStep::easyHolds || step == TemplateStep::hardHolds) {
    QWidget* content = scroller(step == TemplateStep::holds       ? holdsPanel()
                                : step == TemplateStep::easyHolds ? gripPanel(HoldGrip::easy)
                                                                  : gripPanel(HoldGrip::hard));
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  }
  // Added beside the scrolling content and not inside it, so that back and next stay in view when
  // the panel has reached its height limit.
  QWidget* buttons = buttonRow();
  layout->addWidget(buttons);
  buttons->show();
}

// Says which of the two things is missing, the name first and then the map place. The panel's key
// holds only whether the name is empty and whether the map is needed, so a further condition in
// infoReady would have to be added there for the button to follow it.
QWidget* TemplateEditorScreen::infoNav() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedInfoNav"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  const bool ready = model_->infoReady();
  const QString status = ready ? l.tedInfoDone() : !t.name.isEmpty() ? l.tedInfoNeedMap() : l.tedInfoNeedName();
  h->addWidget(hint(QStringLiteral("tedInfoStatus"), status, c), 1);
  auto* next = new FilledButton(QStringLiteral("tedInfoNext"), l.tedStepPhoto(), QStringLiteral("chevron_right"), true);
  next->setEnabled(ready);
  connect(next, &QAbstractButton::clicked, this, [this] { goStep(TemplateStep::photo); });
  h->addWidget(next);
  return row;
}

QWidget* TemplateEditorScreen::buttonRow() {
  const AppLocalizations& l = core::l10nOf(this);
  const TemplateStep step = model_->step();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedButtons"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  if (step != TemplateStep::info) {
    auto* back = new TextButton(QStringLiteral("tedBack"), l.genBack(), QStringLiteral("chevron_left"));
    // Takes the step from the model at the click. Stepping by number needs the steps to be
    // numbered without gaps in the order they are gone through.
    connect(back, &QAbstractButton::clicked, this, [this] { goStep(TemplateStep(int(model_->step()) - 1)); });
    h->addWidget(back);
  }
  h->addStretch(1);
  FilledButton* next;
  // The last step has no successor: the forward button starts the finish instead, and only once
  // canGenerate allows it.
  if (step == TemplateStep::hardHolds) {
    next =
        new FilledButton(QStringLiteral("tedGenerate"), l.tedGenerateRoutes(), QStringLiteral("auto_awesome"), false);
    next->setEnabled(model_->canGenerate());
    connect(next, &QAbstractButton::clicked, this, [this] { finish(); });
  } else {
    // Stays within the enum because the last step was handled above. The button is not disabled
    // when something is missing; goStep then explains what comes first.
    const auto following = TemplateStep(int(step) + 1);
    next = new FilledButton(QStringLiteral("tedNext"), TemplateStepX::labelOf(following, l),
                            QStringLiteral("chevron_right"), true);
    connect(next, &QAbstractButton::clicked, this, [this, following] { goStep(following); });
  }
  // The button takes up to four parts of the free width against one for the gap before it.
  h->addWidget(next, 4);
  return row;
}

// Hands a tap on to the model according to the kind the canvas made of it. The model has no view
// of its own, so the point goes along with the size at which the photo is shown and the zoom.
void TemplateEditorScreen::canvasTap(CanvasGestures::Tap kind, QPointF p) {
  if (!model_ || !model_->loaded()) return;
  const QSizeF size = canvas_->photoRect().size();
  const double zoom = canvas_->mapping().scale();
  switch (kind) {
    case CanvasGestures::Tap::hold:
      holdEdited(model_->tapHold(p, size, zoom, dotSize_));
      break;
    case CanvasGestures::Tap::erase:
      holdEdited(model_->tapErase(p, size, zoom));
      break;
    case CanvasGestures::Tap::easyGrip:
      holdEdited(model_->tapGrip(p, size, zoom, HoldGrip::easy));
      break;
    case CanvasGestures::Tap::hardGrip:
      holdEdited(model_->tapGrip(p, size, zoom, HoldGrip::hard));
      break;
    case CanvasGestures::Tap::none:
      break;
  }
}

// Answers an edit by touch or by note. A result other than changed or limit, such as a tap that
// met nothing, gets no answer.
void TemplateEditorScreen::holdEdited(TemplateEditorModel::HoldEdit edit) {
  if (edit == TemplateEditorModel::HoldEdit::changed)
    core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
  else if (edit == TemplateEditorModel::HoldEdit::limit)
    snack(core::l10nOf(this).tedMaxHolds(TemplateEditorModel::kMaxHolds));
}

void TemplateEditorScreen::setName(const QString& text) {
  if (!model_ || !model_->loaded() || !editable_) return;
  const QString cleaned = WallTemplate::cleanName(text);
  // Compares the cleaned text, so typing that cleanName takes out again does not count as a change
  // of the template.
  if (cleaned == model_->current().name) return;
  model_->changed(model_->current().copyWith({.name = cleaned}));
}

// The model decides whether the step may be entered. On a refusal the step stays as it is and a
// note names what has to be done first: the name, the map place or the photo.
void TemplateEditorScreen::goStep(TemplateStep step) {
  if (!model_ || !model_->loaded()) return;
  const AppLocalizations& l = core::l10nOf(this);
  switch (model_->goStep(step)) {
    case StepRefusal::name:
      snack(l.tedFirstName());
      return;
    case StepRefusal::map:
      snack(l.tedFirstMap());
      return;
    case StepRefusal::photo:
      snack(l.tedFirstPhoto());
      return;
    case StepRefusal::none:
      break;
  }
  scrollChipIntoView(step);
}

void TemplateEditorScreen::scrollChipIntoView(TemplateStep step) {
  const platform::async::AliveToken alive = lifetime_.token();
  // Put off until the current event is done, so that the bar can first lay out its chips with
  // their new texts. By then the screen may be gone or its bar rebuilt, hence the tests before the
  // chip is used.
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive, step] {
    if (!alive || !stepBar_ || int(step) >= chips_.size()) return;
    static_cast<platform::ui::ScrollView*>(stepBar_)->ensureVisible(chips_[int(step)], 0.5, kChipScrollMs);
  });
}

void TemplateEditorScreen::snack(const QString& text) {
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(this);
  if (!host) return;
  // The note on display gives way at once, so repeated taps on a locked step do not leave a row of
  // old notes to wait for.
  host->dismiss();
  host->show(core::dorvNote(this, text));
}

void TemplateEditorScreen::showNote(TemplateEditorModel::NoteKind kind) {
  const AppLocalizations& l = core::l10nOf(this);
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(this);
  if (!host) return;
  core::DorvNoteOptions options;
  // Only a failed crop is shown as an error. Every other kind gets the text about the holds after
  // a crop, so a new kind needs a case of its own.
  options.error = kind == TemplateEditorModel::NoteKind::cropFailed;
  const QString text = options.error ? l.cropFailed() : l.cropTemplateHolds();
  host->dismiss();
  host->show(core::dorvNote(this, text, options));
}

void TemplateEditorScreen::retry() {
  // The indicator can be tapped in any state, but only a failed save has something to repeat.
  if (!model_ || model_->saveState() != TemplateSaveState::error) return;
  // The coroutine catches nothing and takes all it needs as parameters. Parameters are copied into
  // its frame, while captures would live in this local lambda, which is gone once retry returns
  // and the save is still running.
  auto run = [](TemplateEditorScreen* screen, AliveToken alive, TemplateEditorModel* model) -> Task<void> {
    Task<bool> retrying = model->retrySave();
    // Here true means that the repeated save failed again.
    const bool failed = co_await retrying;
    // The model belongs to the screen, so the token covers both. It is asked before either is
    // touched after the wait.
    if (!alive || !failed) co_return;
    const AppLocalizations& l = core::l10nOf(screen);
    screen->snack(l.errorGeneric() + QStringLiteral(" (") + model->saveError() + QLatin1Char(')'));
  };
  platform::async::detach(run(this, lifetime_.token(), model_.get()));
}

void TemplateEditorScreen::finish() {
  if (!model_) return;
  auto run = [](TemplateEditorScreen* screen, AliveToken alive, TemplateEditorModel* model) -> Task<void> {
    Task<FinishOutcome> finishing = model->finish();
    const FinishOutcome outcome = co_await finishing;
    // Staying is no error here: the editor remains open, with nothing to navigate to.
    if (!alive || outcome == FinishOutcome::stay) co_return;
    const QString location = core::templateLocation(model->wallId(), model->templateId());
    // Replaces the editor's page, so that going back from the template does not lead into the
    // editor again. In the other case the page may already lie underneath, and going back to it
    // avoids opening it twice.
    if (outcome == FinishOutcome::replace) {
      if (auto* router = platform::router::Router::of(screen)) router->pushReplacement(location);
    } else {
      core::SafeNavigation::popOrGo(screen, location);
    }
  };
  platform::async::detach(run(this, lifetime_.token(), model_.get()));
}

void TemplateEditorScreen::photoSheet() {
  auto run = [](TemplateEditorScreen* screen, AliveToken alive) -> Task<void> {
    core::GallerySourceSheet sheet;
    sheet.objectName = QStringLiteral("tedPhotoSheet");
    Task<bool> choosing = core::chooseGallerySource(screen, sheet);
    const bool chosen = co_await choosing;
    // The sheet may stay open for long, so the model is fetched only after the wait and not passed
    // in as a parameter. Closing the sheet without a choice leaves the photo as it is.
    if (!chosen || !alive || !screen->model_) co_return;
    Task<void> picking = screen->model_->pickPhoto();
    co_await picking;
  };
  platform::async::detach(run(this, lifetime_.token()));
}

// Asks for a length in a dialog and gives the typed number, or none when the dialog is left or the
// text is no number. The parameters come by value, since the coroutine may still need them after
// its caller has gone on.
Task<std::optional<double>> TemplateEditorScreen::askNumber(core::LocalText title, double value) {
  QBoxLayout* layout = nullptr;
  QWidget* column = core::dialogColumn(this, &layout);
  column->setObjectName(QStringLiteral("tedNumberDialog"));
  // Its texts follow a change of language while it is open.
  layout->addWidget(core::dialogTitle(this, std::move(title)));
  layout->addSpacing(16);
  // One decimal with a decimal comma, in every language.
  auto* field = new core::DorvTextField(QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
  field->setObjectName(QStringLiteral("tedNumberField"));
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
  addSuffix(field, QStringLiteral("m"));
  layout->addWidget(field);
  layout->addSpacing(16);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(core::dialogTextButton([](const AppLocalizations& t) { return t.commonCancel(); }, QVariant(),
                                            QStringLiteral("tedNumberCancel")));
  auto* ok = new core::DorvFilledButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("tedNumberOk"));
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  // The typed number, or none for text that is not one.
  auto submit = [field] {
    const std::optional<double> typed = TemplateEditorModel::parseMetres(field->text());
    // Text that is not a number closes the dialog too, with the same outcome as leaving it:
    // nothing is changed.
    platform::ui::closeOverlay(field, typed ? std::optional<QVariant>(*typed) : std::nullopt);
  };
  // With the field as context, the connection ends when the field is deleted, and submit cannot
  // run with a pointer to it afterwards.
  connect(ok, &QPushButton::clicked, field, submit);
  connect(field, &QLineEdit::returnPressed, field, submit);
  platform::ui::CompletionPtr shown = core::showAppDialog(this, column, true, 420);
  // Focused once it is on screen, ready for typing.
  field->setFocus();
  // From here on nothing of the screen is used, as it may be gone by the time the dialog closes;
  // the caller has to check that.
  const std::optional<QVariant> answer = co_await core::awaitCompletion(std::move(shown));
  // The cancel button answers with an empty QVariant, which is a value but not a double, so both
  // tests are needed.
  if (!answer || answer->typeId() != QMetaType::Double) co_return std::nullopt;
  co_return answer->toDouble();
}

// Asks for a number and passes it to apply, which runs only for a real number and while the screen
// and its model exist. The functions given by sectionsPanel use the model without a test of their
// own and rely on this.
void TemplateEditorScreen::askThen(core::LocalText title, double value, std::function<void(double)> apply) {
  if (!editable_) return;
  auto run = [](TemplateEditorScreen* screen, AliveToken alive, core::LocalText title, double value,
                std::function<void(double)> apply) -> Task<void> {
    Task<std::optional<double>> asking = screen->askNumber(std::move(title), value);
    const std::optional<double> typed = co_await asking;
    if (!alive || !typed || !screen->model_) co_return;
    apply(*typed);
  };
  platform::async::detach(run(this, lifetime_.token(), std::move(title), value, std::move(apply)));
}

// Starts the detection and returns at once. Its seconds, result and note reach the panel through
// the model's updates.
void TemplateEditorScreen::detectAll() {
  if (model_) platform::async::detach(model_->detectAll());
}

}  // namespace dorv::generator
