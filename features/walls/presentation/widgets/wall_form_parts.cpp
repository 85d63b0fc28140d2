/*
 * Builds pieces of the wall forms: day labels, the photo counter chip, the map picture box, the
 * opening hours fields, the save button and the step that adds picked photos. The keys of
 * wallFormDayKeys tie several of them together: addOpeningHours names its fields after them,
 * boundWallFormFields finds the fields again by those names, and typedOpeningHours reads the texts
 * back by key. WallMapBox makes its whole content anew at each change of picture. Many texts and
 * colours are set in language and theme callbacks, so they can follow a change without the piece
 * being built again.
 */
#include "features/walls/presentation/widgets/wall_form_parts.h"

#include "core/utils/user_facing_exception.h"
#include "core/widgets/error_views.h"
#include "features/walls/backend/wall_fields.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/walls/domain/wall_forms.h"
#include "features/walls/presentation/widgets/wall_photos_editor.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/device/image_picker.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"

namespace dorv::walls::internal {

namespace {

constexpr int kMapPlaceholderHeight = 160;

// The picked image in its own ratio (held within 0.4..3), filled by cover, rounded.
class LocalImageBox final : public QWidget {
 public:
  explicit LocalImageBox(QImage image, QWidget* parent = nullptr) : QWidget(parent), image_(std::move(image)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The ratio is width over height. At width 400 a 1000 x 500 picture gets height 200, a 100 x
  // 1000 one is held at 0.4 and gets 1000, and a null image counts as 1.6 and gets 250. The test
  // for height 0 comes first, so the division never runs on zero.
  int heightForWidth(int width) const override {
    const double ratio = image_.isNull() || image_.height() == 0 ? 1.6 : double(image_.width()) / image_.height();
    return int(width / std::clamp(ratio, 0.4, 3.0));
  }
  QSize sizeHint() const override { return {400, heightForWidth(400)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 14, 14);
    p.setClipPath(clip);
    // Painted before the picture, so a null image leaves a rounded box in the border colour.
    p.fillRect(rect(), core::AppColorsX::col(this).border);
    if (!image_.isNull()) core::paintImageFitted(p, QRectF(rect()), image_, core::ImageFit::cover);
  }

 private:
  QImage image_;
};

}  // namespace

QImage loadLocalImage(const QString& path, int maxWidth) { return platform::device::readPhotoFile(path, maxWidth); }

// The position in wallFormDayKeys plus 1 is the weekday number, so the key at index 0 reads as
// Monday. The labels are right only while that list runs from Monday to Sunday.
QString dayLabel(const l10n::AppLocalizations& l, const QString& key) {
  const int index = int(wallFormDayKeys().indexOf(key));
  return index < 0 ? key : weekdayLabel(l, index + 1);
}

QString weekdayLabel(const l10n::AppLocalizations& l, int weekday) {
  switch (weekday) {
    case 1:
      return l.dayMonday();
    case 2:
      return l.dayTuesday();
    case 3:
      return l.dayWednesday();
    case 4:
      return l.dayThursday();
    case 5:
      return l.dayFriday();
    case 6:
      return l.daySaturday();
    default:
      return l.daySunday();
  }
}

CounterChip::CounterChip(QWidget* parent) : QLabel(parent) {
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::Bold);
  setFont(f);
  core::onThemeChange(this, [this] {
    const core::AppColors c = core::AppColorsX::col(this);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 2px 8px; }")
                      .arg(c.accent.name(), c.card.name()));
  });
}

WallMapBox::WallMapBox(std::function<void()> onTap, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), onClear_(std::move(onClear)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("wallMapBox"));
  layout_->setContentsMargins(0, 0, 0, 0);
  // Makes the first content, so box_ is set from here on and the placeholder shows until a picture
  // is given.
  showNothing();
}

// Stores the flag and leaves the content alone. The close button is decided in rebuild, so a new
// value shows with the next showFile, showUrl or showNothing.
void WallMapBox::setClearable(bool clearable) { clearable_ = clearable; }

