// Pieces the wall forms, the information page and the owner tools are built of besides the
// shared form page pieces of core/widgets/form_page.h: the day labels, the add panels, the
// wall-map box, the one-source gallery sheet, the image of a picked file, the opening hours and the
// save button.
#pragma once

#include <QImage>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <exception>
#include <optional>

#include "core/widgets/form_page.h"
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

// The file's picture reduced to at most `maxWidth` pixels wide; a null image when unreadable.
QImage loadLocalImage(const QString& path, int maxWidth);

// The label of a day key of the forms; any other key unchanged.
QString dayLabel(const l10n::AppLocalizations& l10n, const QString& key);
// The label of a weekday (1 = Monday .. 7 = Sunday; any other number: Sunday).
QString weekdayLabel(const l10n::AppLocalizations& l10n, int weekday);

// A small rounded chip with bold figures of equal width (the photo counter).
class CounterChip final : public QLabel {
  Q_OBJECT
 public:
  explicit CounterChip(QWidget* parent = nullptr);
};

// Fills `page` with the form's frame behind a leave guard that offers to save unsaved input.
core::LeaveGuard* guardForm(QWidget* page, QWidget* frame, std::function<bool()> hasChanges,
                            std::function<platform::async::Task<void>()> save);

// The opening hours section: its heading and note, then a labelled field a day (object names
// "wallHours_" + day key) filled from `hours`; the fields by day key.
QMap<QString, core::DorvTextField*> addOpeningHours(QVBoxLayout* column, const QMap<QString, QString>& hours = {});
// What the day fields hold now, by day key, as typed.
QMap<QString, QString> typedOpeningHours(const QMap<QString, core::DorvTextField*>& days);

// The form's last row: its save button with a check mark, 8 below the fields.
// The picked files of the drafts (not the stored photos).
QStringList pickedFiles(const QList<WallPhotoDraft>& photos);

// Gives the wall form's text fields below `form` the bounds the server's rules set for the texts
// they are stored in: typing stops at the bound instead of the whole save being refused.
void boundWallFormFields(QWidget* form);
// What a failed create or edit of the user's own wall says: a refusal by the rules is about the
// form's values ("check the fields"), anything else as userErrorText tells it.
QString wallSaveFailureText(const QWidget* context, std::exception_ptr error);

core::GradientButton* addSaveButton(QVBoxLayout* column, const QString& objectName,
                                    std::function<QString(const l10n::AppLocalizations&)> label);
// The form's save button: busy and inert while saving, else a press runs `save`.
void setSaveButtonState(core::GradientButton* button, bool saving, std::function<void()> save);

// The form's photos with as many picked files appended as the form still takes; none when nothing
// was picked.
platform::async::Task<std::optional<QList<WallPhotoDraft>>> withPickedPhotos(QWidget* context,
                                                                             QList<WallPhotoDraft> photos);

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
  core::OutlinedTapBox* box_ = nullptr;
  QVBoxLayout* layout_;
  bool showsImage_ = false;
  bool clearable_ = true;
};

}  // namespace dorv::walls::internal
