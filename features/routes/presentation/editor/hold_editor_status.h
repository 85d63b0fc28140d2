// The status block under the hold editor: the detection progress card and the note of overlapping
// holds, kept in step with the shared PhotoRouteEditorController.
#pragma once

#include "features/routes/presentation/editor/photo_route_editor_controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace dorv::routes::editor {

// The detection progress card: a spinner, the stage text and the elapsed seconds with a progress
// bar while a run goes on; a check and the done text after it.
class ScanStatusCard : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    std::optional<QString> stageText;
    std::optional<QString> doneText;
    double progress = 0;
    double elapsed = 0;
  };

  explicit ScanStatusCard(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  bool running() const { return params_.stageText.has_value(); }
  // The shown line and time ("12.3 s", empty when not running).
  QString lineText() const;
  QString elapsedText() const;
  bool progressShown() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params params_;
};

// The note of overlapping marked holds; a tap shows or hides them.
class OverlapNoteChip : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    int count = 0;
    bool highlighted = false;
    std::function<void()> onTap;
  };

  explicit OverlapNoteChip(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QString text() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Params params_;
};

// The detection card and the overlap note, as the controller reports them; nothing when neither
// applies.
class HoldEditorStatus : public QWidget {
  Q_OBJECT
 public:
  explicit HoldEditorStatus(PhotoRouteEditorController* controller, QWidget* parent = nullptr);
  void setController(PhotoRouteEditorController* controller);
  ScanStatusCard* card() const { return card_; }
  OverlapNoteChip* overlapNote() const { return note_; }

 private:
  void sync();
  QPointer<PhotoRouteEditorController> controller_;
  QMetaObject::Connection connection_;
  QVBoxLayout* column_;
  ScanStatusCard* card_;
  QWidget* gap_;
  OverlapNoteChip* note_;
};

}  // namespace dorv::routes::editor
