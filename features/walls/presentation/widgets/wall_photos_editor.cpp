/*
 * Shows the photos of a wall form as a strip of tiles, picks photos from the gallery, and uploads
 * picked files to an existing wall. The editor keeps the list handed to setPhotos and does not
 * change it itself: a tap calls one of the Actions, and the form answers with another setPhotos,
 * which builds the tiles anew. An upload runs the pick first, then the repository call, then
 * invalidates the wall providers so that they are read again. A widget can be destroyed while a
 * coroutine waits, so the coroutines hold guarded pointers or a lifetime token and test them
 * afterwards.
 */
#include "features/walls/presentation/widgets/wall_photos_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "core/io/photo_picker.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/gallery_source_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/walls/presentation/widgets/wall_form_parts.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "features/walls/presentation/walls_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/lifetime_guard.h"
#include "platform/device/image_picker.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

namespace dorv::walls {

namespace {

QStringList pathsOf(const QList<platform::device::PickedImage>& picked) {
  QStringList files;
  for (const platform::device::PickedImage& image : picked) files.append(image.path);
  return files;
}

// One photo of the strip: the stored picture by its address or the picked file, cropped to fill
// the rounded tile, with a shade along the top that keeps the small buttons readable. A picture
// that cannot be read or loaded shows the broken-image symbol.
class PhotoTile final : public QWidget {
 public:
  // A picked file wins over a stored address when the draft has both. The file is decoded here and
  // now, so its failure is known at once; an address is loaded by a detached coroutine, and until
  // that ends the tile shows only its border colour and the shade. A draft with neither counts as
  // failed.
  PhotoTile(const WallPhotoDraft& draft, QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(WallPhotosEditor::kTileWidth, WallPhotosEditor::kStripHeight);
    if (draft.file) {
      // The decode is asked for 272 pixels, twice the 136 of the tile, which leaves detail for
      // dense screens and for the cropping.
      image_ = internal::loadLocalImage(*draft.file, 2 * WallPhotosEditor::kTileWidth);
      failed_ = image_.isNull();
      describe();
    } else if (draft.url) {
      platform::async::detach(load(core::cachedImageProvider(*draft.url).url));
    } else {
      failed_ = true;
      describe();
    }
  }
  // Ending the lifetime first makes a load that is still waiting see a dead token and return
  // without touching the destroyed tile.
  ~PhotoTile() override { lifetime_.end(); }

  bool failed() const { return failed_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    // The clip holds for everything painted after it, so the picture, the symbol and the shade all
    // follow the rounded corners.
    p.setClipPath(clip);
    const core::AppColors c = core::AppColorsX::col(this);
    p.fillRect(rect(), c.border);
    if (!image_.isNull()) core::paintImageFitted(p, QRectF(rect()), image_, core::ImageFit::cover);
    if (failed_) platform::ui::Icon(QStringLiteral("broken_image"), 36, c.textSecondary).paint(p, QRectF(rect()));
    QLinearGradient shade(0, 0, 0, 56);
    shade.setColorAt(0, QColor(0, 0, 0, 140));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, width(), 56), shade);
  }

