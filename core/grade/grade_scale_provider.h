// The user's chosen grade scale: a notifier stored under "grade_scale_v1", and the scope through
// which the application root hands it down the view tree.
//
//   container.notifier(gradeScaleProvider).set(GradeScale::v);
//   label->setText(gradeLabel(this, route.grade));        // in the scale of the nearest scope
#pragma once

#include "core/constants/grade_scales.h"
#include "platform/state/notifier_provider.h"

#include <QWidget>

namespace dorv::core {

inline const QString kGradeScalePreference = QStringLiteral("grade_scale_v1");

class GradeScaleNotifier : public platform::state::Notifier<GradeScale> {
 public:
  // The stored choice; `font` when none is stored or the store cannot be read.
  GradeScale build(platform::state::Ref& ref);
  // Changes the state at once, then stores the choice in the background (a failed write is
  // ignored); choosing the current scale does nothing.
  void set(GradeScale scale);
};

extern const platform::state::NotifierProvider<GradeScaleNotifier> gradeScaleProvider;

// Holds a subtree and hands `scale` down to it; dependants refresh when the scale changes.
class GradeScaleScope final : public QWidget {
  Q_OBJECT
 public:
  explicit GradeScaleScope(GradeScale scale = GradeScale::font, QWidget* child = nullptr, QWidget* parent = nullptr);
  void setScale(GradeScale scale);
  GradeScale scale() const { return scale_; }
  // Puts the subtree in, filling the scope; the previous child is deleted.
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }

  // The scale of the nearest scope at or above `context` (registering it as a dependant), `font`
  // when there is none.
  static GradeScale of(const QWidget* context);

 private:
  GradeScale scale_;
  QWidget* child_ = nullptr;
};

// A grade shown in the scale of the nearest GradeScaleScope: the one call views use.
QString gradeLabel(const QWidget* context, const QString& grade);

}  // namespace dorv::core
