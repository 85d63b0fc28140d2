// The meetup editor's controls: the category pills, the place, date and time tiles, the contact
// chips and the photo preview.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/widgets/interaction.h"
#include "features/invites/presentation/meetup_editor_model.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

class QPushButton;

namespace dorv::invites {

// A category pill: its gradient and white while selected, else the card colour with a border and
// the icon in the category's colour.
class CategoryPill final : public QAbstractButton {
 public:
  explicit CategoryPill(InviteCategory category);
  QSize sizeHint() const override { return {14 + 24 + fontMetrics().horizontalAdvance(text()) + 16, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  InviteCategory category_;
};

// A tile 56 high with an icon, a bold label and an optional clear button.
class PickerTile final : public core::KeyTapDetector {
 public:
  PickerTile(const QString& name, const QString& icon, std::function<void()> onTap);
  void setLabel(const QString& text, bool muted);
  QString label() const { return label_->text(); }
  QPushButton* clearButton() const { return clear_; }

 private:
  void restyle();
  QLabel* label_;
  QPushButton* clear_;
  bool muted_ = false;
};

// A selectable chip of a contact, of "Info in the message" or of "No contact".
class ChoiceChip final : public QAbstractButton {
 public:
  static constexpr int kMaxText = 320;
  ChoiceChip(const QString& name, const QString& label, std::optional<profile::ContactKind> kind, QString icon = {});
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<profile::ContactKind> kind_;
  QString icon_;
};

// The photo at 16:9, cropped to fill, with a round dark remove button.
class PhotoPreview final : public QWidget {
 public:
  PhotoPreview(std::optional<QString> file, std::optional<QString> url, std::function<void()> onTap,
               std::function<void()> onRemove);
  ~PhotoPreview() override { lifetime_.end(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return w * 9 / 16; }
  QSize sizeHint() const override { return {320, 180}; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  platform::async::Task<void> load(QString path, platform::async::AliveToken alive);
  std::function<void()> onTap_;
  QWidget* network_ = nullptr;
  QPushButton* remove_;
  QImage image_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::invites
