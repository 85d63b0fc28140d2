/*
 * Runs the full-screen sideways hold editor as a page that gives a result back. The photo index,
 * points and tool live in edit_; the widgets report changes into it, and rebuild() then pushes the
 * new state to all of them, so no widget is the source of truth. One controller, owned by the
 * page, links the photo editor, tool bar, status and photo row. Every way out goes through back(),
 * and openLandscapeHoldEditor pushes the page and waits for what back() hands over.
 */
#include "features/routes/presentation/editor/landscape_hold_editor.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/interaction.h"
#include "core/widgets/text_styles.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/routes/presentation/editor/photo_route_editor_controller.h"
#include "features/routes/presentation/editor/add_photos_icon.h"
#include "features/routes/presentation/editor/hold_choosers.h"
#include "features/routes/presentation/editor/hold_editor_status.h"
#include "features/routes/presentation/editor/hold_tool_bar.h"
#include "platform/async/completer.h"
#include "platform/router/navigator.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace dorv::routes::editor {

namespace async = platform::async;
using platform::device::ScreenOrientation;

namespace {
constexpr int kEditorMargin = 8;
constexpr int kPanelLeft = 4;
constexpr int kPanelTop = 12;
constexpr int kPanelRight = 12;
constexpr int kPanelBottom = 10;
constexpr int kTitlePixels = 18;
constexpr int kHeaderGap = 12;
constexpr int kTypesGap = 10;
constexpr int kToolsGap = 12;
constexpr int kCountPixels = 12;
constexpr int kAddTile = 44;
constexpr int kAddTileGap = 8;
constexpr int kAddTileRadius = 12;
constexpr double kRotateScale = 1.2;
constexpr double kAddIconSize = 17.6;

// The add-photos tile's face: the brand blue at 10 % under the icon.
class AddPhotosFace final : public QWidget {
 public:
  explicit AddPhotosFace(QWidget* parent = nullptr) : QWidget(parent) {
    // Lets presses through to the tap detector that wraps this face.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kAddTile, kAddTile);
    icon_ = new AddPhotosIcon(core::AppColorsX::col(this).accent, kAddIconSize, this);
    icon_->move((kAddTile - icon_->width()) / 2, (kAddTile - icon_->height()) / 2);
    // The icon stores its colour and must be told of a new accent; the fill behind it is the same
    // in both themes.
    core::onThemeChange(this, [this] { icon_->setColour(core::AppColorsX::col(this).accent); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(QColor::fromRgba(kHoldToolBlue), 0.10));
    p.drawRoundedRect(rect(), kAddTileRadius, kAddTileRadius);
  }

 private:
  AddPhotosIcon* icon_;
};
}  // namespace

LandscapeHoldEditor::LandscapeHoldEditor(QList<LandscapePhoto> photos, int index, QList<RoutePoint> points,
                                         HoldToolChoice tool, QWidget* parent)
    : QWidget(parent), photos_(std::move(photos)), edit_(int(photos_.size()), index, std::move(points), tool) {
  // edit_ was given the size of the member, because the parameter had already been moved from;
  // this relies on photos_ being declared before edit_.
  setObjectName(QStringLiteral("landscapeHoldEditor"));
  setAutoFillBackground(true);
  // Created before the panel, since the tool bar, the status and the photo row are handed it
  // below.
  controller_ = new PhotoRouteEditorController(this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  editorSlot_ = new QWidget;
  editorSlot_->setObjectName(QStringLiteral("landscapeEditorSlot"));
  auto* slot = new QVBoxLayout(editorSlot_);
  slot->setContentsMargins(kEditorMargin, kEditorMargin, kEditorMargin, kEditorMargin);
  row->addWidget(editorSlot_, 1);

  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("landscapePanel"));
  panel->setFixedWidth(kPanelWidth);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);
  column->setSpacing(0);
  row->addWidget(panel);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* title = core::themedLabel(kTitlePixels, QFont::ExtraBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("landscapeTitle"));
  title->setWordWrap(true);
  core::bindText(title, [](const l10n::AppLocalizations& l) { return l.routeLandscapeTitle(); });
  header->addWidget(title, 1);
  rotate_ = new RotateScreenTile({.scale = kRotateScale, .onTap = [this] { back(); }, .label = std::nullopt});
  header->addWidget(rotate_, 0, Qt::AlignVCenter);
  column->addLayout(header);
  column->addSpacing(kHeaderGap);

