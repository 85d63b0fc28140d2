// The route-tag vocabulary: the generator tag, the nine canonical tags with their catalogue labels
// and their synonyms in the application's languages. Any other tag is free and shown as written.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {

struct RouteTagUtils {
  static constexpr const char16_t* kGeneratorTag = u"✨";
  // The canonical tags in the order the route editors offer them.
  static const QStringList& canonicalTags();

  static bool isGeneratorTag(const QString& tag);
  // The tags with every generator tag moved to the end; both groups keep their order.
  static QStringList ordered(const QStringList& tags);
  // The canonical tag a text stands for (itself, a synonym, another spelling), or none.
  static std::optional<QString> canonicalize(const QString& tag);
  // The label in the catalogue's language; a free tag unchanged.
  static QString localizedLabel(const l10n::AppLocalizations& l10n, const QString& tag);
};

}  // namespace dorv::core