// Drops the old box and builds another around `image`, or around the placeholder when it is null.
// The new box's widgets take the image in, so the caller hands over a widget it does not keep.
void WallMapBox::rebuild(QWidget* image) {
  delete box_;
  showsImage_ = image != nullptr;
  QWidget* inner = image;
  if (!inner) {
    inner = new QWidget;
    inner->setFixedHeight(kMapPlaceholderHeight);
    auto* column = new QVBoxLayout(inner);
    column->setAlignment(Qt::AlignCenter);
    auto* icon = new core::MaterialIcon(QStringLiteral("map"), 34, QColor());
    core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).textSecondary); });
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("wallMapBoxText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    core::bindText(text, [](const l10n::AppLocalizations& l) { return l.addMapImage(); });
    core::followTextColour(text, &core::AppColors::textSecondary);
    column->addWidget(text);
  } else {
    auto* framed = new QWidget;
    auto* stack = new QGridLayout(framed);
    stack->setContentsMargins(3, 3, 3, 3);
    // Picture and close button share cell 0, 0 of the grid, which lays the button over the top
    // right corner of the picture instead of beside it.
    stack->addWidget(image, 0, 0);
    if (clearable_) {
      auto* clear = new QToolButton;
      clear->setObjectName(QStringLiteral("wallMapClear"));
      // The name of an icon, which the icon font draws as a picture; the tooltip below carries the
      // readable text.
      clear->setText(QStringLiteral("close"));
      clear->setFont(core::materialIconFont(18));
      clear->setFixedSize(30, 30);
      clear->setCursor(Qt::PointingHandCursor);
      clear->setStyleSheet(QStringLiteral(
          "QToolButton { color: white; background: rgba(0,0,0,120); border: none; border-radius: 15px; }"));
      core::onLanguageChange(clear, [clear] { clear->setToolTip(core::l10nOf(clear).removeMapImage()); });
      QObject::connect(clear, &QToolButton::clicked, this, [this] {
        if (onClear_) onClear_();
      });
      stack->addWidget(clear, 0, 0, Qt::AlignRight | Qt::AlignTop);
    }
    inner = framed;
  }
  // onTap_ is handed over without std::move because the next rebuild needs it again.
  box_ = new core::OutlinedTapBox(inner, onTap_);
  box_->setObjectName(QStringLiteral("wallMapPicker"));
  box_->setHighlighted(showsImage_);
  layout_->addWidget(box_);
  core::relayoutUp(this);
}

// A file that cannot be read still counts as a picture: loadLocalImage gives a null image, the box
// is drawn empty at the ratio 1.6 and showsImage() is true. Only an empty optional brings the
// placeholder back.
void WallMapBox::showFile(const std::optional<QString>& file) {
  rebuild(file ? new LocalImageBox(loadLocalImage(*file, 1200)) : nullptr);
}

// The widget is never null here, so showsImage() turns true at once, without waiting for the
// picture to arrive.
void WallMapBox::showUrl(const QString& url) {
  rebuild(new core::AdaptiveAspectRatioImage(core::cachedImageProvider(url), 14));
}

QStringList pickedFiles(const QList<WallPhotoDraft>& photos) {
  QStringList files;
  for (const WallPhotoDraft& photo : photos)
    if (photo.file) files.append(*photo.file);
  return files;
}

// Fields are found by object name, so call this after they have been built, the ones of
// addOpeningHours included. A name that matches nothing is passed over, which lets forms without
// some of these fields use it too.
void boundWallFormFields(QWidget* form) {
  const auto bound = [form](const QString& name, qsizetype length) {
    for (core::DorvTextField* field : form->findChildren<core::DorvTextField*>(name)) field->setMaxLength(int(length));
    for (core::DorvTextArea* area : form->findChildren<core::DorvTextArea*>(name)) area->setMaxLength(int(length));
  };
  bound(QStringLiteral("wallNameInput"), kWallNameMaxLength);
  bound(QStringLiteral("wallLocationInput"), kWallPlaceMaxLength);
  bound(QStringLiteral("wallCountryInput"), kWallPlaceMaxLength);
  bound(QStringLiteral("wallDescriptionInput"), kWallDescriptionMaxLength);
  for (const QString& key : wallFormDayKeys()) bound(QStringLiteral("wallHours_") + key, kWallOpeningHoursLength);
}

