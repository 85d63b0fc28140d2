// Floating notes at the bottom of a window, one at a time: a new note replaces the shown one. A
// note without an action hides after its duration; one with an action stays until the action is
// used or the note is dismissed. The host belongs to the window, so a note asked for by a page that
// has closed since still shows.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace dorv::platform::ui {

class Animation;

struct NoteStyle {
  QColor background{0x25, 0x28, 0x39};
  QColor text = Qt::white;
  QColor action{0x44, 0x90, 0xE0};
  QColor border = Qt::transparent;
  int cornerRadius = 12;
  int horizontalInset = 16;
  int bottomInset = 14;
  int maxWidth = 640;
};

struct Note {
  QString text;
  QWidget* content = nullptr;  // shown instead of the text when given (the host takes it)
  QString actionLabel;
  std::function<void()> action;
  int durationMs = 4000;
  bool showCloseButton = false;  // also shown for every note with an action, so it can be dismissed
  NoteStyle style;
};

class NoteHost final : public QWidget {
  Q_OBJECT
 public:
  // The host of the window that `anyWidget` lies in, made on first use.
  static NoteHost* of(QWidget* anyWidget);
  ~NoteHost() override;

  void show(Note note);
  void dismiss();
  bool isShowing() const { return showing_; }
  QString currentText() const { return current_.text; }
  QWidget* noteWidget() const { return panel_; }

  static constexpr int kDurationMs = 250;

 signals:
  void noteShown();
  void noteHidden();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit NoteHost(QWidget* window);
  void placePanel();
  void clearPanel();

  Note current_;
  QWidget* panel_ = nullptr;
  Animation* animation_;
  double t_ = 0;
  int timer_ = 0;
  bool showing_ = false;
};

}  // namespace dorv::platform::ui