  auto* scroll = new platform::ui::ScrollView(Qt::Vertical);
  scroll->setObjectName(QStringLiteral("landscapeToolsScroll"));
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  // The handler starts from the tool held at the time of the tap, so choosing a type builds on the
  // latest size, lasso and loupe choice, not on the one from when the handler was made.
  types_ = new HoldTypeSelector({.type = edit_.tool().type,
                                 .onChanged = [this](HoldType type) { setTool(edit_.tool().withType(type)); },
                                 .wrapping = true,
                                 .filled = false});
  listColumn->addWidget(types_);
  listColumn->addSpacing(kTypesGap);
  // The bar gets its tool and its handlers only from the rebuild() that ends this constructor.
  tools_ = new HoldToolBar({.controller = controller_, .boxed = true, .spread = true});
  listColumn->addWidget(tools_);
  listColumn->addSpacing(kToolsGap);
  auto* count = core::themedLabel(kCountPixels, QFont::DemiBold, &core::AppColors::accent);
  count->setObjectName(QStringLiteral("landscapeHoldCount"));
  count_ = count;
  listColumn->addWidget(count_);
  status_ = new HoldEditorStatus(controller_);
  listColumn->addWidget(status_);
  listColumn->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  // Leaves as the rotate tile does, but with the request to add photos.
  auto* addTap = new core::KeyTapDetector(new AddPhotosFace, [this] { back(true); });
  addTap->setObjectName(QStringLiteral("landscapeAddPhotos"));
  addTap->setRingRadius(kAddTileRadius);
  addTap->setCursor(Qt::PointingHandCursor);
  addPhotos_ = addTap;
  bottom->addWidget(addPhotos_, 0, Qt::AlignVCenter);
  bottom->addSpacing(kAddTileGap);
  photoRow_ = new HoldPhotoRow({.count = int(photos_.size()),
                                .selected = edit_.index(),
                                .onSelect =
                                    [this](int i) {
                                      // The index changes first, so that rebuild() picks the
                                      // points and the editor of the newly chosen photo.
                                      edit_.selectPhoto(i);
                                      rebuild();
                                    },
                                .controller = controller_,
                                .topGap = 0});
  bottom->addWidget(photoRow_, 1, Qt::AlignVCenter);
  column->addLayout(bottom);

  // The page closes only through its own actions: the system back leaves as the rotate tile does.
  new platform::router::PopScope(this, false, [this](bool didPop, const std::any&) {
    // A pop that went through needs nothing more; only a refused one is turned into back(), so
    // that the holds are handed over.
    if (!didPop) back();
  });
  core::onThemeChange(this, [this] {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(palette);
  });
  core::onLanguageChange(this, [this] { rebuild(); });
  // Comes last because it touches every widget made above; it also creates the first photo editor.
  rebuild();
}

// The portrait request is sent only if showEvent had taken hold of the orientation control, so a
// page that was never shown leaves the screen alone. The two deletions are done by hand because
// Qt's own removal of children starts only after this class's members, edit_ among them, are
// destroyed.
LandscapeHoldEditor::~LandscapeHoldEditor() {
  if (orientation_) orientation_->setPreferredOrientations({ScreenOrientation::portraitUp});
  // The editor detaches from the controller before the controller goes.
  delete editor_;
  editor_ = nullptr;
  delete controller_;
  controller_ = nullptr;
}

void LandscapeHoldEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A later show of the same page does not ask again.
  if (orientation_) return;
  // Asked of the session once the page is shown in it (landscape while open, portrait after).
  orientation_ = core::orientationControlOf(this);
  orientation_->setPreferredOrientations({ScreenOrientation::landscapeLeft, ScreenOrientation::landscapeRight});
}

QString LandscapeHoldEditor::countText() const {
  const int n = int(edit_.points().size());
  // An empty text makes rebuild() hide the label rather than show a zero.
  if (n == 0) return {};
  return QString::number(n) + QLatin1Char(' ') + core::l10nOf(this).routePoints();
}

void LandscapeHoldEditor::setTool(HoldToolChoice tool) {
  edit_.setTool(tool);
  rebuild();
}

// Called by the photo editor with the holds of the photo on show. The rebuild that follows hands
// them back to the same editor, whose key has not changed, and updates the count.
void LandscapeHoldEditor::applyCurrent(QList<RoutePoint> holds) {
  edit_.applyCurrent(holds);
  rebuild();
}