 private:
  // The photo's shape from its header, then the photo decoded at the width it covers the tile at.
  platform::async::Task<void> load(QUrl url) {
    // The token is a local of the coroutine and stays valid after the tile is gone, so it is
    // tested after every wait before a member is used.
    const platform::async::AliveToken alive = lifetime_.token();
    const int hint = core::deviceWidthOf(this);
    core::ImageLoader* loader = co_await loader_.resolve(this, alive);
    if (!alive) co_return;
    const std::optional<double> ratio = co_await core::imageAspectRatio(*loader, url, hint);
    if (!alive) co_return;
    QImage image;
    if (ratio) {
      try {
        // To fill the tile without gaps the picture must cover its width and its height. At a
        // ratio of 2 the height of 156 needs a width of 312, more than the tile's 136, so 312 is
        // taken; at a ratio of 0.5 the height needs only 78, and the tile's 136 wins.
        const double covered = std::max<double>(width(), height() * *ratio);
        platform::async::Task<QImage> loading = loader->load(url, core::deviceWidthOf(this, covered));
        // A failed load is swallowed on purpose: the image then stays null, which the lines below
        // turn into the broken-image state. No exception may leave here, as nobody awaits the
        // detached coroutine.
        image = co_await loading;
      } catch (...) {
      }
      if (!alive) co_return;
    }
    // An unknown ratio and a failed load arrive here alike, with a null image, so one test covers
    // both.
    image_ = std::move(image);
    failed_ = image_.isNull();
    describe();
    update();
  }
  // A tile without its picture says so to screen readers too.
  void describe() { setAccessibleDescription(failed_ ? core::l10nOf(this).photoLoadFailed() : QString()); }
  QImage image_;
  bool failed_ = false;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

// A round dark button of the tile's corners.
QToolButton* cornerButton(const QString& icon, const QString& objectName, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  // The button has no QIcon: the symbol's name is its text, and the icon font set next draws that
  // name as a symbol.
  button->setText(icon);
  button->setFont(core::materialIconFont(18));
  button->setFixedSize(30, 30);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QToolButton { color: white; background: rgba(0,0,0,110); border: none; border-radius: 15px; }"
                     "QToolButton:focus { border: 2px solid white; }"));
  return button;
}

// The add panel or tile: an add-photo icon and a text, run by a tap or Enter/Space.
QWidget* addPanel(const QString& objectName, const QString& text, int width, int height, std::function<void()> onAdd) {
  // The box starts without a parent and is handed to the tap box, which is what the caller gets
  // and must put into a layout.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(8);
  auto* icon = new core::MaterialIcon(QStringLiteral("add_photo_alternate"), 30, QColor());
  core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).accent); });
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName + QStringLiteral("Text"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  QFont f = label->font();
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  label->setFont(f);
  // Two text lines and 2 pixels of slack at most, so that a long translation cannot push the icon
  // out of the fixed height.
  label->setMaximumHeight(2 * QFontMetrics(f).lineSpacing() + 2);
  core::followTextColour(label, &core::AppColors::text);
  column->addWidget(label);
  auto* tap = new core::OutlinedTapBox(box, std::move(onAdd));
  tap->setObjectName(objectName);
  // A width of 0 means no fixed width: the empty panel passes 0 and takes the width its layout
  // gives, while the tile in the strip passes kAddTileWidth.
  if (width > 0) tap->setFixedWidth(width);
  tap->setFixedHeight(height);
  return tap;
}

}  // namespace

// The set is created on the first call and handed out by reference, so a caller changes the one
// shared set. pickAndUploadWallPhotos puts a wall in before its upload and takes it out on success
// and on failure alike.
QSet<QString>& activeWallPhotoUploads() {
  static QSet<QString> uploads;
  return uploads;
}

platform::async::Task<QStringList> pickWallPhotoFiles(QWidget* context, int maxCount) {
  // With no room left the answer is empty before any sheet opens.
  if (maxCount <= 0) co_return {};
  // The guarded pointer turns null if the widget is destroyed while the sheet or the picker is
  // open; the raw `context` must not be used after the first wait.
  QPointer<QWidget> host(context);
  platform::async::Task<bool> choosing =
      core::chooseGallerySource(context, {QStringLiteral("wallPhotoSourceSheet"), {}, {}});
  const bool gallery = co_await choosing;
  if (!gallery || !host) co_return {};
  const platform::device::ImagePickOptions options{kWallPhotoMaxSide, kWallPhotoMaxSide, kWallPhotoQuality};
  const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(host);
  try {
    QList<platform::device::PickedImage> picked;
    // A limit of one goes through the single-image call, whose answer is optional; both branches
    // end in the same list, so the cut and the conversion below need no cases.
    if (maxCount == 1) {
      platform::async::Task<std::optional<platform::device::PickedImage>> picking = picker->pickImage(options);
      const std::optional<platform::device::PickedImage> one = co_await picking;
      if (one) picked.append(*one);
    } else {
      platform::async::Task<QList<platform::device::PickedImage>> picking = picker->pickMultiImage(options, maxCount);
      picked = co_await picking;
    }
    // The limit is enforced here as well, whatever the picker returned: with maxCount 3 and five
    // picks, the first three are kept.
    co_return pathsOf(picked.mid(0, maxCount));
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (host) {
      core::showDorvNote(host, core::userErrorText(host, error), core::DorvNoteOptions{.error = true});
    }
  }
  co_return {};
}

