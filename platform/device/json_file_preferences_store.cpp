/*
 * Keeps preference values in one JSON file, read once on a worker thread and rewritten whole after
 * changes. Each change takes the next number in a shared Core; a single write loop serializes the
 * current values, hands the bytes to a pool thread and then completes the waiters whose numbers
 * that write covered. The loop holds Core by shared_ptr, so it can outlive the store while
 * suspended. Core has no lock: worker threads get copies of the path and bytes, never Core itself.
 */
#include "platform/device/json_file_preferences_store.h"

#include "platform/async/completer.h"
#include "platform/async/worker.h"
#include "platform/device/atomic_file.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace dorv::platform::device {

namespace {

// A write goes to "<name>.XXXXXX" beside the file (QSaveFile's temporary) and is renamed over it;
// a process killed in between leaves that file behind. Nothing else writes there while the store
// opens, so every such file is a leftover.
void removeLeftoverTemporaryFiles(const QString& filePath) {
  const QFileInfo info(filePath);
  // The glob's six question marks match any characters, so this narrows them to letters and
  // digits: "prefs.json.a-b_cd" passes the glob but is kept.
  static const QRegularExpression temporarySuffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
  const QString name = info.fileName();
  const QDir folder = info.dir();
  for (const QString& entry : folder.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden)) {
    if (temporarySuffix.match(QStringView(entry).mid(name.size())).hasMatch()) QFile::remove(folder.filePath(entry));
  }
}

}  // namespace

QByteArray serializePreferences(const PreferencesStore::Values& values) {
  QJsonObject object;
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, QStringList>)
            object.insert(it.key(), QJsonArray::fromStringList(v));
          else
            object.insert(it.key(), QJsonValue(v));
        },
        *it);
  }
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<PreferencesStore::Values> parsePreferences(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  // An empty file is a parse error too, so open() treats it as damaged, not as an empty store.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  PreferencesStore::Values values;
  const QJsonObject object = document.object();
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    const QJsonValue v = it.value();
    if (v.isString()) {
      values.insert(it.key(), v.toString());
    } else if (v.isBool()) {
      values.insert(it.key(), v.toBool());
    } else if (v.isDouble()) {
      // Integers only; the integer form keeps all 64 bits.
      const QVariant n = v.toVariant();
      if (n.typeId() == QMetaType::LongLong) values.insert(it.key(), n.toLongLong());
    } else if (v.isArray()) {
      QStringList list;
      bool allTexts = true;
      for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) {
          allTexts = false;
          break;
        }
        list.append(e.toString());
      }
      // One element that is not a text drops the whole list rather than shortening it; an empty
      // array stays an empty list.
      if (allTexts) values.insert(it.key(), list);
    }
  }
  return values;
}

struct JsonFilePreferencesStore::Core {
  QString path;
  QString setAside;
  std::shared_ptr<Values> values;
  // Changes are numbered; a write covers every change up to the number it started with.
  std::uint64_t changed = 0;
  // Raised when a write starts, not when it ends; below `changed`, some change is in no write yet.
  std::uint64_t attempted = 0;
  bool writing = false;
  // Lets flushNow() block on the pool thread's work without an event loop.
  std::optional<QFuture<QString>> inFlight;
  std::vector<std::pair<std::uint64_t, async::Completer<void>>> waiters;

