/*
 * Computes photo paths, overall upload progress and waiting seconds from its arguments alone,
 * keeping no state.
 */
#include "features/feedback/domain/feedback_rules.h"

#include <algorithm>

namespace dorv::feedback {

QString feedbackPhotoPath(const QString& uid, const QString& id, int index) {
  return QStringLiteral("feedback/%1/%2/photo_%3.jpg").arg(uid, id).arg(index);
}

double feedbackPhotoProgress(int index, double fraction, int count) {
  if (count <= 0) return 0;
  return (index + std::clamp(fraction, 0.0, 1.0)) * kFeedbackPhotosShare / count;
}

// Time already run out counts as zero, so the result is never below 1.
int feedbackWaitSeconds(std::chrono::milliseconds remaining) {
  return int(std::max<qint64>(remaining.count(), 0) / 1000) + 1;
}

}  // namespace dorv::feedback
