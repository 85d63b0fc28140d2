/*
 * Builds one table that pairs each client-writable wall key with the check its value must pass.
 * The walls rules run the whole table on a new wall and only the changed keys on an edit; who may
 * change a key is decided there, not here.
 */
#include "features/walls/backend/wall_fields.h"

namespace dorv::walls {

namespace field = core::field;

const core::FieldTable& wallFields() {
  // Built on the first call and then shared, so the returned reference stays valid.
  static const core::FieldTable table = [] {
    // The table keeps this check after the builder returns, so the URL check is captured by value.
    const core::FieldCheck photo = [url = field::webUrl()](const platform::docdb::Value& v) {
      // An emptied place in the list keeps the positions of the photos after it.
      return url(v) || (v.type() == platform::docdb::ValueType::String && v.toString().isEmpty());
    };
    const core::FieldCheck place = field::nullOr(field::text(0, kWallPlaceMaxLength));
    // "routeCount" passes only as 0, the value mayCreateWall also demands.
    return core::FieldTable{
        {QStringLiteral("name"), field::trimmedText(1, kWallNameMaxLength)},
        {QStringLiteral("description"), field::nullOr(field::text(0, kWallDescriptionMaxLength))},
        {QStringLiteral("imageUrl"), field::nullOr(field::webUrl())},
        {QStringLiteral("photoUrls"), field::arrayOf(photo, kWallMaxStoredPhotos)},
        {QStringLiteral("openingHours"),
         field::mapOf(field::nullOr(field::text(0, kWallOpeningHoursLength)), kWallOpeningHoursEntries, 32)},
        {QStringLiteral("location"), place},
        {QStringLiteral("country"), field::trimmedText(1, kWallPlaceMaxLength)},
        {QStringLiteral("lat"), field::number(-90, 90)},
        {QStringLiteral("lng"), field::number(-180, 180)},
        {QStringLiteral("placeId"), place},
        {QStringLiteral("mapImageUrl"), field::nullOr(field::webUrl())},
        {QStringLiteral("creatorId"), field::text(1, 128)},
        {QStringLiteral("creatorName"), field::text(0, kWallNameMaxLength)},
        {QStringLiteral("createdAt"), field::timestamp()},
        {QStringLiteral("routeCount"), field::integer(0, 0)},
        {QStringLiteral("hidden"), field::boolean()},
        {QStringLiteral("visibleSince"), field::timestamp()},
    };
  }();
  return table;
}

}  // namespace dorv::walls
