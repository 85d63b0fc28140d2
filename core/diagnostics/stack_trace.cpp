/*
 * Renders the current call stack as numbered text lines and describes a caught exception by type
 * and message. Raw frame addresses are resolved to a module, and outside Windows also to a
 * function where the loader knows one, then reduced to offsets. The exception helpers take a
 * stored exception pointer and rethrow it locally to look inside. Type names and symbol names
 * share one demangling step.
 */
#include "core/diagnostics/stack_trace.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace dorv::core {

namespace {

constexpr int kMaxFrames = 64;

QString demangle(const char* name) {
  // Null and empty names give an empty text. A name that does not demangle, such as the C symbol
  // "main", is returned as it stands.
  if (!name || !*name) return {};
#if defined(__GNUC__)
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so it must be released with free, not delete.
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && out ? QString::fromLatin1(out.get()) : QString::fromLatin1(name);
#else
  // MSVC's type names are readable already.
  return QString::fromLatin1(name);
#endif
}

}  // namespace

QString captureStackTrace(int skipFrames) {
  QStringList lines;
#ifdef _WIN32
  void* frames[kMaxFrames];
  // The extra 1 drops this function's own frame. Skipped frames do not use up the 64 slots here,
  // whereas the backtrace branch below captures first and skips afterwards.
  const USHORT count = CaptureStackBackTrace(static_cast<DWORD>(1 + skipFrames), kMaxFrames, frames, nullptr);
  for (USHORT i = 0; i < count; ++i) {
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = {};
    QString moduleName = QStringLiteral("?");
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(frames[i]);
    // UNCHANGED_REFCOUNT leaves the module's reference count alone, so no FreeLibrary is needed.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(frames[i]), &module)) {
      GetModuleFileNameW(module, path, MAX_PATH);
      moduleName = QFileInfo(QString::fromWCharArray(path)).fileName();
      // A module handle is its load address, so the difference is the position within the module.
      offset -= reinterpret_cast<std::uintptr_t>(module);
    }
    lines.append(QStringLiteral("#%1 %2+0x%3").arg(i).arg(moduleName).arg(offset, 0, 16));
  }
#else
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  int index = 0;
  for (int i = 1 + skipFrames; i < count; ++i) {
    const auto pc = reinterpret_cast<std::uintptr_t>(frames[i]);
    Dl_info info{};
    QString function = QStringLiteral("?");
    QString module = QStringLiteral("?");
    std::uintptr_t offset = pc;
    if (dladdr(frames[i], &info) != 0) {
      if (info.dli_fname) module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
      if (info.dli_sname && info.dli_saddr) {
        function = demangle(info.dli_sname);
        // With the function at 0x5000 and the frame at 0x5010, the line shows +0x10. Without a
        // symbol the offset counts from the module's base instead.
        offset = pc - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
      } else if (info.dli_fbase) {
        offset = pc - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
      }
    }
    lines.append(QStringLiteral("#%1 %2 +0x%3 (%4)").arg(index++).arg(function).arg(offset, 0, 16).arg(module));
  }
#endif
  return lines.join(QLatin1Char('\n'));
}

QString exceptionTypeName(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined, so it is answered first.
  if (!error) return QStringLiteral("unknown");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return demangle(typeid(e).name());
  } catch (...) {
#if defined(__GNUC__)
    // Reaches types outside std::exception, so a thrown int is reported as "int". The call works
    // only while the exception is being handled.
    if (const std::type_info* type = abi::__cxa_current_exception_type()) return demangle(type->name());
#endif
  }
  return QStringLiteral("unknown");
}

QString exceptionMessage(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // The text is copied into the QString before the handler ends, so it does not depend on the
    // exception's lifetime.
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

}  // namespace dorv::core
