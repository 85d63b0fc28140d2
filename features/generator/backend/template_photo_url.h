// Template photos are files of our own storage in their wall's folder: "walls/{wallId}/generator/
// {name}", named in a template by their download URL. This is the one reading of such a URL that
// the backend's rules and triggers and the program's repository share; it reads the URL as the
// storage client does (files::parseDownloadUrl, whatever host and port wrote it).
#pragma once

#include <QString>

#include <optional>

namespace dorv::generator {

inline const QString kTemplatePhotoFolder = QStringLiteral("generator");

// The folder of a wall's template photos, "walls/{wallId}/generator".
QString templatePhotoFolder(const QString& wallId);
// The object path a download URL names when it is a photo directly in the wall's template photo
// folder; none for any other URL or wall id (an id that is not one plain path segment included).
std::optional<QString> templatePhotoPath(const QString& photoUrl, const QString& wallId);

}  // namespace dorv::generator
