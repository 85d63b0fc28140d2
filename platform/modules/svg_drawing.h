// Drawings in SVG, rendered by the SVG module (dorv_svg, Qt SVG): the module is loaded with the
// first drawing, so that the library is not mapped before the first screen, which shows none.
#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace dorv::platform::modules {

inline constexpr char kSvgModule[] = "dorv_svg";
// The module's one function: renders the drawing at `path` (a file or a Qt resource) into `target`
// of the painter's coordinates; false, drawing nothing, when the drawing cannot be read. The
// module keeps each drawing it has read. UI thread only.
inline constexpr char kRenderSvgSymbol[] = "dorv_svg_render";
using RenderSvg = bool (*)(QPainter* painter, const QString* path, const QRectF* target);

// Through the module, loading it on the first call; false when the drawing cannot be read or the
// module cannot be loaded (svgModuleError() then says why).
bool renderSvg(QPainter& painter, const QString& path, const QRectF& target);
QString svgModuleError();

}  // namespace dorv::platform::modules
