// The controls the create and edit route forms are built of, and that other boulder forms reuse:
// the Font / V-scale toggle of a form's own scale, the setting-date tile with its picker, the
// square photo action buttons, the start-position picker over the wall map, the grade section,
// the tag chips with the locked generator chip, the three rule cards, the online dot of the
// author picker, and the photo source sheet.
//
//   auto* toggle = new RouteScaleToggle(useV, [this](bool v) { switchScale(v); });
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "platform/device/image_picker.h"
#include "core/localization/language_change.h"
#include "core/widgets/interaction.h"
#include "features/routes/domain/route_form.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

class QLabel;
class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::ui {
class Animation;
}
namespace dorv::core {
class DorvFormField;
class DorvTextArea;
class DorvTextField;
class FrostedAppBar;
class MaterialIcon;
}  // namespace dorv::core
namespace dorv::platform::device {
class ImagePicker;
}
namespace dorv::platform::ui {
class ScrollView;
}

namespace dorv::routes::editor {

// The two-tab scale toggle of a form (30 high, radius 12): it sets the form's scale only, unlike
// the application-wide GradeScaleToggle. A tap on the tab already chosen is reported too.
class RouteScaleToggle final : public QWidget {
  Q_OBJECT
 public:
  // How the chosen tab is filled: with the card colour, or with the accent at 22 % (dark) / 14 %.
  enum class Fill { card, accentTint };
  RouteScaleToggle(bool useV, std::function<void(bool useV)> onChanged, Fill fill = Fill::card,
                   QWidget* parent = nullptr);
  void setUseV(bool useV);
  bool useV() const { return useV_; }
  // Another text on the V tab than the forms' (the generator's options name it "V").
  void setVLabel(core::LocalText label);
  // The chosen tab's fill slides to a newly chosen tab over 150 ms (off by default).
  void setAnimated(bool animated);
  // Where the fill is: 0 under the Font tab, 1 under the V tab.
  double fillPosition() const { return fillAt_; }
  QWidget* fontTab() const;
  QWidget* vTab() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  class Tab;
  QColor fillColour() const;
  bool useV_;
  Fill fill_;
  Tab* font_;
  Tab* v_;
  platform::ui::Animation* slide_ = nullptr;
  double fillAt_ = 0;
};

// Asks for a setting date between 1 January 1980 and now; none when dismissed.
platform::async::Task<std::optional<QDateTime>> pickRouteDate(QWidget* context, std::optional<QDateTime> initial);

// The route date as a tile: the date, or the unknown-date text; a clear button with a date.
class RouteDatePickerTile final : public core::KeyTapDetector {
  Q_OBJECT
 public:
  RouteDatePickerTile(std::optional<QDateTime> date, std::function<void(std::optional<QDateTime>)> onChanged,
                      QWidget* parent = nullptr);
  ~RouteDatePickerTile() override;
  void setDate(std::optional<QDateTime> date);
  const std::optional<QDateTime>& date() const { return date_; }
  QWidget* clearButton() const { return clear_; }
  QLabel* textLabel() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void apply();
  std::optional<QDateTime> date_;
  std::function<void(std::optional<QDateTime>)> onChanged_;
  QLabel* text_;
  core::MaterialIcon* icon_;
  QWidget* clear_;
  core::MaterialIcon* clearIcon_;
  platform::async::LifetimeGuard lifetime_;
};

// A 44 x 44 action under the hold editor: tinted in its colour when it has an action, greyed out
// (still with its tooltip) without one.
class AddPhotosIcon;

class PhotoActionButton final : public QWidget {
  Q_OBJECT
 public:
  PhotoActionButton(const QString& icon, const QString& tooltip, std::function<void()> onTap, QColor colour,
                    QWidget* parent = nullptr);
  bool isActive() const { return static_cast<bool>(onTap_); }
  void trigger();
  QSize sizeHint() const override { return {44, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString icon_;
  std::function<void()> onTap_;
  QColor colour_;
  AddPhotosIcon* addPhotos_ = nullptr;
};

// The start position on the wall map: the map with the dot (both coordinates set) and the tap
// that reports the position (each 0..1); radius 16, the map's ratio kept between 0.4 and 3.
QWidget* routeMapPositionPicker(const QString& mapImageUrl, std::optional<double> x, std::optional<double> y,
                                std::function<void(double, double)> onTap);
// The same with its title, info and 16 below.
QWidget* routeMapPositionSection(const QString& mapImageUrl, std::optional<double> x, std::optional<double> y,
                                 std::function<void(double, double)> onTap);

// The generator tag as a disabled chip that cannot be removed.
QWidget* generatorTagChip();

// A circle 11 x 11 with a white rim: green when online, muted otherwise.
class AuthorOnlineDot final : public QWidget {
  Q_OBJECT
 public:
  explicit AuthorOnlineDot(bool online, QWidget* parent = nullptr);
  bool online() const { return online_; }
  QSize sizeHint() const override { return {11, 11}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool online_;
};

// The grade row (label, info button, scale toggle), the chips "?" and the scale's grades, and the
// unknown-grade note while it may show.
struct GradeSectionState {
  QString grade;
  bool useV = false;
  bool showUnknownNote = false;
};
struct GradeSectionActions {
  std::function<void(QString grade)> choose;
  std::function<void(bool useV)> switchScale;
  std::function<void()> closeNote;
};
QWidget* routeGradeSection(const GradeSectionState& state, const GradeSectionActions& actions,
                           RouteScaleToggle::Fill fill);

// The tag chips of the form's keys; `withGenerator` adds the locked generator chip. A toggle hands
// back the whole new list (unknown tags kept in place, a chosen one appended).
QWidget* routeTagChips(const QStringList& tags, bool withGenerator, std::function<void(QStringList)> onChanged);

// The three rule cards: no matching, all feet and campus (the last two exclude each other).
QWidget* routeRuleCards(const RuleSwitches& rules, std::function<void(RuleSwitches)> onChanged);

// The bold section label of the forms.
QLabel* routeSectionLabel(std::function<QString(const l10n::AppLocalizations&)> text, const QString& objectName);

// The error line under the save button for a refusal.
QString routeFormRefusalText(const l10n::AppLocalizations& l10n, RouteFormRefusal refusal);

// The photo source sheet (the portrait hint and the gallery entry), then the gallery: one photo,
// at most 2400 x 2400 at JPEG quality 88. None when cancelled, and when the file holds no readable
// photo (refused in a note that names it).
platform::async::Task<std::optional<platform::device::PickedImage>> pickRoutePhoto(QWidget* context);
// The same for several photos at once: every readable one chosen, in the dialog's order, up to
// `room`; more chosen than that are left out with a note that says how many a route may have.
platform::async::Task<QList<platform::device::PickedImage>> pickRoutePhotos(QWidget* context, int room);

// Replaces what a holder shows with a new widget (the sections that are made again on a change).
class SectionSlot final : public QWidget {
  Q_OBJECT
 public:
  explicit SectionSlot(const QString& objectName, QWidget* parent = nullptr);
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

 private:
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
};

}  // namespace dorv::routes::editor