platform::async::Task<std::optional<QString>> pickWallMapImage(QWidget* context, bool viaSheet, int maxSide,
                                                               int quality) {
  QPointer<QWidget> host(context);
  if (viaSheet) {
    platform::async::Task<bool> choosing =
        core::chooseGallerySource(context, {QStringLiteral("wallPhotoSourceSheet"), {}, {}});
    const bool gallery = co_await choosing;
    if (!gallery || !host) co_return std::nullopt;
  }
  const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(host);
  // The window can outlive the widget that asked, so a picker error still has a place to be shown
  // when the host has gone.
  QPointer<QWidget> window(host ? host->window() : nullptr);
  // Fetched before the wait because the texts are looked up through a widget; the error branch
  // uses this one when the host no longer exists.
  const QString generic = core::l10nOf(host).errorGeneric();
  try {
    platform::async::Task<std::optional<platform::device::PickedImage>> picking =
        picker->pickImage({maxSide, maxSide, quality});
    const std::optional<platform::device::PickedImage> picked = co_await picking;
    // A picture picked for a widget that has gone is dropped, so the caller receives a path only
    // while its host lives.
    if (!picked || !host) co_return std::nullopt;
    co_return picked->path;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (window)
      core::showDorvNote(window, host ? core::userErrorText(host, error) : generic,
                         core::DorvNoteOptions{.error = true});
  }
  co_return std::nullopt;
}

// The lookups are cached per query, and the number and the flag are part of the query. There is no
// single entry to drop, so the numbers 1 to 10 are invalidated without and with the flag, 20
// entries in all. A caller that uses a number above 10 would keep its old photos unless the loop
// is extended.
void invalidateWallPlacePhotos(platform::state::ProviderContainer& container, const WallEntity& wall) {
  for (int n = 1; n <= 10; ++n) {
    container.invalidate(wallResolvedPlacePhotosProvider(WallPlaceQuery::of(wall, n)));
    container.invalidate(wallResolvedPlacePhotosProvider(WallPlaceQuery::of(wall, n, true)));
  }
}

