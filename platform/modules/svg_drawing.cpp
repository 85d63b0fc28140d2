/*
 * The module's function is looked up once, on the first drawing, and the answer is kept, null
 * included: after a failed lookup each later drawing returns false without another try.
 */
#include "platform/modules/svg_drawing.h"

#include "platform/modules/module_library.h"

namespace dorv::platform::modules {

namespace {

ModuleLibrary& svgModule() {
  static ModuleLibrary module(QString::fromLatin1(kSvgModule));
  return module;
}

}  // namespace

bool renderSvg(QPainter& painter, const QString& path, const QRectF& target) {
  static const auto render = reinterpret_cast<RenderSvg>(svgModule().resolve(kRenderSvgSymbol));
  return render && render(&painter, &path, &target);
}

QString svgModuleError() { return svgModule().error(); }

}  // namespace dorv::platform::modules
