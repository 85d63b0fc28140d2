// The hint under a grade picker while the chosen grade is "?": other climbers will rate it later.
#pragma once

#include <QWidget>

#include <functional>

namespace dorv::core {

class GradeUnknownNote final : public QWidget {
  Q_OBJECT
 public:
  // `onClose` runs when the note's close button is pressed (the editor decides what follows).
  explicit GradeUnknownNote(std::function<void()> onClose, QWidget* parent = nullptr);
};

}  // namespace dorv::core
