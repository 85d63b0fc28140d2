// Precompiled header of the test executables: the test framework, the widgets most tests build, and
// the platform headers (tasks, documents, providers) that most test files include. Parsing these
// once per executable instead of once per test file is the largest cut of the build's time.
#pragma once
#include "cmake/pch.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include "l10n/locale.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/docdb/document.h"
#include "platform/docdb/query.h"
#include "platform/docdb/value.h"
#include "platform/docdb/write.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "platform/state/ref.h"
