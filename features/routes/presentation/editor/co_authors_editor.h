// The authors of a route as a row of chips: the owner first, then up to a limit of co-authors with
// remove buttons, and an add chip that opens the friends picker (or the general person picker).
// It keeps no list of its own: every change goes to `onChanged` with both new lists, and the
// owner screen builds it again with them through setParams.
#pragma once

#include "core/utils/name_utils.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace dorv::platform::ui {
class ScrollView;
}

namespace dorv::routes::editor {

class CoAuthorsEditor : public QWidget {
  Q_OBJECT
 public:
  using Picker = std::function<platform::async::Task<std::optional<core::AuthorRef>>(QWidget* context, QString ownerId,
                                                                                     QSet<QString> leaveOut)>;

  struct Params {
    QString ownerId;
    QString ownerName;
    QStringList coAuthorIds;
    QStringList coAuthorNames;  // may be shorter; a missing name is empty
    int maxCoAuthors = 3;
    bool showOwner = true;
    bool editable = true;
    std::optional<bool> removable;  // none: as editable
    bool usePersonPicker = false;   // the general person picker instead of the friends picker
    std::optional<QString> title;
    std::optional<QString> info;
    std::optional<QString> addLabel;
    std::function<void(QStringList ids, QStringList names)> onChanged;
    // Replaces the picker (tests); by default the friends or the general person picker.
    Picker picker;
  };

  explicit CoAuthorsEditor(Params params, QWidget* parent = nullptr);
  ~CoAuthorsEditor() override;
  void setParams(Params params);
  const Params& params() const { return params_; }

  // The shown chips (after the owner's when it is hidden), in order.
  QList<QWidget*> chips() const { return chips_; }
  // The add chip, none at the maximum or when not editable.
  QWidget* addChip() const { return add_; }
  // Removing the chip at index i (0: the owner) drops co-author i - 1.
  void removeAt(int index);
  platform::async::Task<void> add();

 private:
  void rebuild();
  Params params_;
  QWidget* titleHost_;
  QVBoxLayout* titleLayout_;
  platform::ui::ScrollView* scroll_;
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  QList<QWidget*> chips_;
  QWidget* add_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes::editor
