// Pieces the wall forms, the information page and the owner tools are built of: the form page's
// frame, labelled themed fields, the day labels, the add panels, the wall-map box, the one-source
// gallery sheet and the image of a picked file.
#pragma once

#include <QImage>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/widgets/interaction.h"
#include "features/walls/domain/wall_forms.h"
#include "platform/async/task.h"
#include "platform/ui/completion.h"

class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::core {
class DorvFormField;
class DorvTextField;
class DorvTextArea;
class FrostedAppBar;
class GradientButton;
class LeaveGuard;
}  // namespace dorv::core
namespace dorv::platform::ui {
class ScrollView;
}

namespace dorv::walls::internal {

// Asks every layout from the widget up to the window to be made again: a part of a form that
// changed its height (photos added, a map picked) gets its room in the scrolling column.
void relayoutUp(QWidget* widget);

// The file's picture reduced to at most `maxWidth` pixels wide; a null image when unreadable.
QImage loadLocalImage(const QString& path, int maxWidth);

// The label of a day key of the forms; any other key unchanged.
QString dayLabel(const l10n::AppLocalizations& l10n, const QString& key);
// The label of a weekday (1 = Monday .. 7 = Sunday; any other number: Sunday).
QString weekdayLabel(const l10n::AppLocalizations& l10n, int weekday);

// Waits for a completion's value.
platform::async::Task<std::optional<QVariant>> awaitCompletion(platform::ui::CompletionPtr completion);

// A sheet with the one photo source, the gallery; true when it was chosen.
platform::async::Task<bool> chooseGallerySource(QWidget* context);

// A rounded box with a thin outline on a faint accent tint around the child, run by a tap or by
// Enter and Space while focused.
class OutlinedTapBox final : public core::KeyTapDetector {
  Q_OBJECT
 public:
  OutlinedTapBox(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; update(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool highlighted_ = false;
};

// A small rounded chip with bold figures of equal width (the photo counter).
class CounterChip final : public QLabel {
  Q_OBJECT
 public:
  explicit CounterChip(QWidget* parent = nullptr);
};

// The frame of the wall forms: the frosted bar with the title over a scrolling column whose side
// margins follow the content width (at most 1100, at least 16 from each edge) plus 4.
class WallFormFrame final : public QWidget {
  Q_OBJECT
 public:
  explicit WallFormFrame(std::function<QString(const l10n::AppLocalizations&)> title, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }
  core::FrostedAppBar* bar() const { return bar_; }
  platform::ui::ScrollView* scroll() const { return scroll_; }

 private:
  core::FrostedAppBar* bar_;
  platform::ui::ScrollView* scroll_;
  QVBoxLayout* column_;
};

// A labelled one-line themed field with its hint; the texts follow the language.
core::DorvFormField* labelledField(core::DorvTextField** field, const QString& objectName,
                                   std::function<QString(const l10n::AppLocalizations&)> label,
                                   std::function<QString(const l10n::AppLocalizations&)> hint);
// The same with a multi-line field of `lines` visible lines.
core::DorvFormField* labelledArea(core::DorvTextArea** field, const QString& objectName,
                                  std::function<QString(const l10n::AppLocalizations&)> label,
                                  std::function<QString(const l10n::AppLocalizations&)> hint, int lines);
// A bold heading and, when given, a muted note below it.
QWidget* sectionHeading(const QString& objectName, std::function<QString(const l10n::AppLocalizations&)> title,
                        std::function<QString(const l10n::AppLocalizations&)> note = {});

// Fills `page` with the form's frame behind a leave guard that offers to save unsaved input.
core::LeaveGuard* guardForm(QWidget* page, QWidget* frame, std::function<bool()> hasChanges,
                            std::function<platform::async::Task<void>()> save);

// The opening hours section: its heading and note, then a labelled field a day (object names
// "wallHours_" + day key) filled from `hours`; the fields by day key.
QMap<QString, core::DorvTextField*> addOpeningHours(QVBoxLayout* column, const QMap<QString, QString>& hours = {});
// What the day fields hold now, by day key, as typed.
QMap<QString, QString> typedOpeningHours(const QMap<QString, core::DorvTextField*>& days);

// The form's last row: its save button with a check mark, 8 below the fields.
core::GradientButton* addSaveButton(QVBoxLayout* column, const QString& objectName,
                                    std::function<QString(const l10n::AppLocalizations&)> label);
// The form's save button: busy and inert while saving, else a press runs `save`.
void setSaveButtonState(core::GradientButton* button, bool saving, std::function<void()> save);

// The form's photos with as many picked files appended as the form still takes; none when nothing
// was picked.
platform::async::Task<std::optional<QList<WallPhotoDraft>>> withPickedPhotos(QWidget* context, QList<WallPhotoDraft> photos);

// The wall-map box of the create form: a 160 high placeholder inviting to add a map, or the
// picked photo in its own ratio inside an accent outline with a close button that clears it.
class WallMapBox final : public QWidget {
  Q_OBJECT
 public:
  WallMapBox(std::function<void()> onTap, std::function<void()> onClear, QWidget* parent = nullptr);
  // A picked file, a stored address, or neither.
  void showFile(const std::optional<QString>& file);
  void showUrl(const QString& url);
  void showNothing() { showFile(std::nullopt); }
  bool showsImage() const { return showsImage_; }
  void setClearable(bool clearable);

 private:
  void rebuild(QWidget* image);
  std::function<void()> onTap_;
  std::function<void()> onClear_;
  OutlinedTapBox* box_ = nullptr;
  QVBoxLayout* layout_;
  bool showsImage_ = false;
  bool clearable_ = true;
};

}  // namespace dorv::walls::internal