QString wallSaveFailureText(const QWidget* context, std::exception_ptr error) {
  const core::ErrorKind kind = core::classifyError(error);
  if (kind.type == core::ErrorKind::Type::backend && kind.code == QLatin1String("permission-denied"))
    return core::l10nOf(context).wallSaveCheckFields();
  return core::userErrorText(core::l10nOf(context), error);
}

// The fields stand in the order of wallFormDayKeys, but the returned map is sorted by key as text,
// so take the order of the days from the list and not from the map.
QMap<QString, core::DorvTextField*> addOpeningHours(QVBoxLayout* column, const QMap<QString, QString>& hours) {
  column->addWidget(core::sectionHeading(
      QStringLiteral("openingHoursHeading"), [](const l10n::AppLocalizations& l) { return l.openingHours(); },
      [](const l10n::AppLocalizations& l) { return l.openingHoursDescription(); }));
  QMap<QString, core::DorvTextField*> days;
  for (const QString& key : wallFormDayKeys()) {
    core::DorvTextField* day = nullptr;
    // labelledField hands the text field back through `day`, which is why it can be used right
    // after this call.
    column->addWidget(core::labelledField(
        &day, QStringLiteral("wallHours_") + key, [key](const l10n::AppLocalizations& l) { return dayLabel(l, key); },
        [](const l10n::AppLocalizations& l) { return l.example_hours(); }));
    // A day missing from `hours` gives an empty string, so its field starts empty.
    day->setText(hours.value(key));
    days.insert(key, day);
  }
  return days;
}

// Days left empty stay in the result with an empty string, and no text is trimmed or checked.
QMap<QString, QString> typedOpeningHours(const QMap<QString, core::DorvTextField*>& days) {
  QMap<QString, QString> hours;
  for (auto it = days.constBegin(); it != days.constEnd(); ++it) hours.insert(it.key(), it.value()->text());
  return hours;
}

// The button gets no press action here; setSaveButtonState supplies it.
core::GradientButton* addSaveButton(QVBoxLayout* column, const QString& objectName,
                                    std::function<QString(const l10n::AppLocalizations&)> label) {
  auto* button = new core::GradientButton(QString());
  button->setObjectName(objectName);
  button->setIconName(QStringLiteral("check"));
  core::bindText(button, std::move(label));
  column->addSpacing(8);
  column->addWidget(button);
  return button;
}

// `page` must not have a layout yet, since the one made here becomes its layout and holds nothing
// but the guard around `frame`.
core::LeaveGuard* guardForm(QWidget* page, QWidget* frame, std::function<bool()> hasChanges,
                            std::function<platform::async::Task<void>()> save) {
  auto* guard = new core::LeaveGuard(frame, std::move(hasChanges), std::move(save));
  auto* root = new QVBoxLayout(page);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(guard);
  return guard;
}

void setSaveButtonState(core::GradientButton* button, bool saving, std::function<void()> save) {
  button->setBusy(saving);
  // An empty action while saving keeps a second press from starting a second save. Call this again
  // with saving false to put `save` back.
  button->setOnPressed(saving ? std::function<void()>() : std::move(save));
}

// `photos` is taken by value, so the list lives in the coroutine across the wait and the caller's
// own list stays unchanged until it takes over the result. `context` is not used after the wait.
platform::async::Task<std::optional<QList<WallPhotoDraft>>> withPickedPhotos(QWidget* context,
                                                                             QList<WallPhotoDraft> photos) {
  const int allowed = photosStillAllowed(photos.size());
  // With no room left the picker is not opened at all, and the caller gets the same empty answer
  // as when nothing was picked.
  if (allowed <= 0) co_return std::nullopt;
  platform::async::Task<QStringList> picking = pickWallPhotoFiles(context, allowed);
  const QStringList files = co_await picking;
  if (files.isEmpty()) co_return std::nullopt;
  for (const QString& file : files) photos.append(WallPhotoDraft::picked(file));
  co_return photos;
}

}  // namespace dorv::walls::internal
