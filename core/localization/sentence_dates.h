// Dates written inside a sentence ("Member since December 2026").
#pragma once

#include <QDateTime>
#include <QString>

namespace dorv::core {

// `when` in local time written by the ICU skeleton of `languageCode` (see formatDate), its month
// names in the form they take inside a sentence: Russian, Czech or Polish then write "декабря",
// "prosince", "grudnia" where a calendar heading says "декабрь".
QString formatDateInSentence(const QString& languageCode, const QString& skeleton, const QDateTime& when);

}  // namespace dorv::core
