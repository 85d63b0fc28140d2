// The input fields of the theme, for every form of the features: a one-line text field, a
// multi-line field, a selection field (drop-down) and a field with its error line below it.
// Filled with AppColors.card, corner radius 16, content padding 20 x 16, border in
// AppColors.border, 2 px brand blue when focused, 1.5 px error red when in error, hint 15 px in
// AppColors.textMuted. They follow a change of theme by themselves; a screen only places them.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

class QLabel;

namespace dorv::core {

class DorvTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit DorvTextField(QWidget* parent = nullptr);
  explicit DorvTextField(const QString& text, QWidget* parent = nullptr);
  // Shows the error border (DorvFormField sets it with its error line).
  void setError(bool error);
  bool hasError() const { return error_; }

 private:
  void restyle();
  bool error_ = false;
};

class DorvTextArea : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit DorvTextArea(QWidget* parent = nullptr);
  // The height that shows `lines` lines of text whole inside the field's border and padding, with
  // room for the thicker border of the focused field.
  int heightForLines(int lines);
  void setError(bool error);
  bool hasError() const { return error_; }
  // At most `length` characters (UTF-16 units, as the stored text's bound counts them; 0: any
  // number): typed or pasted text past it is cut off, without splitting a character in two.
  void setMaxLength(int length);
  int maxLength() const { return maxLength_; }

 private:
  void restyle();
  void cutToMaxLength();
  bool error_ = false;
  int maxLength_ = 0;
  bool cutting_ = false;
};

class DorvSelectField : public QComboBox {
  Q_OBJECT
 public:
  explicit DorvSelectField(QWidget* parent = nullptr);
  void setError(bool error);
  bool hasError() const { return error_; }

 protected:
  // The field itself, then its chevron in the theme's muted colour (the style's arrow is off).
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();
  bool error_ = false;
};

// A field with an optional label above it and its error line below it (12 px, error red); the
// error line takes no room while there is no error.
class DorvFormField : public QWidget {
  Q_OBJECT
 public:
  // `field` is a DorvTextField, DorvTextArea or DorvSelectField; the form field owns it.
  explicit DorvFormField(QWidget* field, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  // Shows the error text below the field and the error border, or hides both.
  void setErrorText(const std::optional<QString>& error);
  QWidget* field() const { return field_; }
  QLabel* labelLine() const { return label_; }
  QLabel* errorLine() const { return error_; }

 private:
  QWidget* field_;
  QLabel* label_;
  QLabel* error_;
};

// Scrolls the scrolling column that holds `field` (a form field with its error line) until the
// field lies in its upper part, below the form's bar: a refused save shows the field to mend and
// its message, however far down the save button sits.
void revealField(QWidget* field);

}  // namespace dorv::core
