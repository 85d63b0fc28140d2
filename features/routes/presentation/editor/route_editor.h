// What the route editor offers the features that build on it: the competitions' boulders, the
// generator's wall templates and hold detection include this header alone and link the editor's
// library (features_routes_editor), never the rest of routes.
//
//   auto* editor = new routes::editor::PhotoRouteEditor(controller, config);
//   const std::optional<CropRect> chosen = co_await routes::editor::openPhotoCrop(this, request);
//   const QByteArray jpeg = co_await routes::editor::cropPhotoJpeg(bytes, *chosen);
//   const QList<RoutePoint> moved = routes::pointsAfterCrop(points, photoIndex, *chosen);
//
// - the photo editor and its controller: marking, moving and sizing holds on a photo, with the hold
//   tools (type, size, the sticky and landscape layouts) and the editor's status line;
// - the photos with their holds (PhotoHolds), which the editors change only through its operations;
// - the crop: openPhotoCrop (the user's rectangle), cropPhotoJpeg (the cropped photo) and
//   pointsAfterCrop (the holds that follow it);
// - hold detection: the provider that the hold-detection feature binds for every session;
// - the form's parts the editors share: the photo row, the grade and rules sections, the tags, the
//   start on the wall map, the random name and the co-authors.
#pragma once

#include "features/routes/domain/editor/photo_cropper.h"
#include "features/routes/domain/editor/photo_holds.h"
#include "features/routes/domain/photo_crop.h"
#include "features/routes/presentation/editor/co_authors_editor.h"
#include "features/routes/presentation/editor/hold_choosers.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "features/routes/presentation/editor/hold_editor_status.h"
#include "features/routes/presentation/editor/hold_tool_bar.h"
#include "features/routes/presentation/editor/landscape_hold_editor.h"
#include "features/routes/presentation/editor/photo_crop_screen.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/routes/presentation/editor/photo_route_editor_controller.h"
#include "features/routes/presentation/editor/random_name_button.h"
#include "features/routes/presentation/editor/route_form_parts.h"
#include "features/routes/presentation/editor/route_map_position.h"
#include "features/routes/presentation/editor/route_names_provider.h"
#include "features/routes/presentation/editor/sticky_hold_tools.h"
