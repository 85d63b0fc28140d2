// The device's preferences store as the application reads it: texts, booleans and integers by
// key, read synchronously once the store is open.
//
// JsonPreferencesStore is a small stand-in (a map kept in one JSON file) used until the device
// layer's store is available; both sit behind PreferencesStore, so only start-up changes.
#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace dorv::core {

class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;
  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual std::optional<bool> getBool(const QString& key) const = 0;
  virtual std::optional<qint64> getInt(const QString& key) const = 0;
  virtual bool containsKey(const QString& key) const = 0;
  virtual void setString(const QString& key, const QString& value) = 0;
  virtual void setBool(const QString& key, bool value) = 0;
  virtual void setInt(const QString& key, qint64 value) = 0;
  virtual void remove(const QString& key) = 0;
};

class JsonPreferencesStore final : public PreferencesStore {
 public:
  // A store kept only in memory (tests, and the store of a run whose folder is not writable).
  static std::shared_ptr<JsonPreferencesStore> inMemory();
  // Opens the store of a file; the folder is made when missing. A file that is not a JSON object
  // is kept aside as "<file>.corrupt" and the store starts empty. Throws std::runtime_error with
  // the reason when the folder cannot be made or the file cannot be read.
  static std::shared_ptr<JsonPreferencesStore> open(const QString& filePath);

  std::optional<QString> getString(const QString& key) const override;
  std::optional<bool> getBool(const QString& key) const override;
  std::optional<qint64> getInt(const QString& key) const override;
  bool containsKey(const QString& key) const override { return values_.contains(key); }
  void setString(const QString& key, const QString& value) override;
  void setBool(const QString& key, bool value) override;
  void setInt(const QString& key, qint64 value) override;
  void remove(const QString& key) override;

 private:
  explicit JsonPreferencesStore(QString filePath) : filePath_(std::move(filePath)) {}
  void save();

  QString filePath_;  // empty: memory only
  QJsonObject values_;
};

}  // namespace dorv::core
