// The pieces of a form page: its frame (a frosted bar over a scrolling column that follows the
// content width), labelled themed fields, section headings, an outlined tap box, and the nudge
// that gives a part that changed its height its room.
//
//   auto* frame = new FormPageFrame([](const l10n::AppLocalizations& l) { return l.wallsCreate(); },
//                                   QStringLiteral("wallForm"), {20, 16, 20, 136});
//   frame->column()->addWidget(labelledField(&name_, "wallNameInput", nameLabel, nameHint));
#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/widgets/interaction.h"

class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::ui {
class ScrollView;
}

namespace dorv::core {

class DorvFormField;
class DorvTextArea;
class DorvTextField;
class FrostedAppBar;

using LocalizedText = std::function<QString(const l10n::AppLocalizations&)>;

// Asks every layout from the widget up to the window to be made again: a part of a form that
// changed its height (photos added, a map picked) gets its room in the scrolling column.
void relayoutUp(QWidget* widget);

// The frosted bar with the title over a scrolling column (spacing 16) whose side margins follow
// the content width; the bar and the scroll view are named `namePrefix` + "Bar" / "Scroll".
class FormPageFrame final : public QWidget {
  Q_OBJECT
 public:
  FormPageFrame(LocalizedText title, const QString& namePrefix, QMargins columnMargins, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }
  FrostedAppBar* bar() const { return bar_; }
  platform::ui::ScrollView* scroll() const { return scroll_; }

 private:
  FrostedAppBar* bar_;
  platform::ui::ScrollView* scroll_;
  QVBoxLayout* column_;
};

// A labelled one-line themed field with its hint; the texts follow the language.
DorvFormField* labelledField(DorvTextField** field, const QString& objectName, LocalizedText label, LocalizedText hint);
// The same with a multi-line field that shows `lines` lines.
DorvFormField* labelledArea(DorvTextArea** field, const QString& objectName, LocalizedText label, LocalizedText hint,
                            int lines);
// A bold heading (17) and, when given, a muted note (13) below it.
QWidget* sectionHeading(const QString& objectName, LocalizedText title, LocalizedText note = {});

// A rounded box (radius 16) with a thin outline on a faint accent tint around the child, run by a
// tap or by Enter and Space while focused; highlighted, its outline is the accent, 2 wide.
class OutlinedTapBox final : public KeyTapDetector {
  Q_OBJECT
 public:
  OutlinedTapBox(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);
  void setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool highlighted_ = false;
};

}  // namespace dorv::core
