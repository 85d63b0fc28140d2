// The preferences store kept in one JSON file.
//
// The file is one JSON object: texts as strings, booleans, integers as numbers, text lists as
// arrays of strings. It is replaced atomically on every write, so a crash leaves the old or the
// new content. A file that cannot be parsed is renamed aside ("<name>.corrupt-<time>") and the
// store starts empty rather than failing the start-up. Temporary files that a killed process left
// beside the file are removed when the store opens.
//
// Writes run on a worker thread, one at a time and in order; changes made while one is running
// are written together by the next (so a burst of changes costs two writes, and nothing is lost).
#pragma once

#include "platform/device/preferences_store.h"

#include <memory>

namespace dorv::platform::device {

class JsonFilePreferencesStore final : public PreferencesStore {
 public:
  // Reads the file (on a worker thread); a missing file gives an empty store. Raises
  // PreferencesWriteError only when an existing file cannot be read at all.
  static async::Task<std::unique_ptr<JsonFilePreferencesStore>> open(QString filePath);

  // Writes any pending changes first, synchronously.
  ~JsonFilePreferencesStore() override;

  async::Task<void> flush() override;
  // Blocks until every change made so far is on disk: for shutdown, when no event loop runs.
  void flushNow();

  QString filePath() const;
  // Where a corrupt file found at open was moved, else empty.
  QString setAsidePath() const;

 protected:
  async::Task<void> persist() override;

 private:
  struct Core;
  JsonFilePreferencesStore(std::shared_ptr<Core> core, Values values);
  static async::Task<void> writeLoop(std::shared_ptr<Core> core);

  std::shared_ptr<Core> core_;
};

// The file format, shared with tests: values to the JSON text and back. parse() gives nullopt for
// a text that is not a JSON object; entries of other kinds are left out.
QByteArray serializePreferences(const PreferencesStore::Values& values);
std::optional<PreferencesStore::Values> parsePreferences(const QByteArray& json);

}  // namespace dorv::platform::device
