// The keys of a meetup document with their types and bounds, and where its photo may lie: shared
// by the write rules and the trigger that removes unused photos.
#pragma once

#include <QString>

#include "core/backend/field_checks.h"

namespace dorv::invites {

const core::FieldTable& inviteFields();

// "invites/{uid}/{file}": a file directly in the user's own photo folder.
bool isOwnPhotoPath(const QString& path, const QString& uid);

}  // namespace dorv::invites