platform::async::Task<bool> pickAndUploadWallPhotos(QWidget* context, WallEntity wall, std::function<void(bool)> busy) {
  if (activeWallPhotoUploads().contains(wall.id)) co_return false;
  QPointer<QWidget> host(context);
  // Taken now: the page may be gone when the upload ends.
  QPointer<QWidget> window(context ? context->window() : nullptr);
  const l10n::AppLocalizations& l10n = core::l10nOf(context);
  const QString hint = l10n.wallPhotosHint(kWallMaxPhotos);
  const QString added = l10n.wallPhotosAdded();
  const QString generic = l10n.errorGeneric();
  // The count is taken from the wall as it was passed in. At kWallMaxPhotos or more, the hint is
  // shown in place of the picker and the result is false.
  const qsizetype shown = wall.coverPhotoCandidates().size();
  if (shown >= kWallMaxPhotos) {
    if (window) core::showDorvNote(window, hint);
    co_return false;
  }
  platform::async::Task<QStringList> picking = pickWallPhotoFiles(context, photosStillAllowed(shown));
  const QStringList files = co_await picking;
  // A cancelled pick and a failed one both end here with an empty list; pickWallPhotoFiles has
  // already shown the error, so nothing more is said.
  if (files.isEmpty() || !host) co_return false;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(host);
  if (!container) co_return false;
  activeWallPhotoUploads().insert(wall.id);
  if (busy) busy(true);
  core::PickedCopies picked;
  picked.note(host, files);
  bool ok = false;
  // The exception is kept instead of being handled in the catch, so that success and failure share
  // the clean-up, the note and the end of the busy state below.
  std::exception_ptr failure;
  try {
    // The shared pointer keeps the repository alive through the wait, even if its container is
    // replaced meanwhile.
    const std::shared_ptr<WallRepository> repository = container->read(wallRepositoryProvider);
    platform::async::Task<void> adding = repository->addPhotos(wall.id, files);
    co_await adding;
    ok = true;
  } catch (...) {
    failure = std::current_exception();
  }
  // Uploaded or not, the picks are done with (another try picks again).
  picked.remove();
  if (ok) {
    // The container may have been replaced by a new session while the upload ran.
    if (host) {
      if (platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(host)) {
        // The single wall, the list of walls and the place lookups are separate providers, and
        // invalidating one does not reach the others.
        c->invalidate(wallByIdProvider(wall.id));
        c->invalidate(allWallsProvider);
        invalidateWallPlacePhotos(*c, wall);
      }
    }
    if (window) core::showDorvNote(window, added);
  } else if (window) {
    core::showDorvNote(window, host ? core::userErrorText(host, failure) : generic,
                       core::DorvNoteOptions{.error = true});
  }
  activeWallPhotoUploads().remove(wall.id);
  if (busy) busy(false);
  co_return ok;
}

