// The controls of the template editor (the chips of its step bar, its save indicator, the buttons,
// check boxes and values of its bottom panels) and the helpers its steps build their rows with.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>

#include "features/generator/presentation/screens/template_editor_model.h"

namespace dorv::core {
struct AppColors;
class DorvTextField;
}  // namespace dorv::core
namespace dorv::platform::ui {
class Slider;
}
namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::generator {

// A slider in the theme's colours (its inactive track the theme's border), now and after a change
// of theme.
void themeSlider(platform::ui::Slider* slider);
// The widget's text in `colour` (its window text, text and button text).
void setTextColour(QWidget* w, QColor colour);
// A wrapping label of that size, weight and colour.
QLabel* label(const QString& name, const QString& text, int pixels, QFont::Weight weight, QColor colour);
// The hint style of the panels: 13 px, line height 1.35, the secondary text colour.
QLabel* hint(const QString& name, const QString& text, const core::AppColors& c);
// An icon of `size` pixels on a label of that size.
QLabel* sizedIcon(const QString& icon, int size, QColor colour);
// The unit shown at the right inside a number field.
void addSuffix(core::DorvTextField* field, const QString& suffix);
// A numbered instruction line: the number in white bold inside a small accent circle.
QWidget* bullet(const QString& number, const QString& text, const core::AppColors& c);
// A bold title with an info dot that explains it.
QWidget* titleWithInfo(const QString& name, const QString& title, const QString& help, const core::AppColors& c);
// A vertical scroll view over `content`.
QWidget* scroller(QWidget* content);

// A filled accent button with an optional icon before or after its label, cut with an ellipsis.
class FilledButton final : public QAbstractButton {
 public:
  FilledButton(const QString& name, const QString& text, const QString& icon, bool iconAfter,
               QWidget* parent = nullptr);
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 40 + 26, 46}; }
  QSize minimumSizeHint() const override { return {80, 46}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  bool after_;
};

// A text button with a leading icon in the accent colour.
class TextButton final : public QAbstractButton {
 public:
  TextButton(const QString& name, const QString& text, const QString& icon, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 20 + 26, 46}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
};

// One chip of the step bar: "N. Title", selected in the accent, a green check once done.
class StepChip final : public QAbstractButton {
 public:
  explicit StepChip(int index, QWidget* parent = nullptr);
  void set(const QString& text, bool selected, bool done);
  bool selected() const { return selected_; }
  bool done() const { return done_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int index_;
  bool selected_ = false;
  bool done_ = false;
};

// The save state chip of the app bar: nothing while idle, else an icon and a short text.
class SaveIndicator final : public QAbstractButton {
 public:
  explicit SaveIndicator(QWidget* parent = nullptr);
  void set(TemplateSaveState state, const l10n::AppLocalizations& l);
  TemplateSaveState state() const { return state_; }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 48, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TemplateSaveState state_ = TemplateSaveState::idle;
};

// A check box whose box is drawn in the text colour (the accent with a white check when on), so
// that it stands out on the panel in both themes, also under a sheet's veil.
class ThemedCheckBox final : public QCheckBox {
 public:
  explicit ThemedCheckBox(const QString& text, QWidget* parent = nullptr) : QCheckBox(text, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A round 38 px button showing a dot size: the primary colour at 14 % with a 2 px ring when
// selected, else a 1 px ring in the divider colour; in its centre a 2 px circle of 8, 14 or 22 px.
class TemplateDotSizeButton final : public QAbstractButton {
 public:
  TemplateDotSizeButton(int sizeIndex, bool selected, QWidget* parent = nullptr);
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int size_;
  bool selected_;
};

// The value of a stepper: bold text that a click or Enter/Space opens for typing (when it has an
// action).
class TappableValue final : public QLabel {
 public:
  explicit TappableValue(std::function<void()> tap, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  std::function<void()> tap_;
  bool pressed_ = false;
};

// A sheet with rounded top corners in the card colour.
class PanelSheet final : public QWidget {
 public:
  explicit PanelSheet(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("tedPanel")); }

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace dorv::generator
