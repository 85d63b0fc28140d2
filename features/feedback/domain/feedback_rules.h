// What a feedback message may hold and how its sending reports itself: the limits of the form,
// the storage path of each photo, the overall progress of the upload and the seconds the form
// tells a user to wait.
//
//   progress(feedbackPhotoProgress(1, 0.5, 2));           // 0.69: the second of two photos half sent
//   l10n.feedbackWait(feedbackWaitSeconds(remaining));    // 12.3 s left shows 13
#pragma once

#include <QString>

#include <chrono>

namespace dorv::feedback {

inline constexpr int kFeedbackMaxPhotos = 5;
inline constexpr int kFeedbackMaxLength = 3000;
inline constexpr int kFeedbackPhotoMaxSide = 1600;
inline constexpr int kFeedbackPhotoQuality = 78;
// The share of the progress the photos take; the document's write fills the rest.
inline constexpr double kFeedbackPhotosShare = 0.92;
inline constexpr double kFeedbackWritingProgress = 0.95;

// "feedback/{uid}/{id}/photo_{n}.jpg".
QString feedbackPhotoPath(const QString& uid, const QString& id, int index);

// The overall progress while photo `index` (from 0) of `count` has sent `fraction` of itself.
double feedbackPhotoProgress(int index, double fraction, int count);

// The whole seconds still to wait, plus one: 12.3 s and 12.0 s both give 13.
int feedbackWaitSeconds(std::chrono::milliseconds remaining);

}  // namespace dorv::feedback