// The title is a function and not a text, so that applyTexts can ask for it again in another
// language.
WallPhotosEditor::WallPhotosEditor(std::function<QString()> title, Actions actions, int maxPhotos, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), actions_(std::move(actions)), maxPhotos_(maxPhotos) {
  setObjectName(QStringLiteral("wallPhotosEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  heading_ = new QLabel;
  heading_->setTextFormat(Qt::PlainText);
  heading_->setObjectName(QStringLiteral("wallPhotosTitle"));
  QFont hf = heading_->font();
  hf.setPixelSize(17);
  hf.setWeight(QFont::Bold);
  heading_->setFont(hf);
  core::followTextColour(heading_, &core::AppColors::text);
  head->addWidget(heading_, 1);
  counter_ = new internal::CounterChip;
  counter_->setObjectName(QStringLiteral("wallPhotosCounter"));
  head->addWidget(counter_);
  column->addLayout(head);
  // An inner layout reserves the place between the heading and the hint. rebuild() adds its new
  // content here, and the hint stays below it.
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(10);
  column->addLayout(body_);
  hint_ = new QLabel;
  hint_->setTextFormat(Qt::PlainText);
  hint_->setObjectName(QStringLiteral("wallPhotosHint"));
  hint_->setWordWrap(true);
  QFont sf = hint_->font();
  sf.setPixelSize(12);
  hint_->setFont(sf);
  core::followTextColour(hint_, &core::AppColors::textSecondary);
  column->addWidget(hint_);
  // Both steps are needed: applyTexts reaches only the heading, the counter and the hint, while
  // the labels and tooltips inside the content hold copied texts and must be built again.
  core::onLanguageChange(this, [this] {
    applyTexts();
    rebuild();
  });
}

void WallPhotosEditor::setPhotos(QList<WallPhotoDraft> photos) {
  photos_ = std::move(photos);
  rebuild();
  applyTexts();
}

void WallPhotosEditor::applyTexts() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  heading_->setText(title_ ? title_() : l.wallPhotosTitle());
  // Three photos with a limit of 10 read "3/10"; with no photos the chip is hidden, as the large
  // add panel speaks for itself.
  counter_->setText(QStringLiteral("%1/%2").arg(photos_.size()).arg(maxPhotos_));
  counter_->setVisible(!photos_.isEmpty());
  hint_->setText(l.wallPhotosHint(maxPhotos_));
}

void WallPhotosEditor::rebuild() {
  delete content_;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // One handler serves the empty panel, the add tile and the button below the strip. Actions may
  // be left unset, so each is tested when the tap comes.
  const auto add = [this] {
    if (actions_.onAdd) actions_.onAdd();
  };
  if (photos_.isEmpty()) {
    column->addWidget(addPanel(QStringLiteral("wallPhotosAddPanel"), l.wallPhotosAdd(), 0, kEmptyHeight, add));
  } else {
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    for (int i = 0; i < photos_.size(); ++i) {
      auto* tile = new PhotoTile(photos_.at(i));
      tile->setObjectName(QStringLiteral("wallPhotoTile%1").arg(i));
      // The layout sits on the tile itself, so the badge and the buttons lie over the painted
      // picture.
      auto* corners = new QHBoxLayout(tile);
      corners->setContentsMargins(8, 8, 8, 8);
      // The first photo of the list is the cover: it carries the badge, and only the others offer
      // the button that makes them the cover.
      if (i == 0) {
        auto* badge = new QLabel(l.wallPhotosCoverBadge(), tile);
        badge->setTextFormat(Qt::PlainText);
        badge->setObjectName(QStringLiteral("wallPhotosCoverBadge"));
        QFont bf = badge->font();
        bf.setPixelSize(12);
        bf.setWeight(QFont::Bold);
        badge->setFont(bf);
        // QColor::name() gives the form #rrggbb, so an alpha in the accent colour does not reach
        // the style sheet.
        badge->setStyleSheet(
            QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; padding: 3px 8px; }")
                .arg(QColor::fromRgba(kWallAccent).name()));
        corners->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignTop);
      } else {
        QToolButton* star =
            cornerButton(QStringLiteral("star_border"), QStringLiteral("wallPhotoCover%1").arg(i), tile);
        star->setToolTip(l.wallPhotosSetAsCover());
        star->setAccessibleName(l.wallPhotosSetAsCover());
        // The index is captured by value and means a position in photos_ at the time of this
        // build. It stays right because a changed list always arrives through setPhotos, which
        // builds new buttons.
        connect(star, &QToolButton::clicked, this, [this, i] {
          if (actions_.onMakeCover) actions_.onMakeCover(i);
        });
        corners->addWidget(star, 0, Qt::AlignLeft | Qt::AlignTop);
      }
      corners->addStretch(1);
      QToolButton* remove = cornerButton(QStringLiteral("close"), QStringLiteral("wallPhotoRemove%1").arg(i), tile);
      remove->setToolTip(l.wallPhotosRemoveTooltip());
      remove->setAccessibleName(l.wallPhotosRemoveTooltip());
      connect(remove, &QToolButton::clicked, this, [this, i] {
        if (actions_.onRemove) actions_.onRemove(i);
      });
      corners->addWidget(remove, 0, Qt::AlignRight | Qt::AlignTop);
      row->addWidget(tile);
    }
    // At 9 of 10 photos the add tile and the button are both offered; at 10 of 10 neither is.
    const bool room = photos_.size() < maxPhotos_;
    if (room)
      row->addWidget(addPanel(QStringLiteral("wallPhotosAddTile"), l.addPhoto(), kAddTileWidth, kStripHeight, add));
    // The stretch keeps a few tiles at the left when the strip is wider than they need.
    row->addStretch(1);
    auto* scroll = new platform::ui::ScrollView(Qt::Horizontal);
    scroll->setObjectName(QStringLiteral("wallPhotosStrip"));
    scroll->setWidget(strip);
    scroll->setFixedHeight(kStripHeight);
    column->addWidget(scroll);
    if (room) {
      auto* more = new core::DorvSoftButton(l.wallPhotosAdd(), QStringLiteral("add_photo_alternate"));
      more->setObjectName(QStringLiteral("wallPhotosAddButton"));
      more->setOnPressed(add);
      column->addWidget(more);
    }
  }
  body_->addWidget(content_);
  // The height differs between the empty panel (180) and the strip (156, with or without the
  // button), so the layouts above must measure again.
  core::relayoutUp(this);
}

}  // namespace dorv::walls