  // Settles every waiter whose change the finished write covered.
  void settle(std::uint64_t upTo, const QString& error) {
    // Completers are taken out before any is completed, so code run by a completion can add
    // waiters without disturbing the iteration. With waiters 3, 4 and 5 and upTo 4, the first two
    // complete and 5 stays.
    std::vector<async::Completer<void>> done;
    for (auto it = waiters.begin(); it != waiters.end();) {
      if (it->first <= upTo) {
        done.push_back(it->second);
        it = waiters.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& c : done) {
      if (error.isEmpty())
        c.tryComplete();
      else
        c.completeError(std::make_exception_ptr(
            PreferencesWriteError(QStringLiteral("could not write %1: %2").arg(path, error).toStdString())));
    }
  }

  // Not a coroutine itself, so the waiter is registered during the call, before the caller starts
  // a write loop.
  async::Task<void> waitFor(std::uint64_t change) {
    async::Completer<void> done;
    waiters.emplace_back(change, done);
    return done.future();
  }
};

JsonFilePreferencesStore::JsonFilePreferencesStore(std::shared_ptr<Core> core, Values values)
    : PreferencesStore(std::move(values)), core_(std::move(core)) {
  // open() leaves this pointer null; writeLoop() and flushNow() dereference it, so neither may run
  // earlier.
  core_->values = this->values();
}

JsonFilePreferencesStore::~JsonFilePreferencesStore() { flushNow(); }

QString JsonFilePreferencesStore::filePath() const { return core_->path; }
QString JsonFilePreferencesStore::setAsidePath() const { return core_->setAside; }

async::Task<std::unique_ptr<JsonFilePreferencesStore>> JsonFilePreferencesStore::open(QString filePath) {
  struct Loaded {
    Values values;
    QString setAside;
    QString error;
  };
  // Named, not temporary: GCC 12 destroys some temporaries of a co_await expression twice.
  auto read = [filePath] {
    removeLeftoverTemporaryFiles(filePath);
    Loaded result;
    QFile file(filePath);
    if (!file.exists()) return result;
    if (!file.open(QIODevice::ReadOnly)) {
      // Reported rather than treated as empty: the next write would replace content that may be
      // intact.
      result.error = file.errorString();
      return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (auto values = parsePreferences(bytes)) {
      result.values = std::move(*values);
      return result;
    }
    // Keep the damaged file for a look later; the application starts with defaults.
    const QString base = filePath + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    // The time has whole seconds, so a name already taken gets "-2", then "-3".
    for (int n = 2; QFile::exists(aside); ++n) aside = base + QStringLiteral("-%1").arg(n);
    if (QFile::rename(filePath, aside))
      result.setAside = aside;
    else
      QFile::remove(filePath);
    return result;
  };
  auto reading = async::runOnWorker(std::move(read));
  const Loaded loaded = co_await std::move(reading);
  if (!loaded.error.isEmpty())
    throw PreferencesWriteError(QStringLiteral("could not read %1: %2").arg(filePath, loaded.error).toStdString());
  auto core = std::make_shared<Core>();
  core->path = filePath;
  core->setAside = loaded.setAside;
  co_return std::unique_ptr<JsonFilePreferencesStore>(new JsonFilePreferencesStore(std::move(core), loaded.values));
}

async::Task<void> JsonFilePreferencesStore::persist() {
  const std::uint64_t change = ++core_->changed;
  auto done = core_->waitFor(change);
  if (!core_->writing) async::detach(writeLoop(core_));
  co_await std::move(done);
}

async::Task<void> JsonFilePreferencesStore::flush() {
  // With a write still running this goes on to wait, even when that write already covers the
  // latest change.
  if (!core_->writing && core_->attempted == core_->changed) co_return;
  auto done = core_->waitFor(core_->changed);
  if (!core_->writing) async::detach(writeLoop(core_));
  co_await std::move(done);
}

void JsonFilePreferencesStore::flushNow() {
  // Two writes to the path must not overlap, or the older content could land last.
  if (core_->inFlight) core_->inFlight->waitForFinished();
  // The running write has finished on disk; its own settling follows on the event loop, but
  // anything newer is written here and now.
  if (core_->attempted == core_->changed) return;
  const std::uint64_t upTo = core_->changed;
  // The suspended loop, once resumed, then finds nothing newer and ends.
  core_->attempted = upTo;
  core_->settle(upTo, writeFileAtomically(core_->path, serializePreferences(*core_->values)));
}

async::Task<void> JsonFilePreferencesStore::writeLoop(std::shared_ptr<Core> core) {
  core->writing = true;
  while (core->attempted < core->changed) {
    const std::uint64_t upTo = core->changed;
    core->attempted = upTo;
    // The capture serializes on this thread with no suspension since `upTo` was read, so the bytes
    // match that number. If changes 2 and 3 arrive while 1 is being written, the next round writes
    // both with upTo 3.
    QFuture<QString> write = QtConcurrent::run(
        [path = core->path, bytes = serializePreferences(*core->values)] { return writeFileAtomically(path, bytes); });
    core->inFlight = write;
    const QString error = co_await write;
    core->inFlight.reset();
    core->settle(upTo, error);
  }
  // Nothing suspends between the loop's last check and this line, so a new change is either seen
  // by the loop or starts another.
  core->writing = false;
}

}  // namespace dorv::platform::device
