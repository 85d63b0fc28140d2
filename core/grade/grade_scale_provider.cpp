/*
 * Keeps the chosen grade scale in a notifier backed by preferences, and passes a scale down the
 * widget tree through a scope. Views ask for a label by widget, which finds the scope's scale and
 * formats the grade with it. The two halves are not connected here: whoever holds the scope must
 * call setScale when the notifier changes.
 */
#include "core/grade/grade_scale_provider.h"

#include "core/data/quiet_task.h"
#include "core/grade/grade_format.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/state/scope.h"

#include <QVBoxLayout>

namespace dorv::core {

namespace state = platform::state;

GradeScale GradeScaleNotifier::build(state::Ref& ref) {
  try {
    return gradeScaleFromId(ref.read(sharedPreferencesProvider)->getString(kGradeScalePreference));
  } catch (...) {
    return GradeScale::font;
  }
}

void GradeScaleNotifier::set(GradeScale scale) {
  if (scale == state()) return;
  // The state changes before the write, so a failing store cannot hold back the new scale.
  setState(scale);
  try {
    core::runQuietly(ref().read(sharedPreferencesProvider)->setString(kGradeScalePreference, gradeScaleId(scale)));
  } catch (...) {
    // No preferences store in this container: the choice lasts for the session.
  }
}

GradeScaleScope::GradeScaleScope(GradeScale scale, QWidget* child, QWidget* parent) : QWidget(parent), scale_(scale) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Provided before the child goes in, so a scale is already there for its lookups.
  state::Scope<GradeScale>::provide(this, scale_);
  if (child) setChild(child);
}

void GradeScaleScope::setScale(GradeScale scale) {
  scale_ = scale;
  state::Scope<GradeScale>::provide(this, scale);
}

void GradeScaleScope::setChild(QWidget* child) {
  // Without this check, setting the current child again would delete it and then use it.
  if (child_ == child) return;
  delete child_;
  child_ = child;
  // The layout makes the scope the child's parent, and so its owner.
  if (child_) layout()->addWidget(child_);
}

GradeScale GradeScaleScope::of(const QWidget* context) {
  return state::Scope<GradeScale>::of(context, GradeScale::font);
}

QString gradeLabel(const QWidget* context, const QString& grade) {
  return GradeFormat::label(grade, GradeScaleScope::of(context));
}

const platform::state::NotifierProvider<GradeScaleNotifier> gradeScaleProvider;

}  // namespace dorv::core