void LandscapeHoldEditor::rebuild() {
  // Without photos there is no valid index to read below.
  if (photos_.isEmpty()) return;
  // Hold detection sees the same photos as this editor.
  QStringList files, urls;
  for (const LandscapePhoto& photo : photos_) {
    if (photo.file) files.append(*photo.file);
    if (photo.url) urls.append(*photo.url);
  }
  controller_->setPhotos(files, urls);

  const HoldToolChoice& tool = edit_.tool();
  const LandscapePhoto& photo = photos_[edit_.index()];
  PhotoRouteEditor::Params params;
  params.file = photo.file;
  // A local file wins: the address is passed only for a photo that has no file.
  params.imageUrl = photo.file ? std::nullopt : photo.url;
  params.controller = controller_;
  params.markWith(tool);
  params.points = edit_.current();
  params.onChanged = [this](QList<RoutePoint> holds) { applyCurrent(std::move(holds)); };
  // Another photo gets a fresh editor, so that its zoom and undo start anew.
  if (!editor_ || editorKey_ != photo.key()) {
    delete editor_;
    editor_ = new PhotoRouteEditor(std::move(params));
    editor_->setObjectName(QStringLiteral("landscapePhotoEditor"));
    editorKey_ = photo.key();
    // The cast relies on the constructor having given the slot a QVBoxLayout.
    static_cast<QVBoxLayout*>(editorSlot_->layout())->addWidget(editor_, 1, Qt::AlignCenter);
  } else {
    editor_->setParams(std::move(params));
  }

  types_->setParams({.type = tool.type,
                     .onChanged = [this](HoldType type) { setTool(edit_.tool().withType(type)); },
                     .wrapping = true,
                     .filled = false});
  // Each handler changes one aspect of the current tool and goes through setTool(), which comes
  // back here and redraws the bar with the result.
  tools_->setParams({.controller = controller_,
                     .tool = tool,
                     .onSize = [this](HoldMarkerSize size) { setTool(edit_.tool().withSize(size)); },
                     .onLasso = [this] { setTool(edit_.tool().withLasso()); },
                     .onLoupe = [this] { setTool(edit_.tool().withLoupe()); },
                     .boxed = true,
                     .spread = true});
  // The constructor stores a label here, which is what makes the cast valid.
  auto* count = static_cast<QLabel*>(count_);
  count->setText(countText());
  count->setVisible(!count->text().isEmpty());
  // Replaces the tile's default label, which offers to turn sideways, with the one for turning
  // back.
  rotate_->setParams(
      {.scale = kRotateScale, .onTap = [this] { back(); }, .label = core::l10nOf(this).routeLandscapeBack()});
  photoRow_->setParams({.count = int(photos_.size()),
                        .selected = edit_.index(),
                        .onSelect =
                            [this](int i) {
                              edit_.selectPhoto(i);
                              rebuild();
                            },
                        .controller = controller_,
                        .topGap = 0});
}

// The one way out for the rotate tile, the add-photos tile and the system back. A second call
// while leaving, or one on a hidden page, is ignored, so the result is delivered once.
void LandscapeHoldEditor::back(bool addPhoto) {
  if (edit_.leaving() || !isVisible()) return;
  const LandscapeEdit::Leave leave = edit_.leave(addPhoto);
  // The edit may decline to leave; the page then stays open and nothing is reported.
  if (!leave.proceed) return;
  if (auto f = onClosed) f(leave.result);
  // The check on the top page keeps the pop from removing another page that lies above this one.
  // The pop is forced because the PopScope set up in the constructor holds back ordinary ones.
  // Leaving without a result passes an empty value.
  if (navigator_ && navigator_->topPage() == this)
    navigator_->forcePop(leave.result ? std::any(*leave.result) : std::any());
}

async::Task<std::optional<LandscapeResult>> openLandscapeHoldEditor(QWidget* context, QList<LandscapePhoto> photos,
                                                                    int index, QList<RoutePoint> points,
                                                                    HoldToolChoice tool) {
  platform::router::Router* router = platform::router::Router::of(context);
  // Nothing is opened without a router or without photos; the caller gets the same empty answer as
  // when the page closes without a result.
  if (!router || photos.isEmpty()) co_return std::nullopt;
  platform::router::Navigator* navigator = router->rootNavigator();
  auto* page = new LandscapeHoldEditor(std::move(photos), index, std::move(points), tool);
  // Set before the push, since back() can close the page only through this pointer.
  page->navigator_ = navigator;
  async::Task<std::optional<LandscapeResult>> waiting = core::pushPageForResult<LandscapeResult>(navigator, page);
  // Neither context nor page is used after this wait, as either may be gone by the time it ends.
  std::optional<LandscapeResult> result = co_await waiting;
  co_return result;
}

}  // namespace dorv::routes::editor
