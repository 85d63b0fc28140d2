/*
 * Passes plain text to and from the application's QClipboard.
 */
#include "platform/device/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace dorv::platform::device {

std::optional<QString> SystemClipboard::readText() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Content without text gives none, which callers can tell from an empty text.
  if (!data || !data->hasText()) return std::nullopt;
  return data->text();
}

void SystemClipboard::writeText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace dorv::platform::device
