/*
 * Answers from preprocessor macros, fixed when the code is compiled; on a platform without its own
 * branch the name comes from QSysInfo.
 */
#include "core/diagnostics/build_info.h"

#include <QSysInfo>

namespace dorv::core {

QString platformName() {
#if defined(_WIN32)
  return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("linux");
#else
  return QSysInfo::productType().toLower();
#endif
}

QString buildMode() {
#ifdef NDEBUG
  return QStringLiteral("release");
#else
  return QStringLiteral("debug");
#endif
}

}  // namespace dorv::core
