// The system clipboard's text.
#pragma once

#include <QString>

#include <optional>

namespace dorv::platform::device {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // None when the clipboard holds no text.
  virtual std::optional<QString> readText() const = 0;
  virtual void writeText(const QString& text) = 0;
};

// The application's QClipboard.
class SystemClipboard final : public Clipboard {
 public:
  std::optional<QString> readText() const override;
  void writeText(const QString& text) override;
};

class MemoryClipboard final : public Clipboard {
 public:
  std::optional<QString> readText() const override { return text_; }
  void writeText(const QString& text) override { text_ = text; }

 private:
  std::optional<QString> text_;
};

}  // namespace dorv::platform::device
