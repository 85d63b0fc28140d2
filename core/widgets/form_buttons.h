// The button kinds of the theme for the features' forms and pages: filled, outlined and text
// buttons, the floating action button and chips. Each follows a change of theme by itself.
//   filled: brand blue, white label, radius 16, padding 32 x 16, at least 52 high, label 16 px 600;
//   outlined: the accent's label and 1.5 px outline, same metrics;
//   text: the accent's label, 14 px 600;
//   floating action button: white on brand blue, radius 20, a soft shadow;
//   chip: AppColors.card with an AppColors.border outline, radius 12, padding 12 x 8, label 13 px
//   500 in AppColors.text; selected: brand blue at 10 %.
// Outlined and text buttons use AppColors.accent, which is the brand blue in the light theme and
// a lighter blue in the dark one, so that their labels keep 4.5:1 on the dark page.
#pragma once

#include <QPushButton>

namespace dorv::core {

class DorvButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, outlined, text, floatingAction, chip };
  DorvButton(Kind kind, const QString& label, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  // A Material icon (by ligature name) before the label; empty: none.
  void setIconName(const QString& icon);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  Kind kind_;
  QString icon_;
};

// Shorthands for the kinds.
class DorvFilledButton final : public DorvButton {
 public:
  explicit DorvFilledButton(const QString& label, QWidget* parent = nullptr)
      : DorvButton(Kind::filled, label, parent) {}
};
class DorvOutlinedButton final : public DorvButton {
 public:
  explicit DorvOutlinedButton(const QString& label, QWidget* parent = nullptr)
      : DorvButton(Kind::outlined, label, parent) {}
};
class DorvTextButton final : public DorvButton {
 public:
  explicit DorvTextButton(const QString& label, QWidget* parent = nullptr) : DorvButton(Kind::text, label, parent) {}
};
class DorvFab final : public DorvButton {
 public:
  explicit DorvFab(const QString& icon, QWidget* parent = nullptr);
};
// A checkable chip; its checked state is its selected state.
class DorvChip final : public DorvButton {
 public:
  explicit DorvChip(const QString& label, QWidget* parent = nullptr);
};

}  // namespace dorv::core
